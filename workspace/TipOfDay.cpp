/*
 * Shows one tip at a time from a list held in m_tips, with m_current as the index of the shown
 * one. setTips fills the list, prepare picks the starting tip, and next steps on; each ends in
 * showCurrent, which writes the label. An empty list is allowed and leaves the label blank.
 */
#include "TipOfDay.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <algorithm>

TipOfDayDialog::TipOfDayDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("JvTipOfDay1"));
    setWindowTitle(QStringLiteral("Tippek és trükkök"));
    // bounded gives 0 to count - 1 and needs a positive count, which is why prepare does not call
    // this for an empty list.
    StartIndex = [](int count) { return int(QRandomGenerator::global()->bounded(count)); };

    auto* v = new QVBoxLayout(this);
    lblHeader = new QLabel(QStringLiteral("Tudta, hogy..."), this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QFont f = lblHeader->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lblHeader->setFont(f);
    v->addWidget(lblHeader);
    lblTip = new QLabel(this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTip->setMinimumSize(440, 170);
    lblTip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(lblTip, 1);

    auto* h = new QHBoxLayout;
    h->addStretch(1);
    btnNext = new QPushButton(QStringLiteral("&Következő"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(QStringLiteral("&Zárás"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    h->addWidget(btnNext);
    h->addWidget(btnClose);
    v->addLayout(h);
    connect(btnNext, &QPushButton::clicked, this, &TipOfDayDialog::next);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TipOfDayDialog::setTips(const QStringList& tips)
{
    // The index goes back to 0 with the new list, since the old one could lie past the end of a
    // shorter list.
    m_tips = tips;
    m_current = 0;
    showCurrent();
}

void TipOfDayDialog::prepare()
{
    // A replaced StartIndex may return any number: with 5 tips, 9 becomes 4 and -1 becomes 0.
    m_current = m_tips.isEmpty() ? 0 : std::clamp(StartIndex(int(m_tips.size())), 0,
                                                  int(m_tips.size()) - 1);
    showCurrent();
}

QString TipOfDayDialog::currentText() const
{
    return m_tips.isEmpty() ? QString() : m_tips.at(m_current);
}

void TipOfDayDialog::next()
{
    if (m_tips.isEmpty())
        return;
    // Wraps at the end: with 5 tips, index 4 gives 5 % 5 = 0.
    m_current = (m_current + 1) % int(m_tips.size());
    showCurrent();
}

void TipOfDayDialog::showCurrent()
{
    // The tips keep their Windows line ends; the label breaks lines at "\n" alone.
    QString text = currentText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblTip->setText(text);
}
