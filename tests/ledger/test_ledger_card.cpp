// The ledger window's queries on a small ledger imported through the window: the account
// card's query text, lines and totals, the large-import question, failures that must leave
// the window usable, the date templates, the journal page and the loupe pictures.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/SheetDesktop.h"
#include "common/TempDir.h"
#include "SmallLedgerWindow.h"
#include "core/DbGrid.h"
#include "core/Formats.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "ledger/LedgerAmountEdit.h"
#include "ledger/LedgerCard.h"
#include "ledger/LedgerTables.h"
#include "ledger/uFokarton.h"
#include "ledger/uXMLAdatok.h"
#include "workspace/uMain.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

using CardLedger::kItems;
using CardLedger::smallLedger;

using LedgerCard::Criteria;
using LedgerCard::Side;

// ---------------------------------------------------------------- query texts

TEST(LedgerCardText, CriteriaClausesAndTheirCombinations)
{
    // The path passed in is /p/o'b/fokarton.dbf. Inside the quoted table name its apostrophe must
    // appear doubled, so this prefix checks the quoting of the path in each case along with the
    // clauses.
    const QString from = QStringLiteral("SELECT * FROM '/p/o''b/fokarton.dbf'");
    const QString order = QStringLiteral(" ORDER BY GE_DATUM, BIZONYSZAM");
    struct Case
    {
        const char* name;
        // Fills a fresh Criteria. What a case leaves alone keeps its default; accountSide, for
        // one, searches both sides when it is not set.
        std::function<void(Criteria&)> set;
        QString where;   // empty: no WHERE and no order
    };
    const QDate jan1(2026, 1, 1), mar31(2026, 3, 31);
    // Journal, partner and account codes are trimmed, then padded with blanks to ten characters,
    // and quotation marks are doubled after that: O'B has three characters and gets seven blanks,
    // although the doubled mark makes the text longer. A voucher number is trimmed but not padded.
    const Case cases[] = {
        {"nothing ticked", [](Criteria&) {}, {}},
        {"journal", [](Criteria& c) { c.journal = true; c.journalEntry = " N1. Vegyes"; },
         "(NAPLO_AZ = 'N1        ' )"},
        {"journal code with a quotation mark",
         [](Criteria& c) { c.journal = true; c.journalEntry = "O'B. Bank"; },
         "(NAPLO_AZ = 'O''B       ' )"},
        {"partner whose name holds a bracket",
         [](Criteria& c) {
             // The name holds a bracket of its own, so the code has to come from the last
             // bracketed part: "Zeta [régi] Bt." with a hundred blanks and "[P1]" must give P1,
             // not régi.
             c.partner = true;
             c.partnerEntry = "Zeta [régi] Bt." + QString(100, ' ') + "[P1]";
         },
         "(PARTN_KOD = 'P1        ' )"},
        {"account, debit side",
         [](Criteria& c) { c.account = true; c.accountEntry = "311. \tVevők"; c.accountSide = Side::Debit; },
         "(TSZAMLA = '311       ')"},
        {"account, credit side",
         [](Criteria& c) { c.account = true; c.accountEntry = "311. \tVevők"; c.accountSide = Side::Credit; },
         "(KSZAMLA = '311       ')"},
        {"account, both sides",
         [](Criteria& c) { c.account = true; c.accountEntry = "311. \tVevők"; },
         "((TSZAMLA = '311       ') or (KSZAMLA = '311       ') )"},
        {"account number with a full stop is cut there",
         [](Criteria& c) { c.account = true; c.accountEntry = "31.1. \tX"; c.accountSide = Side::Debit; },
         "(TSZAMLA = '31        ')"},
        {"counter-account does not enter the query",
         [](Criteria& c) {
             // The query finds items by the account alone. The counter-account narrows the card's
             // lines after the query has run, which the window cases with 911 and 384 check
             // further down.
             c.account = true; c.accountEntry = "311. \tVevők"; c.accountSide = Side::Debit;
             c.counterAccount = true; c.counterEntry = "911. \tÁrbevétel";
         },
         "(TSZAMLA = '311       ')"},
        {"voucher number with a quotation mark, not padded",
         [](Criteria& c) { c.voucherNumber = true; c.voucherNumberEntry = " SZ'3 "; },
         "(BIZONYSZAM = 'SZ''3')"},
        {"three date ranges",
         [&](Criteria& c) {
             // The date clauses come in a fixed order: voucher date, fulfilment, payment deadline.
             // Dates stand between double quotation marks, codes between single ones, and BETWEEN
             // takes in both end days.
             c.voucherDate = c.fulfilmentDate = c.paymentDeadline = true;
             c.voucherFrom = c.fulfilmentFrom = c.deadlineFrom = jan1;
             c.voucherTo = c.fulfilmentTo = c.deadlineTo = mar31;
         },
         "(GE_DATUM BETWEEN \"2026-01-01\" AND \"2026-03-31\") AND (TELJ_DATUM BETWEEN "
         "\"2026-01-01\" AND \"2026-03-31\") AND (FIZHAT_IDO BETWEEN \"2026-01-01\" AND "
         "\"2026-03-31\")"},
        {"fractional and negative value bounds",
         [](Criteria& c) { c.valueRange = true; c.valueMin = -2000; c.valueMax = 123456789; },
         "(OSSZEG BETWEEN -20 AND 1234567.89)"},
        {"every criterion, in order",
         [&](Criteria& c) {
             // The clauses are joined by AND in a fixed order, whatever order the criteria are set
             // in. The two-sided account clause needs its own outer brackets: without them its
             // "or" would split the chain, and items of other journals or partners would come
             // through. The bounds 100050 and 200000 hundredths are written 1000.5 and 2000.
             c.journal = c.partner = c.account = c.voucherNumber = c.voucherDate = c.valueRange = true;
             c.journalEntry = "N2. Bank";
             c.partnerEntry = "Alfa" + QString(100, ' ') + "[P2]";
             c.accountEntry = "384. \tBank";
             c.voucherNumberEntry = "SZ-1";
             c.voucherFrom = jan1;
             c.voucherTo = mar31;
             c.valueMin = 100050;
             c.valueMax = 200000;
         },
         "(NAPLO_AZ = 'N2        ' ) AND (PARTN_KOD = 'P2        ' ) AND ((TSZAMLA = '384       ') "
         "or (KSZAMLA = '384       ') ) AND (BIZONYSZAM = 'SZ-1') AND (GE_DATUM BETWEEN "
         "\"2026-01-01\" AND \"2026-03-31\") AND (OSSZEG BETWEEN 1000.5 AND 2000)"},
    };
    for (const Case& k : cases) {
        Criteria c;
        k.set(c);
        const QString expected = k.where.isEmpty() ? from : from + " WHERE " + k.where + order;
        EXPECT_EQ(LedgerCard::CardQueryText("/p/o'b/fokarton.dbf", c), expected) << k.name;
    }
}

// NumberText writes hundredths the way the query wants a number: a point before the decimals, no
// grouping, no trailing zeros, so 100050 gives 1000.5 and 10 gives 0.1. The most negative 64-bit
// value is there because negating it as a signed number overflows; its digits have to be reached
// another way.
TEST(LedgerCardText, ValuesAsTheQueryReadsThem)
{
    // In fillér; the widest amounts an item holds keep their last fillér.
    const std::pair<qint64, const char*> numbers[] = {
        {100050, "1000.5"}, {123456789, "1234567.89"}, {-2000, "-20"}, {0, "0"},
        {10, "0.1"}, {1, "0.01"}, {-5, "-0.05"}, {100000000000000, "1000000000000"},
        {9999999999999999, "99999999999999.99"}, {-9999999999999999, "-99999999999999.99"},
        {9999999999999998, "99999999999999.98"}, {std::numeric_limits<qint64>::min(), "-92233720368547758.08"}};
    for (const auto& [v, text] : numbers)
        EXPECT_EQ(LedgerCard::NumberText(v), QString::fromLatin1(text)) << text;

    // The code is what follows the last opening bracket. An entry without a bracket gives an empty
    // code, and one whose bracket is never closed still gives the rest of the text: "Félbe [P3"
    // gives P3.
    const std::pair<QString, const char*> partners[] = {
        {"Alfa" + QString(100, ' ') + "[P2]", "P2"},
        {"Zeta [régi] Bt." + QString(100, ' ') + "[P1]", "P1"},
        {"Név zárójel nélkül", ""},
        {"Félbe [P3", "P3"}};
    for (const auto& [entry, code] : partners)
        EXPECT_EQ(LedgerCard::PartnerCode(entry), QString::fromUtf8(code)) << code;
}

TEST(LedgerCardText, JournalQuery)
{
    const QString from = QStringLiteral("SELECT * FROM '/p/fokarton.dbf'");
    const QDate d1(2026, 2, 15), d2(2026, 3, 20);
    // With no journal chosen and the date switch off nothing is left to filter by, so the two
    // dates are still passed but do not show in the text.
    EXPECT_EQ(LedgerCard::JournalQueryText("/p/fokarton.dbf", {}, false, d1, d2), from);
    // One day serves as both bounds. Unlike the account card's query, a filtered journal query
    // carries no ORDER BY.
    EXPECT_EQ(LedgerCard::JournalQueryText("/p/fokarton.dbf", {}, true, d1, d1),
              from + " WHERE (GE_DATUM BETWEEN \"2026-02-15\" AND \"2026-02-15\")");
    // The chosen journals are joined by "or" inside one pair of brackets, so the date range after
    // AND limits each of them. Without the brackets it would bind to the last journal alone, and
    // N1 would come through with any date.
    EXPECT_EQ(LedgerCard::JournalQueryText("/p/fokarton.dbf", {" N1. Vegyes", " N2. Bank"}, true, d1, d2),
              from + " WHERE (NAPLO_AZ = 'N1        ' or NAPLO_AZ = 'N2        ' ) AND (GE_DATUM "
                     "BETWEEN \"2026-02-15\" AND \"2026-03-20\")");
    // A quotation mark in a journal code is doubled.
    EXPECT_EQ(LedgerCard::JournalQueryText("/p/fokarton.dbf", {" O'B. Bank"}, false, d1, d2),
              from + " WHERE (NAPLO_AZ = 'O''B       ' )");
    // An entry without a full stop gives an empty code: ten blanks, matching no journal.
    EXPECT_EQ(LedgerCard::JournalQueryText("/p/fokarton.dbf", {"Vegyes"}, false, d1, d2),
              from + " WHERE (NAPLO_AZ = '          ' )");
}

// ---------------------------------------------------------------- the window on a small ledger

namespace {

// Read as whole hundredths: a double would show 99999999999999.99 as .98.
QString amount(const DbfField& f)
{
    // A null field gives an empty text, which lets the card's lines tell a blank debit or credit
    // column from an amount of 0.00.
    if (f.isNull())
        return QString();
    const qint64 h = f.asHundredths();
    // Subtracting from an unsigned zero gives the magnitude of any negative value, the most
    // negative one included, where -h would overflow. The sign is written apart from the digits,
    // so it is not lost when the whole part is zero: -5 gives abs 5 and reads "-0.05".
    const quint64 abs = h < 0 ? quint64(0) - quint64(h) : quint64(h);
    return (h < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(int(abs % 100), 2, 10, QLatin1Char('0'));
}

} // namespace

// Fixture that reads the finished card and its totals back as text, and finds list entries and
// menu items for the tests. The lines come from the shared table dm->tblFokartonD2, so they show
// what the last query copied there, whichever page started it.
class LedgerCardWindow : public SmallLedgerWindow
{
protected:
    // The card table's lines as "voucher|account|counter-account|debit|credit".
    static QStringList cardLines()
    {
        // A closed table gives one marker line instead of an empty list, so a card that found
        // nothing cannot be taken for one that was never opened. The walk leaves the cursor at the
        // end; a test that reads single fields afterwards has to call first() again.
        QStringList lines;
        DbfTable* t = dm->tblFokartonD2;
        if (!t->active())
            return {"(closed)"};
        for (t->first(); !t->eof(); t->next())
            lines << QStringList{t->fieldByName("BIZONYSZAM").asString(),
                                 t->fieldByName("T_SZAMLA").asString(),
                                 t->fieldByName("K_SZAMLA").asString(),
                                 amount(t->fieldByName("OSSZEG_T")),
                                 amount(t->fieldByName("OSSZEG_K"))}
                         .join('|');
        return lines;
    }
    // The labels are read as the user sees them, so the grouping, the dropped trailing zeros and
    // the " ft" ending are compared along with the sums.
    QStringList totals() const
    {
        return {window->lblTotalSQL->text(), window->lblSumT2->text(), window->lblSumK2->text(),
                window->lblSumE->text()};
    }
    // Picks the first entry beginning with the given text, because an entry holds a name after its
    // code. A text that matches nothing must fail the test: the box would keep its earlier choice,
    // and the card would be judged for the wrong criterion.
    void choose(QComboBox* c, const QString& startsWith)
    {
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i).startsWith(startsWith)) {
                c->setCurrentIndex(i);
                return;
            }
        // ADD_FAILURE records the failure without leaving the test, so the remaining steps still
        // run, with the list's choice unchanged.
        ADD_FAILURE() << "no entry " << startsWith.toStdString();
    }
    // findChild compares object names, so the tests reach an item without depending on its visible
    // text. An unknown name gives a null pointer.
    QAction* templateItem(const char* name)
    {
        return window->pmDatumSablonok->findChild<QAction*>(QString::fromLatin1(name));
    }
};

// One walk in a fixed order: import, the default query, the copied card, then the pages that show
// or give back the query's result. Each step starts from the page and table state the one before
// it left, so the steps cannot be rearranged.
TEST_F(LedgerCardWindow, TheImportKeepsItsCountCompanyAndYearAndTheDefaultCardIsTheFirstAccount)
{
    import();
    EXPECT_EQ(window->ImportedItemCount, 6);
    EXPECT_EQ(window->ImportedCompanyName, "Kártya Kft.");
    EXPECT_EQ(window->ImportedYear, 2026);
    EXPECT_TRUE(window->btnValogatas->isVisibleTo(window));
    EXPECT_TRUE(window->btnValogatas->isEnabled());
    // An entry is the number, a full stop, a blank, a tab and the name. The query takes the part
    // before the full stop as the account number.
    EXPECT_EQ(window->cbFokonyviSzamlaszam->currentText(), "311. \tVevők");

    // No tick was touched since the import, so this click runs the default card: the first account
    // on both sides, within the voucher dates the import found.
    window->btnValogatas->click();
    EXPECT_EQ(dialogs.shown().size(), 0) << dialogs.messages().join("\n").toStdString();
    EXPECT_EQ(LastLocalSql,
              "SELECT * FROM '" + LedgerCard::ItemsPath() +
                  "' WHERE ((TSZAMLA = '311       ') or (KSZAMLA = '311       ') ) AND (GE_DATUM "
                  "BETWEEN \"2026-01-10\" AND \"2026-03-20\") ORDER BY GE_DATUM, BIZONYSZAM");
    EXPECT_EQ(cardLines(), (QStringList{"SZ-1|311|911|1000.50|", "SZ-2|311|384||250.00",
                                        "SZ-0|311|311|77.00|", "SZ-0|311|311||77.00",
                                        "SZ-0|311|911|0.10|"}));
    // The five lines come from four items, because the 77.00 item has 311 on both sides and gives
    // a debit and a credit line. Debit is 1000.50 + 77.00 + 0.10 = 1077.60, credit is 250.00 +
    // 77.00 = 327.00, and the balance is 750.60. The count is of lines, not of items.
    EXPECT_EQ(totals(), (QStringList{"5", "1 077,6 ft", "327 ft", "750,6 ft"}));
    EXPECT_EQ(window->pgcAdatok->currentIndex(), 4);
    // The tables follow one another: four items found by the query, eight rows because each item
    // is written once from its debit and once from its credit side, and of those the five that
    // stand on account 311 are the card.
    EXPECT_EQ(dm->tblFokarton2->recordCount(), 4);
    EXPECT_EQ(dm->tblFokartonD->recordCount(), 8);
    EXPECT_EQ(dm->tblFokarton2->indexName(), "iBIZSZAM");
    // Every text copied trimmed, and the dates and the recorder with them.
    dm->tblFokartonD2->first();
    EXPECT_EQ(dm->tblFokartonD2->fieldByName("SZOVEG").asString(), "tétel B11");
    EXPECT_EQ(dm->tblFokartonD2->fieldByName("PARTNER").asString(), "P1");
    EXPECT_EQ(dm->tblFokartonD2->fieldByName("PARTN_MNEV").asString(), "Zeta [régi] Bt.");
    EXPECT_EQ(dm->tblFokartonD2->fieldByName("TELJ_DATUM").asString(), "2026-03-01");
    EXPECT_EQ(dm->tblFokartonD2->fieldByName("FIZHAT_IDO").asString(), "2026-04-01");
    EXPECT_EQ(dm->tblFokartonD2->fieldByName("ROGZITVE").asString(), "2026-03-02 10:11");
    EXPECT_TRUE(dm->tblFokartonD2->fieldByName("IDOSZAK").asString().isEmpty());
    for (QWidget* b : {static_cast<QWidget*>(window->btnValogatas), static_cast<QWidget*>(window->btnAlapallapot),
                       static_cast<QWidget*>(window->btnExcel), static_cast<QWidget*>(window->btn1)})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(window->pnlLevalogatas->isVisibleTo(window));
    // The query's result was given back once copied; "szűrt adatok" in front shows it again,
    // on its first row, and only that page's grid holds it.
    EXPECT_FALSE(dm->tblQuery->active());
    // The grid must let go of its model along with the closed result, and is given one again when
    // the result is reopened. Changing the page index is what sets off both, so the steps below do
    // nothing but switch pages.
    EXPECT_EQ(window->dbgrdQuery->model(), nullptr);
    window->pgcAdatok->setCurrentIndex(1);
    ASSERT_TRUE(dm->tblQuery->active());
    EXPECT_EQ(dm->tblQuery->recordCount(), 4);
    EXPECT_EQ(dm->tblQuery->recNo(), 1);
    ASSERT_NE(window->dbgrdQuery->model(), nullptr);
    EXPECT_EQ(window->dbgrdQuery->model()->rowCount(), 4);
    EXPECT_EQ(dialogs.shown().size(), 0);
    // Sent to the back, the page gives the result back again; in front once more, it shows it.
    window->pgcAdatok->setCurrentIndex(4);
    EXPECT_EQ(window->dbgrdQuery->model(), nullptr);
    EXPECT_FALSE(dm->tblQuery->active());
    window->pgcAdatok->setCurrentIndex(1);
    ASSERT_NE(window->dbgrdQuery->model(), nullptr);
    EXPECT_EQ(window->dbgrdQuery->model()->rowCount(), 4);
    window->pgcAdatok->setCurrentIndex(4);
    EXPECT_FALSE(dm->tblQuery->active());
    // A change of the main page closes the result for good.
    window->pgc1->setCurrentIndex(1);
    // Going to the other main page and back makes the window forget the result, not just close it:
    // its page can come to the front again and the query stays closed.
    window->pgc1->setCurrentIndex(0);
    window->pgcAdatok->setCurrentIndex(1);
    EXPECT_FALSE(dm->tblQuery->active());
}

TEST_F(LedgerCardWindow, CardLinesAndTotalsByCriteria)
{
    import();
    struct Case
    {
        const char* name;
        // Runs after the reset, so it states just the difference from the default: account 311
        // ticked on both sides, and the voucher-date range ticked with the ledger's own first and
        // last dates.
        std::function<void(TfrmXML*)> set;
        QStringList lines;
        QStringList totals;   // count, debit, credit, balance
    };
    // Takes off the two ticks the reset puts on. A case that wants a partner, a voucher number or
    // a value range by itself has to start here, or the card would still be limited to account
    // 311.
    auto untickAll = [](TfrmXML* w) {
        for (QCheckBox* c : {w->chkFokonyviSzamlaszam, w->chkBizonylatDatum})
            c->setChecked(false);
    };
    const Case cases[] = {
        {"account 311, debit side: an item on 311 on both sides still gives two lines",
         [](TfrmXML* w) { w->sbFokT->setChecked(true); },
         {"SZ-1|311|911|1000.50|", "SZ-0|311|311|77.00|", "SZ-0|311|311||77.00", "SZ-0|311|911|0.10|"},
         {"4", "1 077,6 ft", "77 ft", "1 000,6 ft"}},
        {"account 311, credit side",
         [](TfrmXML* w) { w->sbFokK->setChecked(true); },
         {"SZ-2|311|384||250.00", "SZ-0|311|311|77.00|", "SZ-0|311|311||77.00"},
         {"3", "77 ft", "327 ft", "250 ft"}},
        {"counter-account 911 with both sides",
         [this](TfrmXML* w) {
             // The account's tick stays on from the reset, and the counter-account then keeps the
             // lines whose other side is 911. Of the five default lines two remain, 1000.50 and
             // 0.10, which sum to 1000.60; those against 384 and 311 drop out.
             w->chkFokonyviEllenszamlaszam->setChecked(true);
             choose(w->cbFokonyviEllenszamlaszam, "911");
         },
         {"SZ-1|311|911|1000.50|", "SZ-0|311|911|0.10|"},
         {"2", "1 000,6 ft", "0 ft", "1 000,6 ft"}},
        {"counter-account 911 credited: none",
         [this](TfrmXML* w) {
             // With sbEllK on, the lines kept are those with their amount in the credit column.
             // Both lines against 911 are debits, so nothing is left, and the result is an empty
             // card with zero totals, not an error box.
             w->chkFokonyviEllenszamlaszam->setChecked(true);
             choose(w->cbFokonyviEllenszamlaszam, "911");
             w->sbEllK->setChecked(true);
         },
         {},
         {"0", "0 ft", "0 ft", "0 ft"}},
        {"counter-account 384 credited",
         [this](TfrmXML* w) {
             // The one line against 384 stands in the credit column and stays. The balance is
             // shown without a sign: debit 0 less credit 250 reads "250 ft", the same as the
             // opposite case would.
             w->chkFokonyviEllenszamlaszam->setChecked(true);
             choose(w->cbFokonyviEllenszamlaszam, "384");
             w->sbEllK->setChecked(true);
         },
         {"SZ-2|311|384||250.00"},
         {"1", "0 ft", "250 ft", "250 ft"}},
        {"a partner alone: its lines on customer and supplier accounts",
         [&, this](TfrmXML* w) {
             // Without an account criterion the card still shows just the sides on accounts
             // beginning with 311 or 45. The two items of this partner therefore give one line
             // each, and their 911 and 384 sides give none.
             untickAll(w);
             w->chkPartner->setChecked(true);
             choose(w->cbPartner, "Zeta");
         },
         {"SZ-1|311|911|1000.50|", "SZ-2|311|384||250.00"},
         {"2", "1 000,5 ft", "250 ft", "750,5 ft"}},
        {"no criterion: every item's lines on 311... and 45..., by date then voucher number",
         [&](TfrmXML* w) { untickAll(w); },
         {"SZ-1|311|911|1000.50|", "SZ-2|311|384||250.00", "SZ'3|454|52||400.00",
          "SZ'3|454|384|300.25|", "SZ-0|311|311|77.00|", "SZ-0|311|311||77.00", "SZ-0|311|911|0.10|"},
         {"7", "1 377,85 ft", "727 ft", "650,85 ft"}},
        {"a voucher number holding a quotation mark",
         [&, this](TfrmXML* w) {
             // Checks that the quotation mark survives the whole way from the list entry to the
             // query. Both items have 454 on one side: debit 300.25 against credit 400 leaves
             // 99.75, again without a sign.
             untickAll(w);
             w->chkBizonylatszam->setChecked(true);
             choose(w->cbBizonylatszam, "SZ'3");
         },
         {"SZ'3|454|52||400.00", "SZ'3|454|384|300.25|"},
         {"2", "300,25 ft", "400 ft", "99,75 ft"}},
        {"a journal",
         [this](TfrmXML* w) {
             // The journal is added to the default criteria and does not replace them: the five
             // lines of account 311 lose SZ-1, which is not in N2, and four remain. Debit 77.10
             // against credit 327 gives 249.90.
             w->chkNaplo->setChecked(true);
             choose(w->cbNaplo, "N2");
         },
         {"SZ-2|311|384||250.00", "SZ-0|311|311|77.00|", "SZ-0|311|311||77.00", "SZ-0|311|911|0.10|"},
         {"4", "77,1 ft", "327 ft", "249,9 ft"}},
        {"a fractional value range",
         [&](TfrmXML* w) {
             // Both bounds belong to the range, and each is the exact amount of an item: 0.10 and
             // 77. A bound rounded or compared as exclusive would lose a line here.
             untickAll(w);
             w->chkErtekhatar->setChecked(true);
             w->ceErtekhatarMin->setValue(0.1);
             w->ceErtekhatarMax->setValue(77);
         },
         {"SZ-0|311|311|77.00|", "SZ-0|311|311||77.00", "SZ-0|311|911|0.10|"},
         {"3", "77,1 ft", "77 ft", "0,1 ft"}},
        {"equal sums: the balance reads 0 ft",
         [&](TfrmXML* w) {
             untickAll(w);
             w->chkErtekhatar->setChecked(true);
             w->ceErtekhatarMin->setValue(77);
             w->ceErtekhatarMax->setValue(77);
         },
         {"SZ-0|311|311|77.00|", "SZ-0|311|311||77.00"},
         {"2", "77 ft", "77 ft", "0 ft"}},
        {"a one-day voucher-date range",
         [](TfrmXML* w) {
             // The same day at both ends is a range of one day. SZ-2 is dated 2026-02-15, and its
             // credit of 250 is the whole card.
             w->deBizonylatDatumTol->setDate(QDate(2026, 2, 15));
             w->deBizonylatDatumIg->setDate(QDate(2026, 2, 15));
         },
         {"SZ-2|311|384||250.00"},
         {"1", "0 ft", "250 ft", "250 ft"}},
        {"a from-date after the to-date runs and gives an empty card",
         [](TfrmXML* w) {
             // On this page a reversed range is not refused: BETWEEN with the later date first
             // matches nothing, and the card comes out empty. The journal page answers the same
             // mistake with an error box.
             w->deBizonylatDatumTol->setDate(QDate(2026, 3, 1));
             w->deBizonylatDatumIg->setDate(QDate(2026, 2, 1));
         },
         {},
         {"0", "0 ft", "0 ft", "0 ft"}},
    };
    for (const Case& k : cases) {
        // Each case starts from the reset, since the ticks, choices and bounds of the one before
        // would otherwise carry over. The handlers are called directly, without a button click.
        window->btnAlapallapotClick();
        k.set(window);
        window->btnValogatasClick();
        EXPECT_EQ(dialogs.shown().size(), 0) << k.name << ": " << dialogs.messages().join("\n").toStdString();
        // The boxes are dropped after each case, so that one unexpected message is not counted
        // against the cases that follow.
        dialogs.clear();
        EXPECT_EQ(cardLines(), k.lines) << k.name << "\n" << LastLocalSql.toStdString();
        EXPECT_EQ(totals(), k.totals) << k.name;
    }
}

// What the value range's field reads from a text, in the program's Hungarian locale: every
// amount an item holds to the fillér, and the texts that do not fit told apart from those
// that are no number at all.
TEST(LedgerAmountField, ReadsEveryAmountAnItemHoldsToTheFiller)
{
    using State = LedgerAmountEdit::State;
    // The locale is passed in, so the reading does not depend on the settings of the machine that
    // runs the test.
    const QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    struct Case
    {
        const char* text;
        std::optional<State> state;   // nullopt: no number
        // Compared whenever a number was read; for a state other than Fits the amount has to be 0.
        qint64 filler;
    };
    // The limit is fourteen integer digits and two decimals: 99999999999999,99 is 9999999999999999
    // hundredths. Leading zeros do not count, so 0099999999999999 fits. One integer digit more is
    // TooLarge, one decimal more is TooManyDecimals. An empty text is the amount 0, while a lone
    // minus sign or separator is an amount not finished yet.
    const Case cases[] = {
        {"99999999999999,99", State::Fits, 9999999999999999},
        {"99 999 999 999 999,99", State::Fits, 9999999999999999},
        {"99\u00A0999\u00A0999\u00A0999\u00A0999,99", State::Fits, 9999999999999999},
        {"-99999999999999,99", State::Fits, -9999999999999999},
        {"16666666666666,5", State::Fits, 1666666666666650},
        {"0099999999999999", State::Fits, 9999999999999900},
        {"1000,5", State::Fits, 100050},
        {",05", State::Fits, 5},
        {"", State::Fits, 0},
        {"999999999999999", State::TooLarge, 0},
        {"100000000000000,00", State::TooLarge, 0},
        {"-166666666666666,5", State::TooLarge, 0},
        {"99999999999999,999", State::TooManyDecimals, 0},
        {"-", State::Incomplete, 0},
        {",", State::Incomplete, 0},
        // a point is the decimal comma: Hungarian amounts never group by points
        {"1000.5", State::Fits, 100050},
        {"1 000.50", State::Fits, 100050},
        {"-.05", State::Fits, -5},
        {"99999999999999.99", State::Fits, 9999999999999999},
        {".", State::Incomplete, 0},
        {"99999999999999.999", State::TooManyDecimals, 0},
        // a second separator stays, marked, whatever its kind
        {"1,2,3", State::SecondSeparator, 0},
        {"1000,5.", State::SecondSeparator, 0},
        {"1000.5,", State::SecondSeparator, 0},
        {"1..", State::SecondSeparator, 0},
        {"1.000.000", State::SecondSeparator, 0},
        {"12a", std::nullopt, 0},
        {"1-2", std::nullopt, 0},
        {"1.5 0", std::nullopt, 0},
        {"1e5", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = LedgerAmountEdit::read(QString::fromUtf8(c.text), hu);
        // This has to be an ASSERT, because the code below dereferences both optionals once r
        // holds a value. A mismatch ends the test here, and the cases after it are not run.
        ASSERT_EQ(r.has_value(), c.state.has_value());
        if (!r)
            continue;
        EXPECT_EQ(r->state, *c.state);
        EXPECT_EQ(r->filler, c.filler);
    }
}

// The value range at the widest amounts, typed as a user types: the range takes them whole
// and queries exactly them; one digit more stays on screen, marked, and stops the query with
// the reason, leaving the last card as it was.
TEST_F(LedgerCardWindow, TheValueRangeTakesEveryAmountAnItemHoldsAndRefusesMoreVisibly)
{
    import({"B1|1|K1|K2|99999999999999.99|P1", "B1|2|K1|K2|99999999999999.98|P1",
            "B2|1|K3|K1|-9999999999999.99|P1", "B4|1|K1|K1|77|P2"});
    // Replaces the whole text through key events, so the field's own handling of typed characters
    // and its marking run as they do for a user.
    auto type = [](LedgerAmountEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    };
    // Both default ticks go off, which leaves the amount as the one criterion. The expected query
    // endings, with the OSSZEG clause directly after WHERE, depend on it.
    window->chkFokonyviSzamlaszam->setChecked(false);
    window->chkBizonylatDatum->setChecked(false);
    window->chkErtekhatar->setChecked(true);

    struct Fits
    {
        const char* min;
        const char* max;
        const char* between;
        QStringList lines;
    };
    // The first two amounts differ by one fillér. Counted in hundredths they have sixteen digits
    // and lie above 2^53, where a double no longer holds each whole number, so a range set to one
    // of them must bring back that item and not its neighbour.
    const Fits fitting[] = {
        {"99999999999999,99", "99999999999999,99", "99999999999999.99 AND 99999999999999.99",
         {"SZ-1|311|911|99999999999999.99|"}},
        {"99999999999999,98", "99999999999999,98", "99999999999999.98 AND 99999999999999.98",
         {"SZ-1|311|911|99999999999999.98|"}},
        // an item's field holds 13 integer digits with a minus sign; the bound may go lower
        {"-99999999999999,99", "-9999999999999,99", "-99999999999999.99 AND -9999999999999.99",
         {"SZ-2|311|384||-9999999999999.99"}},
    };
    for (const Fits& f : fitting) {
        SCOPED_TRACE(f.min);
        type(window->ceErtekhatarMin, QString::fromLatin1(f.min));
        type(window->ceErtekhatarMax, QString::fromLatin1(f.max));
        // The field keeps the text exactly as typed until it is left; the grouping blanks appear
        // on the focus-out event further down.
        EXPECT_EQ(window->ceErtekhatarMin->text(), QString::fromLatin1(f.min));
        EXPECT_TRUE(window->ceErtekhatarMin->toolTip().isEmpty());
        window->btnValogatasClick();
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join("\n").toStdString();
        dialogs.clear();
        EXPECT_TRUE(LastLocalSql.endsWith(QStringLiteral(" WHERE (OSSZEG BETWEEN %1) ORDER BY GE_DATUM, BIZONYSZAM")
                                              .arg(QString::fromLatin1(f.between))))
            << LastLocalSql.toStdString();
        EXPECT_EQ(cardLines(), f.lines);
    }
    // The focus-out event is sent straight to the field, so the test does not depend on the window
    // being active or on another widget taking the focus.
    auto leave = [](QWidget* edit) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    };
    // Left, a fitting amount is shown grouped, as the field writes amounts.
    leave(window->ceErtekhatarMin);
    EXPECT_EQ(window->ceErtekhatarMin->text(), QString::fromUtf8("-99 999 999 999 999,99"));

    // The state left by the last fitting query. Each refusal below has to leave all three as they
    // are, which shows the amounts are checked before the query text is replaced and before the
    // card is emptied.
    const QString sql = LastLocalSql;
    const QStringList lines = cardLines();
    const QString totalCount = window->lblTotalSQL->text();
    struct Refused
    {
        const char* name;
        LedgerAmountEdit* edit;
        const char* text;
        // The word the error text uses for the bound at fault. It takes the place of %1 in the
        // expected message, so a box that blames the wrong field fails.
        const char* bound;
    };
    const Refused refused[] = {
        {"a third decimal after the widest amount", window->ceErtekhatarMax, "99999999999999,999", "maximuma"},
        {"a fifteenth integer digit", window->ceErtekhatarMax, "999999999999999,99", "maximuma"},
        {"the negative bound one digit wider", window->ceErtekhatarMin, "-999999999999999,99", "minimuma"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        // Both fields get a fitting amount first, then one of them is overwritten. Without this
        // the refused text of the case before would still stand in the other field and could be
        // the one the box names.
        type(window->ceErtekhatarMin, QStringLiteral("-5"));
        type(window->ceErtekhatarMax, QStringLiteral("5"));
        type(r.edit, QString::fromLatin1(r.text));
        // Kept as typed, marked, and the reason at hand.
        EXPECT_EQ(r.edit->text(), QString::fromLatin1(r.text));
        EXPECT_FALSE(r.edit->fits());
        EXPECT_FALSE(r.edit->styleSheet().isEmpty());
        EXPECT_TRUE(r.edit->toolTip().contains(QString::fromUtf8("legfeljebb 14 egész és 2 tizedes")));
        // Leaving the field does not change it either.
        leave(r.edit);
        EXPECT_EQ(r.edit->text(), QString::fromLatin1(r.text));

        // Exactly one box is expected, and it is an ASSERT because the checks after it read the
        // last box shown.
        window->btnValogatasClick();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
        // The amounts keep together where the box wraps the text.
        EXPECT_EQ(dialogs.last().text,
                  QString::fromUtf8("Az értékhatár %1 (%2) nem adható meg, a válogatás nem indítható.\n\n"
                                    "Egy tétel összege legfeljebb 14 egész és 2 tizedes jegyű lehet "
                                    "(-99\u00A0999\u00A0999\u00A0999\u00A0999,99 és "
                                    "99\u00A0999\u00A0999\u00A0999\u00A0999,99 között).")
                      .arg(QString::fromLatin1(r.bound), QString::fromLatin1(r.text)));
        dialogs.clear();
        EXPECT_EQ(LastLocalSql, sql);
        EXPECT_EQ(cardLines(), lines);
        EXPECT_EQ(window->lblTotalSQL->text(), totalCount);
        EXPECT_EQ(r.edit->text(), QString::fromLatin1(r.text));
    }

    // "=" takes the minimum across as it stands, refused the same when it does not fit.
    type(window->ceErtekhatarMin, QStringLiteral("999999999999999"));
    // The text has to be copied, not the amount: a text that does not fit has no amount but 0, and
    // copying that would turn a refused bound into a valid one without a word.
    window->JvgExtSpeedButton2->click();
    EXPECT_EQ(window->ceErtekhatarMax->text(), QStringLiteral("999999999999999"));
    EXPECT_FALSE(window->ceErtekhatarMax->fits());
}

// A decimal point typed into the value range, from the main keys or the numeric pad, is
// the decimal comma: shown as one and queried as the amount meant, never ten times it. A
// second separator stays on screen, marked, and stops the query with the reason, as a digit
// too many does.
TEST_F(LedgerCardWindow, TheValueRangeTakesAPointAsTheDecimalCommaAndRefusesASecondVisibly)
{
    import({"B1|1|K1|K2|1000.5|P1", "B1|2|K1|K2|10005|P1", "B2|1|K3|K1|1000.05|P1"});
    // As in the test before, the amount is left as the one criterion, so the query ends in the
    // OSSZEG clause and the order.
    window->chkFokonyviSzamlaszam->setChecked(false);
    window->chkBizonylatDatum->setChecked(false);
    window->chkErtekhatar->setChecked(true);
    // Emptying is kept apart from typing here, because a case may type in pieces: main keys, one
    // key of the numeric pad, main keys again.
    auto clear = [](LedgerAmountEdit* edit) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
    };
    // The pad's decimal key gives a point on most layouts and a comma on a Hungarian one.
    auto padKey = [](QChar c) {
        // The keypad modifier is what tells the pad's key from the one on the main keys. keyClicks
        // would put one modifier on its whole text, so the pad's key needs a click of its own. The
        // character is captured by copy, since the returned function runs long after this call has
        // ended.
        return [c](LedgerAmountEdit* edit) {
            QTest::keyClick(edit, c == u'.' ? Qt::Key_Period : Qt::Key_Comma, Qt::KeypadModifier);
        };
    };
    // Just the pointer is captured, so the text must outlive the returned function. The callers
    // pass string literals, which last as long as the program.
    auto keys = [](const char* text) {
        return [text](LedgerAmountEdit* edit) { QTest::keyClicks(edit, QString::fromLatin1(text)); };
    };
    using Typing = std::function<void(LedgerAmountEdit*)>;
    // The three imported amounts are chosen to catch a misread separator: 1000.5 with its point
    // lost would be 10005, and with a zero put in 1000.05. Each of these is the amount of another
    // item, so a wrong reading brings back a wrong line and not merely an empty card.
    const struct
    {
        const char* name;
        QList<Typing> typing;
        const char* shown;
        const char* between;
        QStringList lines;
    } fitting[] = {
        {"a point on the main keys", {keys("1000.5")}, "1000,5", "1000.5 AND 1000.5", {"SZ-1|311|911|1000.50|"}},
        {"the pad's point", {keys("1000"), padKey(u'.'), keys("5")}, "1000,5", "1000.5 AND 1000.5",
         {"SZ-1|311|911|1000.50|"}},
        {"the pad's comma", {keys("1000"), padKey(u','), keys("5")}, "1000,5", "1000.5 AND 1000.5",
         {"SZ-1|311|911|1000.50|"}},
        {"two decimals after a point", {keys("1000.05")}, "1000,05", "1000.05 AND 1000.05",
         {"SZ-2|311|384||1000.05"}},
        {"grouped, with a point", {keys("10 005.00")}, "10 005,00", "10005 AND 10005", {"SZ-1|311|911|10005.00|"}},
    };
    for (const auto& f : fitting) {
        SCOPED_TRACE(f.name);
        // Both fields get the same keys, so the range holds a single amount and the card can show
        // just the item meant.
        for (LedgerAmountEdit* edit : {window->ceErtekhatarMin, window->ceErtekhatarMax}) {
            clear(edit);
            for (const Typing& t : f.typing)
                t(edit);
            EXPECT_EQ(edit->text(), QString::fromLatin1(f.shown));
            EXPECT_TRUE(edit->fits());
            EXPECT_TRUE(edit->toolTip().isEmpty());
            EXPECT_TRUE(edit->styleSheet().isEmpty());
        }
        window->btnValogatasClick();
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join("\n").toStdString();
        dialogs.clear();
        EXPECT_TRUE(LastLocalSql.endsWith(QStringLiteral(" WHERE (OSSZEG BETWEEN %1) ORDER BY GE_DATUM, BIZONYSZAM")
                                              .arg(QString::fromLatin1(f.between))))
            << LastLocalSql.toStdString();
        EXPECT_EQ(cardLines(), f.lines);
    }

    const QString sql = LastLocalSql;
    const QStringList lines = cardLines();
    const struct
    {
        const char* name;
        QList<Typing> typing;
        // A separator too many is turned into a comma like the first one and kept: "1.000.000"
        // stands as "1,000,000". The message quotes this text, not the keys pressed.
        const char* shown;
    } refused[] = {
        {"a point after the comma", {keys("1000,5.")}, "1000,5,"},
        {"a comma after the point", {keys("1000.5,")}, "1000,5,"},
        {"the pad's point after the comma", {keys("1000,5"), padKey(u'.')}, "1000,5,"},
        {"points grouping thousands", {keys("1.000.000")}, "1,000,000"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        LedgerAmountEdit* edit = window->ceErtekhatarMax;
        clear(window->ceErtekhatarMin);
        // The minimum gets a fitting 0, which leaves the maximum as the one field the query can be
        // refused for.
        QTest::keyClicks(window->ceErtekhatarMin, QStringLiteral("0"));
        clear(edit);
        for (const Typing& t : r.typing)
            t(edit);
        // Kept as typed, marked, and the reason at hand, as for a fifteenth digit.
        EXPECT_EQ(edit->text(), QString::fromLatin1(r.shown));
        // The state is checked as well as the marking, because a digit too many marks the field in
        // the same way but has another reason and another message.
        EXPECT_EQ(edit->state(), LedgerAmountEdit::State::SecondSeparator);
        EXPECT_FALSE(edit->styleSheet().isEmpty());
        EXPECT_EQ(edit->toolTip(), edit->refusalText());
        EXPECT_TRUE(edit->toolTip().contains(QString::fromUtf8("csak egy tizedesjel"))) << edit->toolTip().toStdString();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        EXPECT_EQ(edit->text(), QString::fromLatin1(r.shown));

        window->btnValogatasClick();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
        EXPECT_EQ(dialogs.last().text,
                  QString::fromUtf8("Az értékhatár maximuma (%1) nem adható meg, a válogatás nem indítható.\n\n"
                                    "Az összegben csak egy tizedesjel lehet (a pont is tizedesvesszőnek számít).")
                      .arg(QString::fromLatin1(r.shown)));
        dialogs.clear();
        EXPECT_EQ(LastLocalSql, sql);
        EXPECT_EQ(cardLines(), lines);
    }
}

TEST_F(LedgerCardWindow, RefusalsBeforeTheQueryChangeNothing)
{
    import();
    window->btnValogatasClick();
    const QStringList before = cardLines();
    const QString sql = LastLocalSql;

    // Counter-account without the account.
    window->chkFokonyviSzamlaszam->setChecked(false);
    // The counter-account selects among the lines of the chosen account. Without the account there
    // is nothing for it to select from, so the window refuses the pair before it builds a query.
    window->chkFokonyviEllenszamlaszam->setChecked(true);
    window->btnValogatasClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
    EXPECT_EQ(dialogs.last().text, "Az főkönyviellenszámlák lekérdezése, csak a főkönyviszámlák "
                                   "lekérdezésével együtt lehetséges...");
    EXPECT_EQ(LastLocalSql, sql);
    EXPECT_EQ(cardLines(), before);
    dialogs.clear();

    // A ticked criterion whose list is empty: told, nothing runs, the buttons stay usable.
    window->btnAlapallapotClick();
    // The reset above put the account's tick back and took the counter-account's off. Without it
    // the previous refusal would answer again, and this one would not be reached.
    window->chkPartner->setChecked(true);
    // No current entry is how a list without entries looks to the query: the criterion is ticked
    // but has no value to put into a clause.
    window->cbPartner->setCurrentIndex(-1);
    window->btnValogatasClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("\"partner\"")) << dialogs.last().text.toStdString();
    // The recorded query text is still that of the first card, so the refusal came before a new
    // one was put together.
    EXPECT_EQ(LastLocalSql, sql);
    EXPECT_EQ(cardLines(), before);
    EXPECT_TRUE(window->btnValogatas->isEnabled());
    EXPECT_TRUE(window->btn1->isEnabled());
    EXPECT_FALSE(window->pnlLevalogatas->isVisibleTo(window));
}

// A Cancel to the large-import question and the two refusals leave the last card on show as
// it was: its count, its totals, its lines in the grid and the page in front.
TEST_F(LedgerCardWindow, CancelAndTheRefusalsKeepTheLastCardWithItsCount)
{
    import();
    struct Case
    {
        const char* name;
        std::function<void(TfrmXML*)> set;
        QMessageBox::StandardButton answer;   // to the question; NoButton: an error box
    };
    const Case cases[] = {
        {"Cancel to the large-import question",
         [](TfrmXML* w) { w->ImportedItemCount = 30000; },
         QMessageBox::Cancel},
        {"counter-account without the account",
         [](TfrmXML* w) {
             w->chkFokonyviSzamlaszam->setChecked(false);
             w->chkFokonyviEllenszamlaszam->setChecked(true);
         },
         QMessageBox::NoButton},
        {"a ticked criterion with an empty list",
         [](TfrmXML* w) {
             w->chkPartner->setChecked(true);
             w->cbPartner->setCurrentIndex(-1);
         },
         QMessageBox::NoButton},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        window->btnAlapallapotClick();
        // The first case raises the count to 30000. It is put back here, or the query that
        // prepares the next case would bring up the large-import question.
        window->ImportedItemCount = 6;
        window->btnValogatasClick();
        ASSERT_EQ(dialogs.shown().size(), 0) << dialogs.messages().join("\n").toStdString();
        const QStringList shownTotals = totals();
        ASSERT_FALSE(shownTotals.first().isEmpty());
        const QStringList lines = cardLines();
        const QString sql = LastLocalSql;
        ASSERT_NE(window->dbgrid4->gridModel(), nullptr);
        const int gridRows = window->dbgrid4->gridModel()->rowCount();
        // -1 stands for a grid without a model. The same value is used after the refusal, so a
        // grid that had no model must still have none.
        const int queryRows = window->dbgrdQuery->model() ? window->dbgrdQuery->model()->rowCount() : -1;
        const int page = window->pgcAdatok->currentIndex();

        k.set(window);
        // The answer is set before the click, because the box comes up and has to be answered
        // while the click's handler is still running.
        if (k.answer != QMessageBox::NoButton)
            dialogs.answerButton(k.answer);
        window->btnValogatasClick();
        ASSERT_EQ(dialogs.shown().size(), 1);
        dialogs.clear();
        EXPECT_EQ(totals(), shownTotals);
        EXPECT_EQ(cardLines(), lines);
        EXPECT_EQ(LastLocalSql, sql);
        ASSERT_NE(window->dbgrid4->gridModel(), nullptr);
        EXPECT_EQ(window->dbgrid4->gridModel()->rowCount(), gridRows);
        EXPECT_EQ(window->dbgrdQuery->model() ? window->dbgrdQuery->model()->rowCount() : -1, queryRows);
        EXPECT_EQ(window->pgcAdatok->currentIndex(), page);
    }
}

TEST_F(LedgerCardWindow, TheLargeImportQuestionFrom30000Items)
{
    import();
    // 29999 is the last count that passes without the question, 30000 the first that asks. The
    // count is a plain field of the window, so six real items are enough to test the limit.
    window->ImportedItemCount = 29999;
    window->btnValogatasClick();
    EXPECT_EQ(dialogs.shown().size(), 0);
    const QString sql = LastLocalSql;

    window->ImportedItemCount = 30000;
    // Asks for the debit side alone, so that the query about to be confirmed differs from the one
    // already run. After Cancel the old text and five lines must stay; after OK the text changes
    // and the card has four lines, as SZ-2, a credit on 311, drops out.
    window->sbFokT->setChecked(true);
    dialogs.answerButton(QMessageBox::Cancel);
    window->btnValogatasClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    const Dialogs::Shown q = dialogs.last();
    EXPECT_EQ(q.title, "Figyelem");
    EXPECT_EQ(q.icon, Dialogs::Icon::Warning);
    EXPECT_EQ(q.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(q.text, "Figyelem! \r\n\r\nEz a művelet, a tételszámtól és a számítógép kapacitásától "
                      "függően, néhány perc is lehet!");
    EXPECT_EQ(LastLocalSql, sql);   // Cancel: nothing ran
    EXPECT_EQ(cardLines().size(), 5);

    dialogs.answerButton(QMessageBox::Ok);
    window->btnValogatasClick();
    EXPECT_NE(LastLocalSql, sql);
    EXPECT_EQ(cardLines().size(), 4);
}

TEST_F(LedgerCardWindow, AnEngineErrorInTheMiddleIsToldAndTheWindowIsRestored)
{
    import();
    // The second result table is gone: the query runs, the copying fails half way.
    dm->tblFokartonD->close();
    // The table was closed first, since some platforms do not let an open file be removed. The
    // query itself does not need this file, so the failure comes after the result was found, while
    // it is being copied.
    ASSERT_TRUE(QFile::remove(program.file(QStringLiteral("Data\\fokartd.dbf"))));
    window->btnValogatasClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.startsWith("A válogatás nem sikerült.")) << dialogs.last().text.toStdString();
    for (QWidget* b : {static_cast<QWidget*>(window->btnValogatas), static_cast<QWidget*>(window->btnAlapallapot),
                       static_cast<QWidget*>(window->btn1)})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // The spreadsheet button is the exception among the buttons: the card is closed, so there is
    // nothing to hand over, while the others have to work again for a new try.
    EXPECT_FALSE(window->btnExcel->isEnabled());
    EXPECT_FALSE(window->pnlLevalogatas->isVisibleTo(window));
    // The query's result and both copied tables are closed, and the totals read as they do before
    // any card. No sum or count of the half-finished run stays on show.
    EXPECT_FALSE(dm->tblQuery->active());
    EXPECT_FALSE(dm->tblFokarton2->active());
    EXPECT_FALSE(dm->tblFokartonD2->active());
    EXPECT_EQ(totals(), (QStringList{"", "0 ft", "0 ft", "0 ft"}));
    // The first table was emptied, not left half filled.
    DbfTable rows;
    // A table object of its own opens the file, so the count is what stands on disk and not
    // something the window's closed table still remembers.
    rows.setTableName(program.file(QStringLiteral("Data\\fokart2.dbf")));
    rows.open();
    EXPECT_EQ(rows.recordCount(), 0);
    rows.close();
    // The grids follow their tables again and the window goes on.
    EXPECT_NE(window->dbgrid4->gridModel(), nullptr);
    window->btn1->click();
}

// ---------------------------------------------------------------- date templates

TEST_F(LedgerCardWindow, TheMenuHoldsTheTemplatesInOrder)
{
    QStringList items;
    // Separators have no text of their own. Writing each as "-" puts the grouping of the menu
    // under test together with the order.
    for (QAction* a : window->pmDatumSablonok->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"január", "február", "március", "április", "május", "június",
                                  "július", "augusztus", "szeptember", "október", "november",
                                  "december", "-", "1. negyedév", "2. negyedév", "3. negyedév",
                                  "4. negyedév", "-", "1. félév", "2. félév", "-", "egész év", "-",
                                  "1-9 hónap", "-", "mai nap"}));
}

TEST_F(LedgerCardWindow, EachTemplateOnEachRangeUsesTheSubjectYear)
{
    import();
    // The voucher range of this ledger is 2026.01.10.-2026.03.20.; widen it as a whole-year
    // ledger would have it.
    window->deBizonylatDatumTol->setDateRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
    window->deBizonylatDatumIg->setDateRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
    // An audit done in a later year still gets the ledger's year.
    Formats::setNowForTesting(QDateTime(QDate(2027, 5, 6), QTime(9, 0)));
    struct Template
    {
        const char* action;
        QDate from, to;
    };
    const Template templates[] = {
        {"janur1", {2026, 1, 1}, {2026, 1, 31}},     {"februr1", {2026, 2, 1}, {2026, 2, 28}},
        {"mrcius1", {2026, 3, 1}, {2026, 3, 31}},    {"prilis1", {2026, 4, 1}, {2026, 4, 30}},
        {"mjus1", {2026, 5, 1}, {2026, 5, 31}},      {"jnius1", {2026, 6, 1}, {2026, 6, 30}},
        {"jlius1", {2026, 7, 1}, {2026, 7, 31}},     {"augusztus1", {2026, 8, 1}, {2026, 8, 31}},
        {"szeptember1", {2026, 9, 1}, {2026, 9, 30}}, {"oktber1", {2026, 10, 1}, {2026, 10, 31}},
        {"november1", {2026, 11, 1}, {2026, 11, 30}}, {"december1", {2026, 12, 1}, {2026, 12, 31}},
        {"N1negyedv1", {2026, 1, 1}, {2026, 3, 31}}, {"N2negyedv1", {2026, 4, 1}, {2026, 6, 30}},
        {"N3negyedv1", {2026, 7, 1}, {2026, 9, 30}}, {"N4negyedv1", {2026, 10, 1}, {2026, 12, 31}},
        {"N1flv1", {2026, 1, 1}, {2026, 6, 30}},     {"N2flv1", {2026, 7, 1}, {2026, 12, 31}},
        {"egszv1", {2026, 1, 1}, {2026, 12, 31}},    {"N19hnap1", {2026, 1, 1}, {2026, 9, 30}},
    };
    const std::tuple<QToolButton*, QDateEdit*, QDateEdit*> ranges[] = {
        {window->deTeljesitesiDatum_Menu, window->deTeljesitesiDatumTol, window->deTeljesitesiDatumIg},
        {window->deFizetesiHatarido_Menu, window->deFizetesiHataridoTol, window->deFizetesiHataridoIg},
        {window->deBizonylatDatum_Menu, window->deBizonylatDatumTol, window->deBizonylatDatumIg}};
    // A range's button is enabled just while its tick is on, so the three ticks come before the
    // clicks in the loop.
    for (QCheckBox* c : {window->chkTeljesitesiDatum, window->chkFizetesiHatarido, window->chkBizonylatDatum})
        c->setChecked(true);
    for (const auto& [button, from, to] : ranges) {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        // The left click records the range the menu will work on: the button's object name goes
        // into ActiveDateRange, and the items act on that. The menu is then hidden, and the items
        // are triggered directly.
        button->click();
        window->pmDatumSablonok->hide();
        EXPECT_EQ(ActiveDateRange, button->objectName());
        for (const Template& t : templates) {
            QAction* item = templateItem(t.action);
            ASSERT_NE(item, nullptr) << t.action;
            item->trigger();
            EXPECT_EQ(from->date(), t.from) << button->objectName().toStdString() << " " << t.action;
            EXPECT_EQ(to->date(), t.to) << button->objectName().toStdString() << " " << t.action;
        }
        // "mai nap" takes the clock's day and not the ledger's year. The clock is therefore moved
        // into 2026, because the voucher range accepts nothing outside that year, and set back to
        // 2027 so that the next range is tried with the later year again.
        Formats::setNowForTesting(QDateTime(QDate(2026, 7, 9), QTime(9, 0)));
        templateItem("mainap1")->trigger();
        EXPECT_EQ(from->date(), QDate(2026, 7, 9));
        EXPECT_EQ(to->date(), QDate(2026, 7, 9));
        Formats::setNowForTesting(QDateTime(QDate(2027, 5, 6), QTime(9, 0)));
    }
    EXPECT_EQ(dialogs.shown().size(), 0) << dialogs.messages().join("\n").toStdString();
    // The month's last day follows leap years.
    EXPECT_EQ(LastDayOfMonth(QDate(2028, 2, 10)), QDate(2028, 2, 29));
    // 2100 can be divided by 100 but not by 400, so it is no leap year although it can be divided
    // by four; 2028 is one.
    EXPECT_EQ(LastDayOfMonth(QDate(2100, 2, 1)), QDate(2100, 2, 28));
    EXPECT_EQ(LastDayOfMonth(QDate(2026, 12, 5)), QDate(2026, 12, 31));
}

TEST_F(LedgerCardWindow, ADateOutsideTheVoucherBoundsIsRefusedWithTheMessage)
{
    import();   // voucher dates 2026.01.10. - 2026.03.20.
    // The bounds in the message are the first and last voucher dates of the imported ledger, not
    // the ends of the year.
    const QString message = "A bizonylat dátum 2026.01.10. - 2026.03.20. intervallumban kaphat értéket";
    window->deBizonylatDatum_Menu->click();
    window->pmDatumSablonok->hide();

    // The from-date refused: nothing changes.
    templateItem("N2negyedv1")->trigger();
    // The second quarter begins on 1 April, after the last voucher of 20 March. The template stops
    // at the from-date, so there is one box and not one for each date.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.last().text, message);
    EXPECT_EQ(window->deBizonylatDatumTol->date(), QDate(2026, 1, 10));
    EXPECT_EQ(window->deBizonylatDatumIg->date(), QDate(2026, 3, 20));
    dialogs.clear();

    // The to-date refused: the from-date keeps the template's start.
    window->deBizonylatDatumIg->setDate(QDate(2026, 2, 20));
    // February lies inside the bounds and sets 1 and 28 February. March then passes with its first
    // day but fails with 31 March, so the to-date stays at 28 February. The dates are checked and
    // set one after the other, and the range can end up with its start after its end.
    templateItem("februr1")->trigger();
    EXPECT_EQ(dialogs.shown().size(), 0);
    templateItem("mrcius1")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().text, message);
    EXPECT_EQ(window->deBizonylatDatumTol->date(), QDate(2026, 3, 1));
    EXPECT_EQ(window->deBizonylatDatumIg->date(), QDate(2026, 2, 28));
    dialogs.clear();

    // "mai nap" outside the range.
    Formats::setNowForTesting(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    // 1 June is refused as the from-date, so the to-date is not tried: one box, and the start left
    // by the March template stays.
    templateItem("mainap1")->trigger();
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(window->deBizonylatDatumTol->date(), QDate(2026, 3, 1));
}

TEST_F(LedgerCardWindow, TheEButtonsFollowTheirTicksAndARightClickKeepsTheRange)
{
    import();
    const std::pair<QCheckBox*, QToolButton*> pairs[] = {
        {window->chkTeljesitesiDatum, window->deTeljesitesiDatum_Menu},
        {window->chkFizetesiHatarido, window->deFizetesiHatarido_Menu},
        {window->chkBizonylatDatum, window->deBizonylatDatum_Menu}};
    for (const auto& [tick, button] : pairs) {
        // Tried on, off and on again; each tick ends on, so that the buttons used below are
        // enabled.
        tick->setChecked(true);
        EXPECT_TRUE(button->isEnabled());
        tick->setChecked(false);
        EXPECT_FALSE(button->isEnabled());
        tick->setChecked(true);
    }
    // The fulfilment and deadline ranges begin on the same date after the import, so this one
    // value can be compared with both.
    const QDate from = window->deTeljesitesiDatumTol->date();
    // Before any left click a right click's menu acts on no range.
    emit window->deTeljesitesiDatum_Menu->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(window->pmDatumSablonok->isVisible());
    window->pmDatumSablonok->hide();
    // The menu opens for a right click too, but ActiveDateRange is still empty, so the item finds
    // no range to change. The click on the button under the pointer does not count as a choice.
    templateItem("mjus1")->trigger();
    EXPECT_TRUE(ActiveDateRange.isEmpty());
    EXPECT_EQ(window->deTeljesitesiDatumTol->date(), from);
    EXPECT_EQ(window->deFizetesiHataridoTol->date(), from);

    // A right click on another "e" keeps the range clicked last with the left button,
    // even after its tick was taken off.
    window->deFizetesiHatarido_Menu->click();
    window->pmDatumSablonok->hide();
    // The tick goes off after the range was chosen. The template below still writes to this range,
    // so the stored name decides, not the tick or the button that opened the menu.
    window->chkFizetesiHatarido->setChecked(false);
    emit window->deTeljesitesiDatum_Menu->customContextMenuRequested(QPoint(2, 2));
    window->pmDatumSablonok->hide();
    templateItem("mjus1")->trigger();
    EXPECT_EQ(ActiveDateRange, "deFizetesiHatarido_Menu");
    EXPECT_EQ(window->deFizetesiHataridoTol->date(), QDate(2026, 5, 1));
    EXPECT_EQ(window->deTeljesitesiDatumTol->date(), from);
}

// ---------------------------------------------------------------- journal page

TEST_F(LedgerCardWindow, JournalQueryTotalsDateCheckAndExcelRule)
{
    import();
    // The list has one row for each journal of the ledger, in the order N1, N2, so row 1 below is
    // N2. The rows are ticked separately, and with none ticked the query is not limited to a
    // journal.
    ASSERT_EQ(window->lbNaploN->count(), 2);
    for (int i = 0; i < window->lbNaploN->count(); ++i) {
        EXPECT_TRUE(window->lbNaploN->item(i)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(window->lbNaploN->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_TRUE(window->chkDatumN->isChecked());
    EXPECT_EQ(window->dtpBizTolN->date(), QDate(2026, 1, 10));
    EXPECT_EQ(window->dtpBizIgN->date(), QDate(2026, 3, 20));

    // The last date before the first: told, nothing runs.
    window->dtpBizIgN->setDate(QDate(2026, 1, 9));
    window->btnValogatasN->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(dialogs.last().text, "A dátumok hibásan vannak beállítva...");
    // Neither the import nor the refused click recorded a query, so the text is still empty.
    EXPECT_TRUE(LastLocalSql.isEmpty());
    dialogs.clear();

    // Journal N2 within the range: each item once from each side, equal totals.
    window->dtpBizIgN->setDate(QDate(2026, 3, 20));
    window->lbNaploN->item(1)->setCheckState(Qt::Checked);
    window->btnValogatasN->click();
    EXPECT_EQ(dialogs.shown().size(), 0) << dialogs.messages().join("\n").toStdString();
    EXPECT_TRUE(LastLocalSql.endsWith("WHERE (NAPLO_AZ = 'N2        ' ) AND (GE_DATUM BETWEEN "
                                      "\"2026-01-10\" AND \"2026-03-20\")"))
        << LastLocalSql.toStdString();
    // The journal shows the account keys of the items.
    EXPECT_EQ(cardLines(), (QStringList{"SZ-2|K3|K1|250.00|", "SZ-2|K1|K3||250.00", "SZ-0|K1|K1|77.00|",
                                        "SZ-0|K1|K1||77.00", "SZ-0|K1|K2|0.10|", "SZ-0|K2|K1||0.10"}));
    // This page has no account criterion, so each of the three items is shown from both its sides
    // and counts once as debit and once as credit: 250.00 + 77.00 + 0.10 = 327.10 in both columns.
    // The balance of a journal result is therefore 0.
    EXPECT_EQ((QStringList{window->lblSumT2N->text(), window->lblSumK2N->text(), window->lblSumEN->text()}),
              (QStringList{"327,1 ft", "327,1 ft", "0 ft"}));
    EXPECT_EQ(window->pgcAdatokN->currentIndex(), 4);
    EXPECT_FALSE(window->pgcAdatokN->isTabVisible(2));
    EXPECT_FALSE(window->pgcAdatokN->isTabVisible(3));
    EXPECT_EQ(window->pgcAdatok->currentIndex(), 4);
    dm->tblFokartonD2->first();
    // The journal's copying leaves the fulfilment date empty, while the account card fills the
    // same field from the item.
    EXPECT_TRUE(dm->tblFokartonD2->fieldByName("TELJ_DATUM").asString().isEmpty());
    // The result was given back after copying; the journal page's "szűrt adatok" shows it again.
    EXPECT_FALSE(dm->tblQuery->active());
    window->pgcAdatokN->setCurrentIndex(1);
    ASSERT_TRUE(dm->tblQuery->active());
    // Three is the number of items the query found; the card made from them has six lines, one for
    // each side.
    EXPECT_EQ(dm->tblQuery->recordCount(), 3);
    window->pgcAdatokN->setCurrentIndex(4);
    EXPECT_FALSE(dm->tblQuery->active());
    window->pgcAdatokN->setCurrentIndex(1);
    ASSERT_TRUE(dm->tblQuery->active());
    EXPECT_EQ(dm->tblQuery->recordCount(), 3);
    window->pgcAdatokN->setCurrentIndex(4);

    // No journal, no dates: every item.
    window->lbNaploN->item(1)->setCheckState(Qt::Unchecked);
    window->chkDatumN->setChecked(false);
    window->btnValogatasNClick();
    // Six items with two lines each. The debit total is the sum of the whole import: 1000.50 + 250
    // + 400 + 300.25 + 77 + 0.10 = 2027.85.
    EXPECT_EQ(dm->tblFokartonD2->recordCount(), 12);
    EXPECT_EQ(window->lblSumT2N->text(), "2 027,85 ft");

    // Excel: on when a spreadsheet program is there and the result tab is in front.
    {
        // The object sets whether a spreadsheet program can be found, and does so for the length
        // of its block; the braces end this one before the next is made.
        const SheetDesktop without(false);
        window->btnValogatasNClick();
        EXPECT_FALSE(window->btnExcelN->isEnabled());
    }
    {
        const SheetDesktop with(true);
        // The query runs again, because the button's state is worked out at the end of a run and
        // on a change of page.
        window->btnValogatasNClick();
        EXPECT_TRUE(window->btnExcelN->isEnabled());
        window->pgcAdatokN->setCurrentIndex(1);
        EXPECT_FALSE(window->btnExcelN->isEnabled());
        window->pgcAdatokN->setCurrentIndex(4);
        EXPECT_TRUE(window->btnExcelN->isEnabled());
        // An empty result leaves it off.
        window->chkDatumN->setChecked(true);
        window->dtpBizTolN->setDate(QDate(2026, 3, 21));
        // Both dates are the day after the last voucher. Equal dates pass the date check, so the
        // query really runs and finds nothing, unlike the refusal at the start of this test.
        window->dtpBizIgN->setDate(QDate(2026, 3, 21));
        window->btnValogatasNClick();
        EXPECT_EQ(dm->tblFokartonD2->recordCount(), 0);
        EXPECT_FALSE(window->btnExcelN->isEnabled());
    }
    // A change of main page closes the card and turns both Excel buttons off.
    window->pgc1Change();
    // Both pages show the same card table, so closing it leaves neither with anything to hand
    // over, and both page rows go back to their first page.
    EXPECT_FALSE(dm->tblFokartonD2->active());
    EXPECT_FALSE(window->btnExcelN->isEnabled());
    EXPECT_FALSE(window->btnExcel->isEnabled());
    EXPECT_EQ(window->pgcAdatokN->currentIndex(), 0);
    EXPECT_EQ(window->pgcAdatok->currentIndex(), 0);
}

// ---------------------------------------------------------------- loupes and the reset

TEST_F(LedgerCardWindow, EveryPagesLoupeShowsTheLastQuery)
{
    import();
    window->btnValogatasClick();
    for (QLabel* picture : {window->img1, window->imgKiv, window->imgN}) {
        ASSERT_NE(picture, nullptr);
        // Ctrl alone is not enough: the call reports the click as not handled and shows no box. If
        // it did show one, the count of exactly one after the next call would fail.
        EXPECT_FALSE(window->img1MouseDown(Qt::ControlModifier, picture));
        EXPECT_TRUE(window->img1MouseDown(Qt::ControlModifier | Qt::AltModifier, picture));
        ASSERT_EQ(dialogs.shown().size(), 1) << picture->objectName().toStdString();
        EXPECT_EQ(dialogs.last().title, "Local SQL");
        EXPECT_EQ(dialogs.last().text, LastLocalSql);
        dialogs.clear();
    }
}

TEST_F(LedgerCardWindow, ResetImportedLeavesTheWindowAsBeforeAnyImport)
{
    import();
    // A query is run first, so the reset has open tables, filled lists and shown totals to clear,
    // not just a fresh import.
    window->btnValogatasClick();
    window->ResetImported();
    EXPECT_EQ(window->ImportedItemCount, 0);
    EXPECT_TRUE(window->ImportedCompanyName.isEmpty());
    EXPECT_EQ(window->ImportedYear, 0);
    EXPECT_TRUE(window->Accounts.isEmpty());
    EXPECT_FALSE(window->VoucherDateFirst.isValid());
    for (QComboBox* c : {window->cbFokonyviSzamlaszam, window->cbFokonyviEllenszamlaszam, window->cbNaplo,
                         window->cbPartner, window->cbBizonylatszam})
        EXPECT_EQ(c->count(), 0) << c->objectName().toStdString();
    for (QListWidget* l : {window->lbKivIdoszakok, window->lbKivNaplo, window->lbKivFokonyviszamok,
                           window->lbNaploN})
        EXPECT_EQ(l->count(), 0) << l->objectName().toStdString();
    // The list's type is written out because the tables are of different classes with Dataset as
    // their common base, and a bare braced list would not settle on one type.
    for (Dataset* t : std::initializer_list<Dataset*>{dm->tblQuery, dm->tblFokarton, dm->tblFokarton2,
                                                      dm->tblFokartonD, dm->tblFokartonD2})
        EXPECT_FALSE(t->active());
    EXPECT_FALSE(window->gbKeresesiFeltetelek->isEnabled());
    EXPECT_FALSE(window->btnValogatas->isEnabled());
    EXPECT_FALSE(window->btnValogatasN->isEnabled());
    EXPECT_FALSE(window->btnKivValogatas->isEnabled());
    EXPECT_TRUE(window->xmlFileOpen->text().isEmpty());
    EXPECT_EQ(window->lblSumT2->text(), "0 ft");
    // The date limits of the ledger have to go as well. Left in place, the bounds of 2026.01.10.
    // and 2026.03.20. would hold back the dates of whatever is imported next.
    EXPECT_EQ(window->deBizonylatDatumTol->minimumDate(), QDate(1900, 1, 1));
    // A later import fills it again.
    import();
    EXPECT_EQ(window->ImportedItemCount, 6);
}
