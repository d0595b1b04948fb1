/*
 * Draws everything from the attached control's current state at each repaint and stores no
 * measurements. Scrolling sideways repaints it by itself; after a caret move, a zoom or a format
 * change the owner has to call refresh. The scale and the indent markers share one left and one
 * right edge, computed in the ruler's own coordinates, so they line up with the text. With no
 * control, only the background is painted.
 */
#include "platform/text/TextRuler.h"

#include "platform/text/TextControl.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

TextRuler::TextRuler(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TextRuler"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TextRuler::attach(TextControl* control)
{
    // The old scroll bar is released first, or it would go on repainting the ruler for a control
    // no longer shown.
    if (m_control)
        disconnect(m_control->editor()->horizontalScrollBar(), nullptr, this, nullptr);
    m_control = control;
    if (control)
        connect(control->editor()->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { update(); });
    update();
}

void TextRuler::refresh()
{
    update();
}

QSize TextRuler::sizeHint() const
{
    return QSize(200, fontMetrics().height() + 10);
}

void TextRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_control)
        return;
    QTextEdit* editor = m_control->editor();
    const qreal zoom = m_control->ZoomFactor() / 100.0;
    // At 96 dpi a centimetre is about 37.8 pixels at 100% zoom and 75.6 at 200%.
    const qreal pixelsPerCm = logicalDpiX() / 2.54 * zoom;
    // Text starts where the editor's viewport and the document margin put it. The ruler
    // sits beside the editor, not above it in the widget tree, so the two meet on screen.
    const QPoint origin = mapFromGlobal(editor->viewport()->mapToGlobal(QPoint(0, 0)));
    // Scrolling right moves the text left, so the zero mark moves with it and may lie outside the
    // ruler.
    const qreal left = origin.x() + m_control->document()->documentMargin() * zoom
        - editor->horizontalScrollBar()->value();
    const qreal right = origin.x() + editor->viewport()->width()
        - m_control->document()->documentMargin() * zoom;

    p.setPen(palette().color(QPalette::WindowText));
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    p.setFont(small);
    const int h = height();
    // Steps of half a centimetre: even ones get a long tick and a number, odd ones a short tick.
    // The zoom must be above 0, since x has to grow for the loop to pass the right edge.
    for (int halfCm = 0;; ++halfCm) {
        const qreal x = left + halfCm * pixelsPerCm / 2;
        if (x > right)
            break;
        if (halfCm % 2 == 0) {
            p.drawLine(QPointF(x, h - 7), QPointF(x, h - 1));
            // Zero has no number; the others are centred in a box 30 pixels wide around their
            // tick.
            if (halfCm > 0)
                p.drawText(QRectF(x - 15, 0, 30, h - 7), Qt::AlignCenter,
                           QString::number(halfCm / 2));
        } else {
            p.drawLine(QPointF(x, h - 4), QPointF(x, h - 1));
        }
    }

    const QTextBlockFormat block = editor->textCursor().blockFormat();
    // This is the first line's start: a left margin of 40 with a text indent of -20 puts the
    // marker 20 pixels from the edge at 100%.
    const qreal indentLeft = left + (block.leftMargin() + block.textIndent()) * zoom;
    const qreal indentRight = right - block.rightMargin() * zoom;
    p.setBrush(palette().color(QPalette::Highlight));
    p.setPen(Qt::NoPen);
    for (qreal x : {indentLeft, indentRight}) {
        // An upward triangle standing on the ruler's bottom edge, its tip at x.
        const QPointF marker[3] = {{x - 4, qreal(h)}, {x + 4, qreal(h)}, {x, qreal(h - 6)}};
        p.drawPolygon(marker, 3);
    }
}
