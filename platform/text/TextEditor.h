#pragma once
// The editing surface of the text control: a QTextEdit that reports clicks on text
// fields, shows a pointing hand over them while links are enabled, and zooms with
// Ctrl + wheel.
#include <QTextEdit>

class TextEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEditor(QWidget* parent = nullptr);

    void setLinksEnabled(bool on);
    bool linksEnabled() const { return m_linksEnabled; }
    // Number of the field under a viewport point, 0 when none.
    int fieldAt(const QPoint& viewportPos) const;

signals:
    void fieldClicked(int fieldId);
    void wheelZoom(int steps);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool m_linksEnabled = false;
    QPoint m_pressPos;
    bool m_pressed = false;
};
