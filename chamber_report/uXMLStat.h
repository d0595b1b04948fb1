#pragma once
// The chamber's yearly uniform data report: one row per audited client, kept with its
// status colour, completed here, filled from an earlier installation's clients and
// written as the chamber's XML file.
#include "ChamberRules.h"

#include <QDialog>
#include <functional>

class CodeLookupCombo;
class DbGrid;
class DbNavigator;
class DbfDataSource;
class DbfFieldBinder;
class DbfTable;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class MaskedFieldEdit;

class TfrmXMLStat : public QDialog, public XMLStatControls
{
    Q_OBJECT
public:
    explicit TfrmXMLStat(QWidget* parent = nullptr);
    ~TfrmXMLStat() override;

    static constexpr int kWidth = 871;
    static constexpr int kHeightWithInfo = 721;
    static constexpr int kHeightWithoutInfo = 608;

    // The waits of the XML export (250 ms a row, 1000 ms at the end), which let the user
    // follow the check; tests make them instant.
    static std::function<void(int ms)> Wait;

    // The controls of one report year's tab.
    struct YearTab
    {
        QWidget* page = nullptr;
        DbfTable* table = nullptr;
        DbfDataSource* source = nullptr;
        bool olderYear = false;
        DbGrid* grid = nullptr;
        DbNavigator* navigator = nullptr;
        QLineEdit* eAdoszam = nullptr;
        MaskedFieldEdit* taxNumber = nullptr;
        QLineEdit* eMegnevezes = nullptr;
        QLabel* lblTarsasagAzon = nullptr;
        QLineEdit* eTarsAzon = nullptr;
        CodeLookupCombo* J_KIADAS = nullptr;
        QLabel* lblMerleg = nullptr;
        QLineEdit* eMerlegOsszeg = nullptr;
        QLabel* lblArbevetel = nullptr;
        QLineEdit* eArbevetOsszeg = nullptr;
        QLineEdit* eMegbizasDija = nullptr;
        QLineEdit* eRaforditottOra = nullptr;
        QList<CodeLookupCombo*> lists;
        QList<QLineEdit*> edits;
        DbfFieldBinder* binder = nullptr;
        // A row was inserted and nothing has been typed into it since.
        bool insertUntouched = false;
    };
    YearTab years[3];   // 2014, 2015, 2019

    QTabWidget* pgXMLStat = nullptr;
    QWidget* ts1 = nullptr;
    QWidget* ts2 = nullptr;
    QWidget* ts3 = nullptr;
    DbGrid* grdxmlsTAT = nullptr;
    DbGrid* grdxmlsTAT15 = nullptr;
    DbGrid* grdxmlsTAT16 = nullptr;
    DbNavigator* dbnvgrUgyfel_2014 = nullptr;
    DbNavigator* dbnvgrUgyfel_2015 = nullptr;
    DbNavigator* dbnvgrUgyfel_2016 = nullptr;
    QLineEdit* eAdoszam_2016 = nullptr;
    QLineEdit* eMegnevezes_2016 = nullptr;
    CodeLookupCombo* dblkcbbJ_KIADAS_2016 = nullptr;
    QLabel* lblTarsasagAzon_2016 = nullptr;
    QLineEdit* eTarsAzon_2016 = nullptr;
    CodeLookupCombo* dblkcbbUgyfelTipus_2016 = nullptr;
    CodeLookupCombo* dblkcbbV_Fajta_2016 = nullptr;
    CodeLookupCombo* dblkcbbBeszamTipus_2016 = nullptr;
    CodeLookupCombo* dblkcbbUgyfelKozer_2016 = nullptr;
    QLabel* Label37 = nullptr;
    QLineEdit* eMerlegOsszeg_2016 = nullptr;
    CodeLookupCombo* dblkcbbMNB_2016 = nullptr;
    QLabel* Label38 = nullptr;
    QLineEdit* eArbevetOsszeg_2016 = nullptr;
    CodeLookupCombo* dblkcbbErtekpapir_2016 = nullptr;
    QLineEdit* eMegbizasDija_2016 = nullptr;
    CodeLookupCombo* dblkcbbFordnap_2016 = nullptr;
    QLineEdit* eRaforditottOra_2016 = nullptr;
    QTabWidget* pgInfoPage_K = nullptr;
    QPushButton* btnPartnerImport = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* btnKilepes = nullptr;
    QCheckBox* chkInfoXML = nullptr;
    QFrame* gbDownload = nullptr;
    QProgressBar* gDownload = nullptr;
    QStatusBar* stat1 = nullptr;

    // Handlers.
    void FormShow();
    void p();   // the activation
    void FormClose();
    void btnKilepesClick();
    void pgXMLStatChange();
    bool grdxmlsTATKeyDown(int year, QKeyEvent* event);
    void grdxmlsTATCellClick(int year);
    void eAdoszam_2016Enter() {}
    void eAdoszam_2016Exit();
    // The issuer list of a year's tab: one behaviour for its click, close-up, drop-down,
    // enter, exit, key-up, mouse-down and mouse-up events.
    void IssuerListEvent(int year);
    void chkInfoXMLClick();
    void btnPartnerImportClick();
    void BitBtn2Click();

    // What the client import did last (for the closing message and tests).
    QStringList SkippedRepeats;

    // XMLStatControls.
    void focusTaxNumber() override;
    void focusReportGrid() override;
    bool dataEditFocused() const override;
    bool dataGridFocused() const override;
    void setImportEnabled(bool on) override;
    void setRevenueEnabled(bool on) override;
    void setBalanceEnabled(bool on) override;
    void setFirmIdEnabled(bool on) override;
    bool refuseIncompleteTaxNumber() override;

    static const QString kIncompleteMaskText;

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildYearTab(int year);
    void placeButtons();
    int currentYear() const;
    // Closes and opens a year's table, on its first row.
    void reopen(YearTab& tab);
    void importByEmptiness(YearTab& tab);
    void openCodeTables();
    void closeTable(DbfTable* table);
    // Runs a handler; an engine error it raises is shown and the window goes on.
    void guarded(const std::function<void()>& work);
    void showIncompleteMask(YearTab& tab);

    bool m_activationPending = false;
    bool m_closing = false;
    quint64 m_refusals = 0;
    QWidget* m_buttonSlot = nullptr;
};

extern TfrmXMLStat* frmXMLStat;
