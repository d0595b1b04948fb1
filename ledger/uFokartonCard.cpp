// The ledger window's account card: "Válogatás" with its criteria, the result tables and
// the totals; the date templates of the three date ranges; the loupe pictures.
#include "uFokarton.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "ledger/LedgerAmountEdit.h"
#include "ledger/LedgerAmounts.h"
#include "ledger/LedgerCard.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include "core/DbGrid.h"
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <malloc.h>

// Runs the account card query from the criteria on screen, fills the result tables and totals from
// its rows, and attaches the grids to them. A run refuses bad input first, then detaches the
// grids, queries, fills and reopens the tables, drops the query's rows and attaches the grids
// again. The dropped query is remembered by its SQL text, so the filtered page can run it again
// when it comes to the front. For the date templates, a button click stores its own name in this
// variable, and the menu item chosen afterwards writes to the pair of pickers listed under that
// name.
QString ActiveDateRange;

namespace {

// The year every template but "mai nap" lays its ranges in: the audited ledger's year,
// whatever the clock says when the audit is done.
constexpr int kSubjectYear = 2026;
// Data pages of pgcAdatok.
constexpr int kPageAlapadatok = 0;
constexpr int kPageSzurt = 1;
constexpr int kPageLeszedett = 2;
constexpr int kPageDuplazott = 3;
constexpr int kPageFokarton = 4;
// The limit is inclusive: an import of 30000 items brings up the question, one of 29999 does not.
constexpr qint64 kLargeImport = 30000;

QString largeImportQuestion()
{
    return QStringLiteral("Figyelem! \r\n\r\nEz a művelet, a tételszámtól és a számítógép "
                          "kapacitásától függően, néhány perc is lehet!");
}

// Debit is tested first, so it wins should both buttons be down; with neither down the lines of
// both sides count.
LedgerCard::Side sideOf(const QToolButton* debit, const QToolButton* credit)
{
    if (debit->isChecked())
        return LedgerCard::Side::Debit;
    if (credit->isChecked())
        return LedgerCard::Side::Credit;
    return LedgerCard::Side::Both;
}

} // namespace

void TfrmXML::attachResultSources(bool on)
{
    // The items table's grid keeps its table: a query does not change it.
    if (!dm)
        return;
    // The flag must be set before followDataPages() runs, since that method returns at once while
    // it is on. While the tables are being refilled it keeps a page change from attaching a grid
    // too early.
    m_resultsDetached = !on;
    if (on) {
        followDataPages();
    } else {
        dbgrdQuery->setModel(nullptr);
        dbgrd2->setModel(nullptr);
        dbgrd3->setModel(nullptr);
    }
    // This grid is attached whatever page is in front, unlike the three that followDataPages()
    // handles.
    dbgrid4->setDataSource(on ? dm->dsrFokartonD2 : nullptr);
    attachJournalSources(on);
}

void TfrmXML::followDataPages()
{
    if (!dm || m_resultsDetached)
        return;
    // A grid keeps a header section for every row of its table, millions after a query
    // with no criterion; the pages not in front (two of them never shown) hold none.
    const int page = pgcAdatok->currentIndex();
    // With this switch on, all three grids stay attached on every page, and the release methods
    // below return without closing anything.
    if (KeepResultsAsBefore) {
        dbgrdQuery->setModel(dm->dsrQuery);
        dbgrd2->setModel(dm->dsrFokarton2);
        dbgrd3->setModel(dm->dsrFokartonD);
        return;
    }
    if (page == kPageSzurt) {
        // The query is reopened before its model is set further down, so the grid meets a table
        // that already has its rows. The return value is not needed here: the model is set either
        // way.
        reopenReleasedQuery();
    } else if (dbgrdQuery->model() == dm->dsrQuery) {
        // The model goes first, so the grid no longer looks at the table when its rows are closed.
        // The test above limits this to the moment the page is left; later calls from other pages
        // find no model and skip the work.
        dbgrdQuery->setModel(nullptr);
        releaseReopenedQuery();
        // An emptied header keeps room for the sections of every row it had, millions after
        // a query with no criterion; a fresh one, made as the grid made its own, holds none.
        QHeaderView* old = dbgrdQuery->verticalHeader();
        auto* fresh = new QHeaderView(Qt::Vertical, dbgrdQuery);
        // The settings are copied before setVerticalHeader(), because Qt deletes the grid's own
        // old header there and the old pointer is dead afterwards.
        fresh->setSectionsClickable(old->sectionsClickable());
        fresh->setHighlightSections(old->highlightSections());
        fresh->setDefaultSectionSize(old->defaultSectionSize());
        // isHidden() tells whether the header was hidden explicitly. isVisible() would also be
        // false merely because its page is not in front, and the header would then stay hidden for
        // good.
        fresh->setVisible(!old->isHidden());
        dbgrdQuery->setVerticalHeader(fresh);
    }
    // At most one of the three grids gets a model; on any other page all three are left without
    // one.
    dbgrdQuery->setModel(page == kPageSzurt ? dm->dsrQuery : nullptr);
    dbgrd2->setModel(page == kPageLeszedett ? dm->dsrFokarton2 : nullptr);
    dbgrd3->setModel(page == kPageDuplazott ? dm->dsrFokartonD : nullptr);
}

void TfrmXML::releaseQueryResult()
{
    if (!dm || KeepResultsAsBefore)
        return;
    // The SQL text is all that is kept of the result. It is enough for reopenReleasedQuery() to
    // run the query again, and comparing it shows whether the component still holds this window's
    // query.
    m_releasedSql = dm->tblQuery->sql();
    dm->tblQuery->close();
    trimFreedMemorySoon();
}

void TfrmXML::trimFreedMemorySoon()
{
    // Several releases in a row share one trim: while one is waiting, further calls add nothing.
    if (m_trimPending)
        return;
    m_trimPending = true;
    // The freed rows go back to the system before the next step of the window needs its own,
    // but after the answer is on screen: trimming a large heap takes as long as a small card.
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the trim, so rows freed later can ask for another one. The
        // timer belongs to the window and does not fire once the window is gone.
        m_trimPending = false;
        malloc_trim(0);
    });
}

void TfrmXML::releaseReopenedQuery()
{
    // Only an open result of the remembered query is closed; if the component has since been given
    // other SQL, that result is left alone. The text is kept, so the page can be opened again any
    // number of times.
    if (!dm || KeepResultsAsBefore || m_releasedSql.isEmpty() || !dm->tblQuery->active() ||
        dm->tblQuery->sql() != m_releasedSql)
        return;
    dm->tblQuery->close();
    trimFreedMemorySoon();
}

bool TfrmXML::reopenReleasedQuery()
{
    // An open query needs no reopening, whoever opened it, so true is returned only when this call
    // itself ran the query.
    if (!dm || m_releasedSql.isEmpty() || dm->tblQuery->active())
        return false;
    // Only the result this window released: another query of the component since (the
    // trial balance's) leaves nothing to show.
    if (dm->tblQuery->sql() != m_releasedSql) {
        m_releasedSql.clear();
        return false;
    }
    try {
        dm->tblQuery->open();
        dm->tblQuery->first();
    } catch (const std::exception& e) {
        // Forgetting the text keeps the same failing query, and its error message, from coming
        // back at each return to the page.
        m_releasedSql.clear();
        Dialogs::error(QStringLiteral("A válogatás nem sikerült.\n\n") + QString::fromUtf8(e.what()), this);
        return false;
    }
    return true;
}

void TfrmXML::closeResultTables()
{
    if (!dm)
        return;
    dm->tblQuery->close();
    dm->tblFokarton2->close();
    dm->tblFokartonD->close();
    dm->tblFokartonD2->close();
}

// ---------------------------------------------------------------- the account card

void TfrmXML::btnValogatasClick()
{
    // Read once, since it decides three things: whether a counter account may be asked for, what
    // goes into the criteria, and which lines the filter takes later.
    const bool account = chkFokonyviSzamlaszam->isChecked();
    if (chkFokonyviEllenszamlaszam->isChecked() && !account) {
        Dialogs::error(QStringLiteral("Az főkönyviellenszámlák lekérdezése, csak a főkönyviszámlák "
                                      "lekérdezésével együtt lehetséges..."),
                       this);
        return;
    }
    // A ticked criterion with nothing to choose from cannot be asked for.
    for (const auto& [tick, list] :
         {std::pair{chkFokonyviSzamlaszam, cbFokonyviSzamlaszam},
          std::pair{chkFokonyviEllenszamlaszam, cbFokonyviEllenszamlaszam},
          std::pair{chkNaplo, cbNaplo}, std::pair{chkPartner, cbPartner},
          std::pair{chkBizonylatszam, cbBizonylatszam}}) {
        // An empty combo box has the current index -1, which is how a ticked criterion without any
        // choices shows itself.
        if (tick->isChecked() && list->currentIndex() < 0) {
            // The caption is quoted without its colon: "Partner :" becomes "Partner", the last
            // trimmed() below removing the space that stood before the colon.
            QString name = tick->text().trimmed();
            if (name.endsWith(QLatin1Char(':')))
                name.chop(1);
            Dialogs::error(QStringLiteral("A(z) \"%1\" feltételhez nincs választható érték, a "
                                          "válogatás nem indítható.")
                               .arg(name.trimmed()),
                           this);
            return;
        }
    }
    // A bound that does not fit an item's amount would query another amount than the one
    // on screen.
    if (chkErtekhatar->isChecked()) {
        for (const auto& [edit, bound] : {std::pair{ceErtekhatarMin, "minimuma"},
                                          std::pair{ceErtekhatarMax, "maximuma"}}) {
            if (edit->fits())
                continue;
            // The spaces inside the amount become no-break spaces, so a figure such as "12 000" is
            // not split over two lines of the message.
            Dialogs::error(QStringLiteral("Az értékhatár %1 (%2) nem adható meg, a válogatás nem "
                                          "indítható.\n\n")
                                   .arg(QString::fromLatin1(bound),
                                        edit->text().trimmed().replace(QLatin1Char(' '), QChar(0x00A0))) +
                               edit->refusalText(),
                           this);
            // The focus moves after the message is closed, so the cursor ends up in the bound that
            // has to be corrected.
            edit->setFocus();
            return;
        }
    }
    // The question is put only for a large import, and Cancel is its default button, so a stray
    // Enter does not start a long run.
    if (ImportedItemCount >= kLargeImport &&
        Dialogs::message(QStringLiteral("Figyelem"), largeImportQuestion(), Dialogs::Icon::Warning,
                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
                         this) != QMessageBox::Ok)
        return;

    // Only a query that runs changes the screen: a refusal or a Cancel above leaves the
    // last card, its count included, as it was.
    lblTotalSQL->clear();
    const QList<QWidget*> busy = {btnValogatas, btnAlapallapot, btnExcel, btn1};
    for (QWidget* w : busy)
        w->setEnabled(false);
    pnlLevalogatas->setVisible(true);
    // The grids let go before the tables are closed and rewritten, so none of them reads a table
    // in the middle of the change. From here on, success and failure both reach the lines after
    // the try block, which undo the busy state.
    attachResultSources(false);

    QString failure;
    try {
        // Thrown inside the try block so that a missing data module takes the same way out as a
        // failed query: buttons enabled, totals reset, message shown.
        if (!dm)
            throw DbfError(QStringLiteral("Nincs adattár"));
        LedgerCard::Criteria c;
        c.journal = chkNaplo->isChecked();
        c.journalEntry = cbNaplo->currentText();
        c.partner = chkPartner->isChecked();
        c.partnerEntry = cbPartner->currentText();
        c.account = account;
        c.accountEntry = cbFokonyviSzamlaszam->currentText();
        c.accountSide = sideOf(sbFokT, sbFokK);
        c.counterAccount = chkFokonyviEllenszamlaszam->isChecked();
        c.counterEntry = cbFokonyviEllenszamlaszam->currentText();
        c.counterSide = sideOf(sbEllT, sbEllK);
        c.voucherNumber = chkBizonylatszam->isChecked();
        c.voucherNumberEntry = cbBizonylatszam->currentText();
        c.voucherDate = chkBizonylatDatum->isChecked();
        c.voucherFrom = deBizonylatDatumTol->date();
        c.voucherTo = deBizonylatDatumIg->date();
        c.fulfilmentDate = chkTeljesitesiDatum->isChecked();
        c.fulfilmentFrom = deTeljesitesiDatumTol->date();
        c.fulfilmentTo = deTeljesitesiDatumIg->date();
        c.paymentDeadline = chkFizetesiHatarido->isChecked();
        c.deadlineFrom = deFizetesiHataridoTol->date();
        c.deadlineTo = deFizetesiHataridoIg->date();
        c.valueRange = chkErtekhatar->isChecked();
        c.valueMin = ceErtekhatarMin->filler();
        c.valueMax = ceErtekhatarMax->filler();
        const QString text = LedgerCard::CardQueryText(LedgerCard::ItemsPath(), c);
        // Stored before the query runs, so the text of a failing query is kept as well.
        LastLocalSql = text;

        // The result tables have to be closed here because FillResultTables() works on them by
        // path; OpenResultTables() opens them again once they are filled.
        closeResultTables();
        dm->tblQuery->setSql(text);
        dm->tblQuery->open();

        LedgerCard::LineFilter filter;
        filter.cardFields = true;
        // With an account ticked, the filter follows that account and, if asked for, its counter
        // account and side. Without one, the card is made of the customers' and suppliers' lines.
        if (account) {
            filter.lines = LedgerCard::LineFilter::Lines::Account;
            filter.account = LedgerCard::EntryCode(c.accountEntry);
            filter.counterAccount = c.counterAccount;
            filter.counterCode = LedgerCard::EntryCode(c.counterEntry);
            filter.counterSide = c.counterSide;
        } else {
            filter.lines = LedgerCard::LineFilter::Lines::CustomersSuppliers;
        }
        // The rows are read straight from the query's own store, so tblQuery must stay open until
        // this call returns.
        const LedgerCard::Totals totals = LedgerCard::FillResultTables(
            *dm->tblQuery->resultStore(), dm->tblQuery->resultRows(), LedgerCard::ResultTablePaths(), filter);
        LedgerCard::OpenResultTables(*dm);

        lblSumT2->setText(LedgerCard::ForintText(totals.debit));
        lblSumK2->setText(LedgerCard::ForintText(totals.credit));
        lblSumE->setText(LedgerCard::BalanceText(totals.debit, totals.credit));
        // A hidden tab keeps its index in a QTabWidget, so the page constants still point at the
        // right pages.
        pgcAdatok->setTabVisible(kPageLeszedett, false);
        pgcAdatok->setTabVisible(kPageDuplazott, false);
        pgcAdatok->setCurrentIndex(kPageFokarton);
        dm->tblQuery->first();
        // Released only now that the tables and totals have been made from the rows. The card page
        // does not show the query itself, so nothing on it is lost.
        releaseQueryResult();
        // The count is multiplied by 100 before it is formatted: 1250 lines are passed as 125000.
        // It is set last, so a count appears only when every earlier step has succeeded.
        lblTotalSQL->setText(LedgerAmountText(totals.lines * 100));
    } catch (const std::exception& e) {
        // Only the text is kept here; the message waits until the window is usable again and the
        // half-made card is cleared.
        failure = QString::fromUtf8(e.what());
        closeResultTables();
    }

    pnlLevalogatas->setVisible(false);
    // Attached after the tables are open. After a success the card page is in front, so
    // followDataPages() gives the other three grids no model.
    attachResultSources(true);
    for (QWidget* w : busy)
        w->setEnabled(true);
    if (failure.isEmpty())
        return;
    // Nothing of a half-made card stays on show.
    lblTotalSQL->clear();
    for (QLabel* l : {lblSumT2, lblSumK2, lblSumE})
        l->setText(QStringLiteral("0 ft"));
    pgcAdatok->setCurrentIndex(kPageAlapadatok);
    ApplyExcelRule();
    Dialogs::error(QStringLiteral("A válogatás nem sikerült.\n\n") + failure, this);
}

// ---------------------------------------------------------------- date templates

void TfrmXML::buildDateTemplates()
{
    pmDatumSablonok = new QMenu(this);
    pmDatumSablonok->setObjectName(QStringLiteral("pmDatumSablonok"));
    struct Item
    {
        const char* name;
        const char* caption;
        int from, to;   // months; 0: the separator
    };
    static const Item items[] = {
        {"janur1", "január", 1, 1},         {"februr1", "február", 2, 2},
        {"mrcius1", "március", 3, 3},       {"prilis1", "április", 4, 4},
        {"mjus1", "május", 5, 5},           {"jnius1", "június", 6, 6},
        {"jlius1", "július", 7, 7},         {"augusztus1", "augusztus", 8, 8},
        {"szeptember1", "szeptember", 9, 9}, {"oktber1", "október", 10, 10},
        {"november1", "november", 11, 11},  {"december1", "december", 12, 12},
        {nullptr, nullptr, 0, 0},
        {"N1negyedv1", "1. negyedév", 1, 3}, {"N2negyedv1", "2. negyedév", 4, 6},
        {"N3negyedv1", "3. negyedév", 7, 9}, {"N4negyedv1", "4. negyedév", 10, 12},
        {nullptr, nullptr, 0, 0},
        {"N1flv1", "1. félév", 1, 6},       {"N2flv1", "2. félév", 7, 12},
        {nullptr, nullptr, 0, 0},
        {"egszv1", "egész év", 1, 12},
        {nullptr, nullptr, 0, 0},
        {"N19hnap1", "1-9 hónap", 1, 9},
        {nullptr, nullptr, 0, 0},
    };
    for (const Item& item : items) {
        // An entry without a name stands for a separator and has no months to pass on.
        if (!item.name) {
            pmDatumSablonok->addSeparator();
            continue;
        }
        QAction* a = pmDatumSablonok->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        // The months are captured by value, so each action keeps its own pair: "2. negyedév" calls
        // DateTemplateClick(4, 6).
        const int from = item.from, to = item.to;
        connect(a, &QAction::triggered, this, [this, from, to] { DateTemplateClick(from, to); });
    }
    // Added outside the table because its range comes from the clock, not from a pair of months.
    QAction* today = pmDatumSablonok->addAction(QStringLiteral("mai nap"));
    today->setObjectName(QStringLiteral("mainap1"));
    connect(today, &QAction::triggered, this, &TfrmXML::mainap1Click);

    connect(deTeljesitesiDatum_Menu, &QToolButton::clicked, this, &TfrmXML::deTeljesitesiDatum_MenuClick);
    connect(deFizetesiHatarido_Menu, &QToolButton::clicked, this, &TfrmXML::deFizetesiHatarido_MenuClick);
    connect(deBizonylatDatum_Menu, &QToolButton::clicked, this, &TfrmXML::deBizonylatDatum_MenuClick);
    // A right click opens the same menu but leaves the remembered range as it is.
    for (QToolButton* b : {deTeljesitesiDatum_Menu, deFizetesiHatarido_Menu, deBizonylatDatum_Menu}) {
        // Qt emits customContextMenuRequested only under this policy; without it the right click
        // would open nothing.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this, [this] { popUpDateTemplates(); });
    }
}

void TfrmXML::popUpDateTemplates()
{
    pmDatumSablonok->popup(QCursor::pos());
}

void TfrmXML::deTeljesitesiDatum_MenuClick()
{
    // The text must match the button name in applyTemplate() letter for letter. A name that
    // matches no entry there makes the template do nothing, without any message.
    ActiveDateRange = QStringLiteral("deTeljesitesiDatum_Menu");
    popUpDateTemplates();
}

void TfrmXML::deFizetesiHatarido_MenuClick()
{
    ActiveDateRange = QStringLiteral("deFizetesiHatarido_Menu");
    popUpDateTemplates();
}

void TfrmXML::deBizonylatDatum_MenuClick()
{
    ActiveDateRange = QStringLiteral("deBizonylatDatum_Menu");
    popUpDateTemplates();
}

bool TfrmXML::setTemplateDate(QDateEdit* picker, const QDate& date)
{
    // A picker would quietly clamp a date outside its bounds; only the voucher-date
    // pickers have bounds, and they refuse such a date with the message.
    const bool bounded = picker == deBizonylatDatumTol || picker == deBizonylatDatumIg;
    // Both bounds are allowed values. With bounds of 2026.01.05. and 2026.11.20., the "január"
    // template is refused at its start, 2026.01.01., and the picker keeps its date.
    if (bounded && (date < picker->minimumDate() || date > picker->maximumDate())) {
        const QString f = QStringLiteral("yyyy.MM.dd.");
        Dialogs::warning(QStringLiteral("A bizonylat dátum ") +
                             deBizonylatDatumIg->minimumDate().toString(f) + QStringLiteral(" - ") +
                             deBizonylatDatumIg->maximumDate().toString(f) +
                             QStringLiteral(" intervallumban kaphat értéket"),
                         this);
        return false;
    }
    picker->setDate(date);
    return true;
}

namespace {

// Ties a menu button's name to the two pickers it serves; the pickers belong to the window.
struct DateRange
{
    const char* button;
    QDateEdit* from;
    QDateEdit* to;
};

} // namespace

// Writes the range to the pickers whose button name is in ActiveDateRange. The dates go through
// the setter passed in, whose false means that the date was refused.
static void applyTemplate(TfrmXML* w, const QDate& start, const QDate& end,
                          const std::function<bool(QDateEdit*, const QDate&)>& set)
{
    const DateRange ranges[] = {
        {"deTeljesitesiDatum_Menu", w->deTeljesitesiDatumTol, w->deTeljesitesiDatumIg},
        {"deFizetesiHatarido_Menu", w->deFizetesiHataridoTol, w->deFizetesiHataridoIg},
        {"deBizonylatDatum_Menu", w->deBizonylatDatumTol, w->deBizonylatDatumIg}};
    for (const DateRange& r : ranges) {
        if (ActiveDateRange != QLatin1String(r.button))
            continue;
        // A refused from-date changes nothing; a refused to-date leaves the new from-date.
        if (set(r.from, start))
            set(r.to, end);
    }
}

void TfrmXML::DateTemplateClick(int startMonth, int endMonth)
{
    const QDate start(kSubjectYear, startMonth, 1);
    // The end is found from the first day of the last month, so month lengths need no table:
    // months 1 and 2 give 2026.01.01. to 2026.02.28.
    const QDate end = LastDayOfMonth(QDate(kSubjectYear, endMonth, 1));
    applyTemplate(this, start, end, [this](QDateEdit* p, const QDate& d) { return setTemplateDate(p, d); });
}

void TfrmXML::mainap1Click()
{
    // The clock is read once for both ends, so the range is a single day even when midnight passes
    // in between.
    const QDate today = Formats::now().date();
    applyTemplate(this, today, today, [this](QDateEdit* p, const QDate& d) { return setTemplateDate(p, d); });
}

// ---------------------------------------------------------------- loupe pictures

QLabel* TfrmXML::loupeLabel(const QString& name, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    QPixmap pic(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn on it.
    pic.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is being painted on.
        QPainter p(&pic);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::darkBlue, 2));
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
    }
    picture->setPixmap(pic);
    picture->setFixedSize(16, 16);
    // A plain QLabel has no clicked signal, so the window watches the label's events through its
    // own event filter.
    picture->installEventFilter(this);
    return picture;
}
