// The ledger window's journal page: the items of the ticked journals within a range of
// voucher dates, each seen from both sides, with the totals and the Excel export.
#include "uFokarton.h"

#include "core/DbGrid.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "ledger/LedgerCard.h"
#include "ledger/LedgerWidgets.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/ExcelExport.h"
#include "workspace/uMain.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Tabs of pgcAdatokN.
constexpr int kTabSzurt = 1;
// The numbers follow the order of the addTab calls in buildJournalPage. Inserting or moving a tab
// there without changing them would hide or select the wrong one.
constexpr int kTabLeszedett = 2;
constexpr int kTabDuplazott = 3;
constexpr int kTabNaplo = 4;
// The first data page of the account-card page and its card page.
constexpr int kCardPageFokarton = 4;

} // namespace

// Creates the widgets and stores them in members, but gives the grids no data;
// attachJournalSources does that. The page is returned without a parent, for the caller to place.
// lbNaploN must stay a direct child of the page, because attachJournalSources finds the page
// through the list's parent.
QWidget* TfrmXML::buildJournalPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsNaplo"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 4, 2, 2);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Napló"), page));
    lbNaploN = new QListWidget(page);
    lbNaploN->setObjectName(QStringLiteral("lbNaploN"));
    lbNaploN->setMinimumWidth(300);
    // Every entry the import puts in gets an unticked box.
    connect(lbNaploN->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Both ends are inclusive: three entries added at once to an empty list arrive as
                // first 0 and last 2.
                for (int r = first; r <= last; ++r) {
                    QListWidgetItem* item = lbNaploN->item(r);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
            });
    left->addWidget(lbNaploN, 1);

    chkDatumN = new QCheckBox(QStringLiteral("Bizonylat dátum (tól-ig)"), page);
    chkDatumN->setObjectName(QStringLiteral("chkDatumN"));
    chkDatumN->setChecked(true);
    left->addWidget(chkDatumN);
    dtpBizTolN = LedgerDatePicker(QStringLiteral("dtpBizTolN"), page);
    dtpBizIgN = LedgerDatePicker(QStringLiteral("dtpBizIgN"), page);
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("tól:"), page));
    dates->addWidget(dtpBizTolN);
    dates->addWidget(new QLabel(QStringLiteral("ig:"), page));
    dates->addWidget(dtpBizIgN);
    dates->addStretch(1);
    left->addLayout(dates);

    auto* buttons = new QGridLayout;
    btnValogatasN = new QPushButton(QStringLiteral("Válogatás"), page);
    btnValogatasN->setObjectName(QStringLiteral("btnValogatasN"));
    btnExcelN = new QPushButton(QStringLiteral("Excel"), page);
    btnExcelN->setObjectName(QStringLiteral("btnExcelN"));
    btnExcelN->setToolTip(QStringLiteral("A napló lekérdezés eredményének áthelyezése Excel-be..."));
    buttons->addWidget(btnValogatasN, 0, 0);
    buttons->addWidget(btnExcelN, 0, 1);
    buttons->addWidget(exitButton(page), 1, 1);
    left->addLayout(buttons);

    auto* totalsBox = new QWidget(page);
    auto* totals = new QGridLayout(totalsBox);
    totals->setContentsMargins(0, 0, 0, 0);
    lblSumT2N = totalRow(totals, 0, 0, QStringLiteral("Tartozik összesen:"),
                        QStringLiteral("lblSumT2N"), totalsBox);
    lblSumK2N = totalRow(totals, 1, 0, QStringLiteral("Követel összesen:"),
                        QStringLiteral("lblSumK2N"), totalsBox);
    lblSumEN = totalRow(totals, 2, 0, QStringLiteral("Egyenleg:"),
                        QStringLiteral("lblSumEN"), totalsBox);
    imgN = loupeLabel(QStringLiteral("imgN"), totalsBox);
    totals->addWidget(imgN, 3, 0, Qt::AlignLeft);
    left->addWidget(totalsBox);
    layout->addLayout(left);

    pgcAdatokN = new QTabWidget(page);
    pgcAdatokN->setObjectName(QStringLiteral("pgcAdatokN"));
    pgcAdatokN->setTabPosition(QTabWidget::South);
    // The grids start without a parent; addTab below hands each of them to the tab widget, which
    // then owns it.
    dbgrd1N = LedgerPlainGrid(QStringLiteral("dbgrd1N"), nullptr);
    dbgrdQueryN = LedgerPlainGrid(QStringLiteral("dbgrdQueryN"), nullptr);
    dbgrd2N = LedgerPlainGrid(QStringLiteral("dbgrd2N"), nullptr);
    dbgrd3N = LedgerPlainGrid(QStringLiteral("dbgrd3N"), nullptr);
    DBGrid12 = new DbGrid;
    DBGrid12->setObjectName(QStringLiteral("DBGrid12"));
    DBGrid12->setColumns({{QStringLiteral("BIZONYSZAM"), QStringLiteral("Biz.szám"), 90},
                          {QStringLiteral("GE_DATUM"), QStringLiteral("Dátum"), 80},
                          {QStringLiteral("T_SZAMLA"), QStringLiteral("Fők.számlaszám"), 90},
                          {QStringLiteral("K_SZAMLA"), QStringLiteral("Ellenszámla"), 90},
                          {QStringLiteral("OSSZEG_T"), QStringLiteral("T.érték"), 100, Qt::AlignRight},
                          {QStringLiteral("OSSZEG_K"), QStringLiteral("K.érték"), 100, Qt::AlignRight},
                          {QStringLiteral("SZOVEG"), QStringLiteral("Szöveg"), 180},
                          {QStringLiteral("PARTN_MNEV"), QStringLiteral("Partner"), 140},
                          {QStringLiteral("NAPLO"), QStringLiteral("Napló"), 90}});
    pgcAdatokN->addTab(dbgrd1N, QStringLiteral("alapadatok"));
    pgcAdatokN->addTab(dbgrdQueryN, QStringLiteral("szűrt adatok"));
    pgcAdatokN->addTab(dbgrd2N, QStringLiteral("leszedett"));
    pgcAdatokN->addTab(dbgrd3N, QStringLiteral("duplázott"));
    pgcAdatokN->addTab(DBGrid12, QStringLiteral("Napló"));
    layout->addWidget(pgcAdatokN, 1);

    connect(btnValogatasN, &QPushButton::clicked, this, &TfrmXML::btnValogatasNClick);
    connect(btnExcelN, &QPushButton::clicked, this, &TfrmXML::btnExcelNClick);
    // Connected only once the tabs are in place: adding the first tab already emits
    // currentChanged, and pgcAdatokNChange would then run while the page is still being built.
    connect(pgcAdatokN, &QTabWidget::currentChanged, this, [this] { pgcAdatokNChange(); });
    return page;
}

// Hands the result tables to this page's five grids or takes them away. The argument is only a
// request: with another page in front, a call with true detaches as well, so it has to be called
// again when this page comes forward.
void TfrmXML::attachJournalSources(bool on)
{
    if (!dm)
        return;
    // Only while its page is in front: a grid keeps a header section for every row of a
    // table of millions of rows, and this page's grids show the same tables again.
    on = on && pgc1->currentWidget() == lbNaploN->parentWidget();
    // A null source empties the grid and lets go of the table, which can then be closed and
    // refilled with no view reading it.
    dbgrd1N->setModel(on ? dm->dsrFokarton : nullptr);
    dbgrdQueryN->setModel(on ? dm->dsrQuery : nullptr);
    dbgrd2N->setModel(on ? dm->dsrFokarton2 : nullptr);
    dbgrd3N->setModel(on ? dm->dsrFokartonD : nullptr);
    DBGrid12->setDataSource(on ? dm->dsrFokartonD2 : nullptr);
}

// One run: check the dates, collect the ticked journals, detach the grids, query the items, fill
// and open the result tables, show the totals, attach the grids again. A failure inside the try
// block still reaches the second attach.
void TfrmXML::btnValogatasNClick()
{
    const bool dateRange = chkDatumN->isChecked();
    // Equal dates pass and select a single day. With the box unticked the dates are not compared,
    // so a reversed pair does not stop the run.
    if (dateRange && dtpBizIgN->date() < dtpBizTolN->date()) {
        Dialogs::error(QStringLiteral("A dátumok hibásan vannak beállítva..."), this);
        return;
    }
    // The journals are passed on by their entry text, not by position. With nothing ticked the
    // list stays empty and goes to JournalQueryText as it is.
    QStringList ticked;
    for (int i = 0; i < lbNaploN->count(); ++i)
        if (lbNaploN->item(i)->checkState() == Qt::Checked)
            ticked << lbNaploN->item(i)->text();

    // Must come before the tables are closed and refilled, or the grids would still be reading
    // them.
    attachResultSources(false);
    QString failure;
    try {
        // Thrown inside the try block so that a missing data store takes the same way out as a
        // failed query.
        if (!dm)
            throw std::runtime_error("Nincs adattár");
        const QString text = LedgerCard::JournalQueryText(LedgerCard::ItemsPath(), ticked, dateRange,
                                                          dtpBizTolN->date(), dtpBizIgN->date());
        // Stored before the query is opened, so the text is there to look at even when opening
        // fails.
        LastLocalSql = text;
        closeResultTables();
        dm->tblQuery->setSql(text);
        dm->tblQuery->open();
        // Lines::All with cardFields off leaves the selection to the SQL text: which journals and
        // dates count was settled there.
        LedgerCard::LineFilter filter;
        filter.lines = LedgerCard::LineFilter::Lines::All;
        filter.cardFields = false;
        // The fill returns the debit and credit sums with the same call that writes the tables, so
        // the labels need no further query.
        const LedgerCard::Totals totals = LedgerCard::FillResultTables(
            *dm->tblQuery->resultStore(), dm->tblQuery->resultRows(), LedgerCard::ResultTablePaths(),
            filter);
        LedgerCard::OpenResultTables(*dm);
        lblSumT2N->setText(LedgerCard::ForintText(totals.debit));
        lblSumK2N->setText(LedgerCard::ForintText(totals.credit));
        lblSumEN->setText(LedgerCard::BalanceText(totals.debit, totals.credit));
        // This is the tab widget of the account-card page, not pgcAdatokN; that page shows the
        // same refilled tables.
        pgcAdatok->setCurrentIndex(kCardPageFokarton);
        pgcAdatokN->setTabVisible(kTabLeszedett, false);
        pgcAdatokN->setTabVisible(kTabDuplazott, false);
        pgcAdatokN->setCurrentIndex(kTabNaplo);
        // Set here as well as in pgcAdatokNChange, because setCurrentIndex emits no signal when
        // the journal tab is already in front.
        btnExcelN->setEnabled(IsExcelInstalled() && lbNaploN->count() > 0 &&
                              dm->tblFokartonD2->recordCount() > 0);
        dm->tblFokarton->first();
        dm->tblFokarton2->first();
        dm->tblQuery->first();
        // Comes after the last use of tblQuery in the run. pgcAdatokNChange reopens the result
        // when the "szűrt adatok" tab needs it.
        releaseQueryResult();
    } catch (const std::exception& e) {
        // Only the text is kept here; the message waits until the grids are attached again, so the
        // dialog does not open over a half-finished state.
        failure = QString::fromUtf8(e.what());
        closeResultTables();
    }
    attachResultSources(true);
    if (failure.isEmpty())
        return;
    // Clears the sums of an earlier run, which would otherwise stand beside closed tables.
    for (QLabel* l : {lblSumT2N, lblSumK2N, lblSumEN})
        l->setText(QStringLiteral("0 ft"));
    btnExcelN->setEnabled(false);
    Dialogs::error(QStringLiteral("A válogatás nem sikerült.\n\n") + failure, this);
}

// Exports DBGrid12 whatever tab is in front, which is why pgcAdatokNChange enables the button only
// on the journal tab.
void TfrmXML::btnExcelNClick()
{
    ExcelExport::ExportGridsToExcel({ExcelGridOf(*DBGrid12)});
}

void TfrmXML::pgcAdatokNChange()
{
    // "szűrt adatok" in front shows the released result again, and gives it back when it
    // goes to the back.
    if (pgcAdatokN->currentIndex() == kTabSzurt)
        reopenReleasedQuery();
    else
        releaseReopenedQuery();
    const bool excel = IsExcelInstalled();
    const bool journals = lbNaploN->count() > 0;
    const bool onJournal = pgcAdatokN->currentIndex() == kTabNaplo;
    if (dm && dm->tblFokartonD2->active())
        btnExcelN->setEnabled(excel && journals && onJournal &&
                              dm->tblFokartonD2->recordCount() > 0);
    // Covers the case where the table is closed and the block above decided nothing. The button is
    // then switched off on leaving the journal tab but not switched on by returning to it.
    if (excel && journals && !onJournal)
        btnExcelN->setEnabled(false);
}
