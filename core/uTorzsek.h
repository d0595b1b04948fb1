#pragma once
// Master data: the clients and the data of the auditor and the audit firm.
#include "ClientRules.h"

#include <QDialog>

class DbGrid;
class DbNavigator;
class DbfFieldBinder;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

class TfrmTorzsek : public QDialog, public ClientControls
{
    Q_OBJECT
public:
    explicit TfrmTorzsek(QWidget* parent = nullptr);
    ~TfrmTorzsek() override;

    // The main window's master data command (after it closed the open dossier, on the
    // main machine only): the clients page in front, the window run modally.
    static int ShowMasterData();

    static constexpr int kHeightWithInfo = 710;
    static constexpr int kHeightWithoutInfo = 587;

    QTabWidget* PageControl1 = nullptr;
    // Page "Ügyfelek".
    DbGrid* grdUgyfel = nullptr;
    DbNavigator* DBNavigator1 = nullptr;
    QToolButton* btn1 = nullptr;
    QPushButton* btnPartnerImport = nullptr;
    QLineEdit* eID = nullptr;
    QLineEdit* eR_NEV = nullptr;
    QLineEdit* eH_NEV = nullptr;
    QLineEdit* eADOSZAM = nullptr;
    QLineEdit* eCEGBEJSZAM = nullptr;
    QLineEdit* eSTATJELZSZ = nullptr;
    QLineEdit* eIRSZAM = nullptr;
    QLineEdit* eHELYSEG = nullptr;
    QLineEdit* eUtca = nullptr;
    QLineEdit* eHazszam = nullptr;
    QLineEdit* eEGYEB[6] = {};
    QTabWidget* PageControl2 = nullptr;
    QCheckBox* chkInfoBand_U = nullptr;
    // Page "Könyvvizsgáló".
    QList<QLineEdit*> firmEdits;
    DbNavigator* DBNavigator4 = nullptr;
    DbNavigator* DBNavigator2 = nullptr;
    QTabWidget* pgInfoPage_K = nullptr;
    QCheckBox* chkInfoBand_K = nullptr;
    // Common.
    QPushButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // The fifteen client field edits that are switched together.
    QList<QLineEdit*> clientFieldEdits() const;
    QLineEdit* firmEdit(const QString& objectName) const;

    // Handlers.
    void FormShow();
    void PageControl1Change();
    void BitBtn1Click();
    void btnPartnerImportClick();
    void btn1Click();
    void chkInfoBand_UClick();
    void chkInfoBand_KClick();
    void grdUgyfelCellClick();
    void grdUgyfelKeyUp();
    bool grdUgyfelKeyDown(QKeyEvent* event);
    bool FormKeyDown(QKeyEvent* event);
    void FormClose();
    void DBNavigator1BeforeAction() {}

    // ClientControls.
    void setClientNavigatorButtons(int buttons) override;
    void setClientFieldEditsEnabled(bool on) override;
    void setClientIdEnabled(bool on) override;
    void setClientImportEnabled(bool on) override;
    void focusClientId() override;
    void focusClientShortName() override;
    void focusClientGrid() override;
    bool dataEditFocused() const override;
    bool dataGridFocused() const override;
    bool clientsPageShown() const override;
    void pressTab() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void done(int result) override;

private:
    void buildClientsPage(QWidget* page);
    void buildFirmPage(QWidget* page);
    // Pending changes of both pages: asks, then cancels them or keeps the window open.
    // True when the window may close.
    bool resolvePendingChanges();
    bool m_closing = false;
    DbfFieldBinder* m_partnerBinder = nullptr;
    DbfFieldBinder* m_cegBinder = nullptr;
};

extern TfrmTorzsek* frmTorzsek;
