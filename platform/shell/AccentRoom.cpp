#include "platform/shell/AccentRoom.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>

namespace AccentRoom {

int needed(const QFont& font)
{
    const QFontMetrics fm(font);
    const QRect ink = fm.tightBoundingRect(QStringLiteral("ÖŐÜŰÁÉÍÓÚ"));
    return std::max(0, -ink.top() - fm.ascent());
}

namespace {

const char* const kBase = "accentRoomBaseTop";

// The rectangle a label lays its text control's document out in (QLabel's own rule:
// contents less margin and indent, moved down by the vertical alignment).
QRectF documentRect(const QLabel& label, const QTextDocument& doc)
{
    QRectF r = QRectF(label.contentsRect()).adjusted(label.margin(), label.margin(),
                                                     -label.margin(), -label.margin());
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label.margin();
    const Qt::Alignment align =
        QStyle::visualAlignment(doc.defaultTextOption().textDirection(), label.alignment());
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            r.setLeft(r.left() + indent);
        if (align & Qt::AlignRight)
            r.setRight(r.right() - indent);
        if (align & Qt::AlignTop)
            r.setTop(r.top() + indent);
        if (align & Qt::AlignBottom)
            r.setBottom(r.bottom() - indent);
    }
    const qreal height = doc.documentLayout()->documentSize().height();
    qreal down = 0;
    if (align & Qt::AlignVCenter)
        down = std::max((r.height() - height) / 2, qreal(0));
    else if (align & Qt::AlignBottom)
        down = std::max(r.height() - height, qreal(0));
    r.translate(0, down);
    return r;
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint)
            return paintWithMarks(watched, event);
        if (type != QEvent::Polish && type != QEvent::FontChange)
            return false;
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label)
            return false;
        QMargins m = label->contentsMargins();
        // The label's own top margin is kept apart, so a change of font does not add up.
        QVariant base = label->property(kBase);
        if (!base.isValid()) {
            base = m.top();
            label->setProperty(kBase, base);
        }
        const int top = base.toInt() + needed(label->font());
        if (m.top() != top) {
            m.setTop(top);
            label->setContentsMargins(m);
        }
        return false;
    }

private:
    // A label whose text can be selected (a message box's), or that holds rich text,
    // draws through a text document clipped to the text's own rectangle: the room above
    // stays empty and the marks are cut there. After the label has painted, the strip
    // above its text is drawn again from the same document without that clip.
    bool paintWithMarks(QObject* watched, QEvent* event)
    {
        if (m_painting)
            return false;
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label)
            return false;
        const QTextDocument* doc = label->findChild<QTextDocument*>();
        const int room = needed(label->font());
        if (!doc || room == 0)
            return false;
        m_painting = true;
        static_cast<QObject*>(label)->event(event);
        m_painting = false;

        const QRectF text = documentRect(*label, *doc);
        QPainter painter(label);
        painter.translate(text.topLeft());
        painter.setClipRect(QRectF(0, -room, text.width(), room));
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = label->palette();
        if (label->foregroundRole() != QPalette::Text && label->isEnabled())
            context.palette.setColor(QPalette::Text, context.palette.color(label->foregroundRole()));
        // No clip for the layout itself: it would pass over the first line, which lies
        // below the strip; the painter's clip keeps the drawing to the strip.
        doc->documentLayout()->draw(&painter, context);
        return true;
    }

    bool m_painting = false;
};

} // namespace

QObject* install(QApplication& app)
{
    auto* filter = new Filter(&app);
    app.installEventFilter(filter);
    return filter;
}

} // namespace AccentRoom
