#pragma once
// The button bar of the text control: font, size, bold, italic, underline, alignment and
// lists. It acts on the control it is attached to (TextControl::setButtonBar).
#include <QPointer>
#include <QTextCharFormat>
#include <QToolBar>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class TextControl;

class TextButtonBar : public QToolBar
{
    Q_OBJECT
public:
    explicit TextButtonBar(QWidget* parent = nullptr);

    void attach(TextControl* control);
    TextControl* control() const { return m_control; }
    // Shows the format at the control's caret.
    void refresh();

    QFontComboBox* fontBox() const { return m_font; }
    QComboBox* sizeBox() const { return m_size; }
    QAction* boldAction() const { return m_bold; }
    QAction* italicAction() const { return m_italic; }
    QAction* underlineAction() const { return m_underline; }
    QAction* alignAction(Qt::Alignment alignment) const;
    QAction* bulletAction() const { return m_bullets; }
    QAction* numberAction() const { return m_numbers; }

private:
    void mergeFormat(const QTextCharFormat& format);
    void setAlignment(Qt::Alignment alignment);
    void toggleList(int style);

    QPointer<TextControl> m_control;
    bool m_refreshing = false;
    QFontComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    QAction* m_bold = nullptr;
    QAction* m_italic = nullptr;
    QAction* m_underline = nullptr;
    QActionGroup* m_align = nullptr;
    QAction* m_left = nullptr;
    QAction* m_center = nullptr;
    QAction* m_right = nullptr;
    QAction* m_justify = nullptr;
    QAction* m_bullets = nullptr;
    QAction* m_numbers = nullptr;
};
