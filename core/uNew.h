#pragma once
// The new-dossier dialog: a client, a period, a balance-sheet date and a method make a
// dossier folder from the method's template folder, a register row, and the current
// dossier.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QPushButton;

class TfrmNew : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNew(QWidget* parent = nullptr);

    QComboBox* cbUgyfel = nullptr;
    QComboBox* cbTol = nullptr;
    QComboBox* cbIg = nullptr;
    QDateEdit* dtFordulonap = nullptr;
    QDateTimeEdit* dtpAktualisDatum = nullptr;
    QComboBox* cbModszer = nullptr;
    QCheckBox* chkMappa = nullptr;
    QCheckBox* chkInfoBand = nullptr;
    QWidget* pgCreateInfo = nullptr;
    QPushButton* btnRendben = nullptr;
    QPushButton* btnMegsem = nullptr;

    void FormShow();
    void FormActivate();
    void cbTolChange();
    void cbIgChange();
    void dtFordulonapChange();
    void cbModszerSelect();
    void dtpAktualisDatumChange();
    void btnRendbenClick();
    void btnMegsemClick();
    void chkInfoBandClick();
    void FormKeyDown(QKeyEvent* event);

    // Selects the entries of a client and a method by their codes (for tests and code).
    bool SelectClient(const QString& clientId);
    bool SelectMethod(const QString& methodCode);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern TfrmNew* frmNew;

// The text after the first "~" of a list entry: the code it stands for.
QString EntryCode(const QString& entry);
