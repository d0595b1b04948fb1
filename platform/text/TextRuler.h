#pragma once
// The ruler above the text control: a centimetre scale at the control's zoom, with the
// caret paragraph's left and right indents marked.
#include <QPointer>
#include <QWidget>

class TextControl;

class TextRuler : public QWidget
{
    Q_OBJECT
public:
    explicit TextRuler(QWidget* parent = nullptr);

    void attach(TextControl* control);
    TextControl* control() const { return m_control; }
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPointer<TextControl> m_control;
};
