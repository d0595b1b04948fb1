#pragma once
// The status bar under the text control: page, line and column of the caret, and zoom.
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class TextControl;

class TextStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TextStatusBar(QWidget* parent = nullptr);

    void attach(TextControl* control);
    TextControl* control() const { return m_control; }
    // Line, column and zoom at once; the page a moment later, since paginating a long
    // document on every keystroke would slow typing down.
    void refresh();
    void refreshPage();

    QString pageText() const;
    QString lineText() const;
    QString columnText() const;

private:
    QPointer<TextControl> m_control;
    QLabel* m_page = nullptr;
    QLabel* m_line = nullptr;
    QLabel* m_column = nullptr;
    QLabel* m_zoom = nullptr;
    QTimer* m_pageTimer = nullptr;
};
