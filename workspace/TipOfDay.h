#pragma once
// The tip-of-the-day dialog: one tip under the header "Tudta, hogy...", a button that
// steps to the next tip (after the last back to the first) and one that closes. It opens
// at a random tip; tests fix the start through StartIndex.
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

class TipOfDayDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TipOfDayDialog(QWidget* parent = nullptr);

    void setTips(const QStringList& tips);
    const QStringList& tips() const { return m_tips; }

    // Chooses the first tip shown out of `count`; a random one unless a test replaces it.
    std::function<int(int count)> StartIndex;

    // Shows the tip chosen by StartIndex (call before the dialog is run).
    void prepare();
    int current() const { return m_current; }
    QString currentText() const;
    void next();

    QLabel* lblHeader = nullptr;
    QLabel* lblTip = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void showCurrent();
    QStringList m_tips;
    int m_current = 0;
};
