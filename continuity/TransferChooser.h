#pragma once
// The look and the rule the two transfer choosers share: a red prompt, two ways of
// transfer and "Kilépés". The choice goes into TransferKind; closing the window by any
// other means (its close button, Esc) counts as "Kilépés".
#include <QDialog>

class QLabel;
class QPushButton;

class TransferChooser : public QDialog
{
    Q_OBJECT
public:
    TransferChooser(const QString& objectName, const QString& caption, const QString& prompt,
                    const QString& folderText, const QString& serverText, QWidget* parent);

    QLabel* lblPrompt = nullptr;
    QPushButton* btnFolder = nullptr;   // "1", OK
    QPushButton* btnServer = nullptr;   // "2", OK
    QPushButton* btnKilepes = nullptr;  // "0", Cancel

    void btnFolderClick();
    void btnServerClick();
    void btnKilepesClick();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};
