/*
 * Turns mouse input on a QTextEdit into field clicks, a hover cursor and zoom steps. A press
 * stores its place and button, and the release is compared with them to tell a click from a drag
 * selection. Hovering and clicking both ask fieldAt, which reads the number from the character
 * formats, so no separate list of field positions has to follow edits.
 */
#include "platform/text/TextEditor.h"

#include "platform/text/TextFields.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

TextEditor::TextEditor(QWidget* parent) : QTextEdit(parent)
{
    // Without tracking, move events come only while a button is held, and the hand could not
    // appear on plain hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void TextEditor::setLinksEnabled(bool on)
{
    m_linksEnabled = on;
    // Move events stop touching the cursor once links are off, so a hand still showing is reset
    // here.
    if (!on)
        viewport()->setCursor(Qt::IBeamCursor);
}

int TextEditor::fieldAt(const QPoint& viewportPos) const
{
    // Mouse points are relative to the viewport, the layout's to the whole document: y 40 with the
    // view scrolled by 300 is 340.
    const QPointF docPos(viewportPos.x() + horizontalScrollBar()->value(),
                         viewportPos.y() + verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    if (hit < 0)
        return 0;
    // The hit is a caret position: the character under the pointer is on one side of it.
    for (int pos : {hit, hit - 1}) {
        if (pos < 0 || pos >= document()->characterCount() - 1)
            continue;
        QTextCursor c(document());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        const int id = c.charFormat().intProperty(TextFields::FieldIdProperty);
        if (id > 0)
            return id;
    }
    return 0;
}

void TextEditor::mousePressEvent(QMouseEvent* e)
{
    m_pressPos = e->position().toPoint();
    m_pressed = e->button() == Qt::LeftButton;
    QTextEdit::mousePressEvent(e);
}

void TextEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (m_linksEnabled && e->buttons() == Qt::NoButton)
        viewport()->setCursor(fieldAt(e->position().toPoint()) ? Qt::PointingHandCursor
                                                               : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(e);
}

void TextEditor::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class settles caret and selection first, so receivers of fieldClicked find them
    // final.
    QTextEdit::mouseReleaseEvent(e);
    const bool click = m_pressed && e->button() == Qt::LeftButton
        && (e->position().toPoint() - m_pressPos).manhattanLength()
            < QApplication::startDragDistance();
    m_pressed = false;
    if (click && m_linksEnabled)
        if (const int id = fieldAt(e->position().toPoint()))
            emit fieldClicked(id);
}

void TextEditor::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // A usual wheel notch is 120, so 240 gives 2 steps and -120 gives -1.
        const int steps = e->angleDelta().y() / 120;
        if (steps != 0)
            emit wheelZoom(steps);
        e->accept();
        return;
    }
    QTextEdit::wheelEvent(e);
}
