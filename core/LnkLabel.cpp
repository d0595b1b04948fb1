/*
 * Turns a plain label into a link: a left click goes out as a signal and, when allowed, opens the
 * address, while hover events swap the text colour through the same palette helper the constructor
 * uses.
 */
#include "LnkLabel.h"

#include "platform/shell/DesktopApps.h"

#include <QMouseEvent>

TLnkLabel::TLnkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setColour(m_normalColor);
}

void TLnkLabel::setColour(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void TLnkLabel::addUnderline()
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void TLnkLabel::setNormalColor(const QColor& c)
{
    m_normalColor = c;
    setColour(c);
}

void TLnkLabel::setNormalUnderline(bool on)
{
    m_normalUnderline = on;
    if (on)
        addUnderline();
}

// The signal goes out before the link is tested, so a directly connected slot can still change URL
// or EnableLink for this very click.
void TLnkLabel::Click()
{
    emit clicked();
    if (EnableLink && !URL.isEmpty())
        DesktopApps::open(QUrl(URL));
}

void TLnkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

void TLnkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (HotUnderline)
        addUnderline();
    setColour(HotColor);
}

void TLnkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (m_normalUnderline)
        addUnderline();
    setColour(m_normalColor);
}
