/*
 * Shows the caret's place by reading the control on demand; it connects to none of the control's
 * signals, so the owner calls refresh after changes. refresh fills line, column and zoom at once
 * and starts a timer, whose end fills in the page. The control is held by a guarded pointer and
 * may vanish between those two steps, so both test it.
 */
#include "platform/text/TextStatusBar.h"

#include "platform/text/TextControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

TextStatusBar::TextStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TextStatusBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    m_page = new QLabel(this);
    m_line = new QLabel(this);
    m_column = new QLabel(this);
    m_zoom = new QLabel(this);
    for (QLabel* l : {m_page, m_line, m_column, m_zoom}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(90);
        layout->addWidget(l);
    }
    layout->addStretch();
    m_pageTimer = new QTimer(this);
    // Each refresh restarts the single shot, so during fast typing the page is worked out once,
    // 300 ms after the last change.
    m_pageTimer->setSingleShot(true);
    m_pageTimer->setInterval(300);
    connect(m_pageTimer, &QTimer::timeout, this, &TextStatusBar::refreshPage);
}

void TextStatusBar::attach(TextControl* control)
{
    m_control = control;
    refresh();
}

void TextStatusBar::refresh()
{
    if (!m_control) {
        for (QLabel* l : {m_page, m_line, m_column, m_zoom})
            l->clear();
        return;
    }
    const QTextCursor c = m_control->editor()->textCursor();
    const QTextBlock block = c.block();
    int line = 1;
    // Lines as the reader sees them: the wrapped lines of the paragraphs before, then
    // the caret's line in its own paragraph.
    for (QTextBlock b = m_control->document()->begin(); b.isValid() && b != block; b = b.next())
        line += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    int column = c.positionInBlock() + 1;
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine l = layout->lineForTextPosition(c.positionInBlock());
        if (l.isValid()) {
            line += l.lineNumber();
            // Columns restart on each wrapped line: position 85 on a line starting at 80 is column
            // 6. Without a valid line, the column counts from the paragraph's start.
            column = c.positionInBlock() - l.textStart() + 1;
        }
    }
    m_line->setText(QStringLiteral("Sor: %1").arg(line));
    m_column->setText(QStringLiteral("Oszlop: %1").arg(column));
    m_zoom->setText(QStringLiteral("%1 %").arg(m_control->ZoomFactor()));
    m_pageTimer->start();
}

void TextStatusBar::refreshPage()
{
    // The timer may still fire after the control was detached or destroyed.
    if (!m_control)
        return;
    m_page->setText(QStringLiteral("Oldal: %1/%2")
                        .arg(m_control->CaretPage())
                        .arg(m_control->CurrentPages()));
}

QString TextStatusBar::pageText() const
{
    // Until the timer has fired, this is the page text from before the latest refresh.
    return m_page->text();
}

QString TextStatusBar::lineText() const
{
    return m_line->text();
}

QString TextStatusBar::columnText() const
{
    return m_column->text();
}
