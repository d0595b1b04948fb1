#pragma once
// A drop-down list over a code table (ID, TEXT) that shows TEXT and stores ID into a field
// of the current row, like a data-aware lookup list: it follows the row, and a choice puts
// the row into editing and writes the code at once. Its pointer, focus and key events are
// signals, for windows that react to every one of them.
#include <QComboBox>
#include <QPointer>

class Dataset;

class CodeLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit CodeLookupCombo(QWidget* parent = nullptr);

    void setRowField(Dataset* rows, const QString& field);
    void setCodeTable(Dataset* codes);
    Dataset* codeTable() const { return m_codes; }
    QString field() const { return m_field; }

    // Lists the code table's rows again (after it was opened) and shows the current code.
    void reload();
    // Shows the current row's code; a code the table does not hold shows nothing.
    void showCurrent();
    // The code shown, empty when none.
    QString currentCode() const;
    // Chooses a code as the user does; false when the row refused it.
    bool choose(const QString& code);

    void showPopup() override;
    void hidePopup() override;

signals:
    void Click();
    void CloseUp();
    void DropDown();
    void Enter();
    void Exit();
    void KeyUp();
    void MouseDown();
    void MouseUp();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool store(int index);
    QPointer<Dataset> m_rows;
    QPointer<Dataset> m_codes;
    QString m_field;
    bool m_updating = false;
};
