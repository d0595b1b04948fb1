#pragma once
// The control's non-modal find and find-and-replace dialog.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QLabel;
class TextControl;

class TextFindDialog : public QDialog
{
    Q_OBJECT
public:
    TextFindDialog(TextControl* control, QWidget* parent = nullptr);

    // Shows the dialog for finding only, or for finding and replacing.
    void showFor(bool replace);
    bool replaceMode() const { return m_replaceMode; }

    QLineEdit* findEdit() const { return m_find; }
    QLineEdit* replaceEdit() const { return m_replace; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }

    // Selects the next occurrence after the selection; tells the user when there is none.
    bool findNext();
    // Replaces the selection when it is the searched text, then finds the next one.
    void replaceOne();
    // Replaces every occurrence in the text and tells the user how many there were.
    int replaceAllOccurrences();

private:
    bool selectionMatches() const;

    QPointer<TextControl> m_control;
    bool m_replaceMode = false;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QLabel* m_replaceLabel = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_replaceAllButton = nullptr;
};
