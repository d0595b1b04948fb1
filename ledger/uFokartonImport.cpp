// The ledger window's side of the import: the notice, the confirmation, the progress
// group, and the lists, criteria and summary made from what the import returns.
#include "uFokarton.h"

#include "core/DbGrid.h"
#include "core/uDM.h"
#include "ledger/LedgerImport.h"
#include "ledger/LedgerTables.h"
#include "ledger/uXMLAdatok.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>

namespace {

const QDate kYearStart(2026, 1, 1);
const QDate kYearEnd(2026, 12, 31);
const QDate kLatestDate(2028, 12, 23);

void fillCombo(QComboBox* combo, const QStringList& entries)
{
    // A list model holds tens of thousands of voucher numbers without one item each. The
    // combo keeps its model: replacing it under an open view is not safe.
    auto* model = qobject_cast<QStringListModel*>(combo->model());
    if (!model) {
        model = new QStringListModel(combo);
        combo->setModel(model);
    }
    model->setStringList(entries);
    combo->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

void fillList(QListWidget* list, const QStringList& entries)
{
    list->clear();
    list->addItems(entries);
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// Keeps the window painted while the import works; the user's input waits.
void pump()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void TfrmXML::xmlFileOpenChange()
{
    if (ImportRunning)
        return;
    if (frmMain && frmMain->panels)
        frmMain->panels->setVisible(false);
    const QString file = xmlFileOpen->text().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;

    ImportRunning = true;
    SetCommandsEnabled(false);
    pnlEllenorzes->setVisible(true);
    pump();

    bool confirmed = false;
    LedgerImportRequest request;
    request.file = file;
    request.clientText = cbUgyfel->currentText();
    request.subjectYear = 2026;
    request.store = dm;
    request.confirm = [&](const QString& question) {
        pnlEllenorzes->setVisible(false);
        const bool yes = Dialogs::message(LedgerImport::questionTitle(), question,
                                          Dialogs::Icon::Information,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                          this) == QMessageBox::Yes;
        if (!yes)
            return false;
        // A further block of the file is asked about too; the window is emptied once.
        if (confirmed)
            return true;
        // The window is emptied only now: a No keeps the lists beside the tables that
        // still hold the previous import.
        confirmed = true;
        for (QComboBox* c : {cbFokonyviSzamlaszam, cbFokonyviEllenszamlaszam, cbNaplo, cbPartner,
                             cbBizonylatszam})
            fillCombo(c, {});
        for (QLabel* l : {lblSumT2, lblSumK2, lblSumE, lblSumT2N, lblSumK2N, lblSumEN})
            l->setText(QStringLiteral("0 ft"));
        deTeljesitesiDatumTol->setDate(kYearStart);
        deTeljesitesiDatumIg->setDate(kYearEnd);
        deFizetesiHataridoTol->setDate(kYearStart);
        deFizetesiHataridoIg->setDate(kYearEnd);
        for (QDateEdit* d : {deBizonylatDatumTol, deBizonylatDatumIg}) {
            d->setDateRange(QDate(1900, 1, 1), kLatestDate);
            d->setDate(QDate(QDate::currentDate().year(), 12, 31));
        }
        for (QListWidget* l : {lbKivIdoszakok, lbKivNaplo, lbKivFokonyviszamok, lbNaploN})
            l->clear();
        Accounts.clear();
        btnValogatas->setEnabled(false);
        btnAlapallapot->setEnabled(false);
        btnValogatasN->setEnabled(false);
        btnKivValogatas->setEnabled(false);
        btnKivAlapallapot->setEnabled(false);
        for (QProgressBar* g : gauges)
            g->setValue(g->minimum());
        pgcAdatok->setCurrentIndex(0);
        gbBeolvas->setVisible(true);
        forgetReleasedQuery();
        attachDataSources(false);
        pump();
        return true;
    };
    QElapsedTimer sincePaint;
    sincePaint.start();
    request.progress = [&](LedgerGauge gauge, qint64 position, qint64 maximum) {
        QProgressBar* bar = gauges[int(gauge)];
        // Gauges count in per mille of large totals so that an int holds them.
        const int max = int(std::min<qint64>(maximum, 1000000));
        const int pos = maximum > 0 ? int(position * max / maximum) : 0;
        bar->setRange(0, std::max(max, 1));
        bar->setValue(std::min(pos, bar->maximum()));
        if (sincePaint.elapsed() >= 50 || position >= maximum) {
            pump();
            sincePaint.restart();
        }
    };

    LedgerImportOutput out;
    try {
        out = ImportLedgerFile(request);
    } catch (const std::exception& e) {
        out.outcome = LedgerImportOutcome::Failed;
        out.message = QString::fromUtf8(e.what());
    }
    pnlEllenorzes->setVisible(false);
    gbBeolvas->setVisible(false);
    ImportRunning = false;
    SetCommandsEnabled(true);

    // The previous set is still in place after a No at a further block or a failure, but
    // the window was emptied for the new one at the first Yes.
    const auto forgetEmptied = [&] {
        if (!confirmed)
            return;
        Accounts.clear();
        VoucherDateFirst = VoucherDateLast = QDate();
        btnXMLFileClearClick();
    };
    switch (out.outcome) {
    case LedgerImportOutcome::Done:
        ShowImported(out);
        return;
    case LedgerImportOutcome::RefusedStructure:
        Dialogs::error(out.message.isEmpty() ? LedgerImport::structureMessage() : out.message, this);
        break;
    case LedgerImportOutcome::RefusedYear:
        Dialogs::warning(out.message.isEmpty() ? LedgerImport::yearMessage() : out.message, this);
        break;
    case LedgerImportOutcome::Declined: {
        forgetEmptied();
        const QSignalBlocker quiet(xmlFileOpen);
        xmlFileOpen->clear();
        break;
    }
    case LedgerImportOutcome::Failed:
        Dialogs::errorWithDetails(out.message, out.details, this);
        forgetEmptied();
        break;
    }
    // The grids follow the tables again: the ones the window showed before.
    attachDataSources(true);
}

void TfrmXML::ShowImported(const LedgerImportOutput& out)
{
    const LedgerPickLists& lists = out.lists;
    QProgressBar* listGauge = gauges[int(LedgerGauge::Lists)];
    listGauge->setRange(0, 100);
    fillCombo(cbBizonylatszam, lists.voucherNumbers);
    listGauge->setValue(10);
    fillCombo(cbFokonyviSzamlaszam, lists.accounts);
    listGauge->setValue(30);
    fillCombo(cbFokonyviEllenszamlaszam, lists.accounts);
    listGauge->setValue(50);
    fillCombo(cbNaplo, lists.journals);
    listGauge->setValue(70);
    fillCombo(cbPartner, lists.partners);
    listGauge->setValue(90);
    fillList(lbKivIdoszakok, lists.periods);
    fillList(lbKivNaplo, lists.journalsSpaced);
    fillList(lbNaploN, lists.journalsSpaced);
    fillList(lbKivFokonyviszamok, lists.accountClasses);
    listGauge->setValue(100);
    Accounts = lists.accounts;
    ImportedItemCount = out.result.actualCounts[6];
    ImportedCompanyName = out.result.companyName;
    ImportedYear = out.result.periodText.left(4).toInt();

    btnValogatas->setEnabled(!Accounts.isEmpty());
    btnAlapallapot->setEnabled(!Accounts.isEmpty());
    btnValogatasN->setEnabled(lbNaploN->count() > 0);
    btnKivValogatas->setEnabled(lbKivFokonyviszamok->count() > 0);
    btnKivAlapallapot->setEnabled(lbKivFokonyviszamok->count() > 0);
    gbBeolvas->setVisible(false);
    // The first data page shows the joined items the import left.
    if (dm) {
        try {
            const LedgerTables::Table items = LedgerTables::byComponent(QStringLiteral("tblFokarton"));
            Tdm::OpenTable(dm->tblFokarton, items.path, items.indexFile);
        } catch (const std::exception& e) {
            Dialogs::error(QString::fromUtf8(e.what()), this);
        }
    }
    attachDataSources(true);
    gbKeresesiFeltetelek->setEnabled(true);
    gbAdatok->setEnabled(true);
    chkFokonyviSzamlaszamClick();
    chkFokonyviEllenszamlaszamClick();
    chkNaploClick();
    chkPartnerClick();
    chkBizonylatszamClick();
    chkTeljesitesiDatumClick();
    chkFizetesiHataridoClick();
    chkBizonylatDatumClick();
    chkErtekhatarClick();

    deTeljesitesiDatumTol->setDate(kYearStart);
    deTeljesitesiDatumIg->setDate(kYearEnd);
    deFizetesiHataridoTol->setDate(kYearStart);
    deFizetesiHataridoIg->setDate(kYearEnd);
    if (out.bounds.valid)
        setVoucherBounds(out.bounds.first, out.bounds.last);
    else
        setVoucherBounds(QDate(), QDate());

    btnAlapallapot->setEnabled(true);
    btnValogatas->setEnabled(true);
    btnAlapallapotClick();
    chkFokonyviSzamlaszamClick();

    if (!frmXMLAdatok)
        return;
    const LedgerImportResult& r = out.result;
    ImportSummaryData& d = frmXMLAdatok->Data;
    d.clientLabel = r.clientLabel;
    d.companyName = r.companyName;
    d.periodText = r.periodText;
    d.creationStamp = r.creationStamp;
    // The import keeps journals, recorders, vouchers, items; the summary shows vouchers,
    // items, journals, recorders.
    d.stated = {r.statedTexts[2], r.statedTexts[3], r.statedTexts[0], r.statedTexts[1]};
    d.actual = {r.actualCounts[5], r.actualCounts[6], r.actualCounts[0], r.actualCounts[4]};
    d.firstVoucherDate = out.bounds.valid ? deBizonylatDatumTol->date() : QDate();
    d.lastVoucherDate = out.bounds.valid ? deBizonylatDatumIg->date() : QDate();
    Dialogs::modal(frmXMLAdatok);
}

void TfrmXML::ResetImported()
{
    forgetReleasedQuery();
    closeResultTables();
    if (dm)
        for (DbfTable* t : {dm->tblFokarton, dm->tblFokarton3, dm->tblFokartonD3, dm->tblLista})
            t->close();
    tbl1->close();
    for (QComboBox* c : {cbFokonyviSzamlaszam, cbFokonyviEllenszamlaszam, cbNaplo, cbPartner,
                         cbBizonylatszam})
        fillCombo(c, {});
    for (QListWidget* l : {lbKivIdoszakok, lbKivNaplo, lbKivFokonyviszamok, lbNaploN})
        l->clear();
    Accounts.clear();
    ImportedItemCount = 0;
    ImportedCompanyName.clear();
    ImportedYear = 0;
    // The voucher-date pickers lose the bounds of the ledger they came from.
    VoucherDateFirst = VoucherDateLast = QDate();
    for (QDateEdit* d : {deBizonylatDatumTol, deBizonylatDatumIg}) {
        d->setDateRange(QDate(1900, 1, 1), kLatestDate);
        d->setDate(kYearEnd);
    }
    dtpBizTolN->setDate(kYearEnd);
    dtpBizIgN->setDate(kYearEnd);
    for (QLabel* l : {lblSumT2N, lblSumK2N, lblSumEN})
        l->setText(QStringLiteral("0 ft"));
    btnValogatasN->setEnabled(false);
    btnKivValogatas->setEnabled(false);
    btnKivAlapallapot->setEnabled(false);
    // As before any import: no file, the criteria and data groups disabled, the reset.
    btnXMLFileClearClick();
    btnValogatas->setEnabled(false);
    btnAlapallapot->setEnabled(false);
    pgcAdatokNChange();
}
