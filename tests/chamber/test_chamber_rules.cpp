// The chamber report's row rules: completeness, rounding, the save prompts, the defaults,
// the engagement-type rule and the enabling of the report window's controls.
#include "ChamberFixture.h"

#include "core/TaxNumber.h"

namespace {

// Lets the completeness rules be tested without a table. A key missing from the map gives an empty
// string, which the rules see as a field not filled in. A field added to XmlStatRow has to be
// copied here too, or it keeps its default whatever the test sets.
XmlStatRow rowOf(const QMap<QString, QString>& m)
{
    XmlStatRow r;
    r.J_KIADAS = m.value("J_KIADAS");
    r.TARSAZON = m.value("TARSAZON");
    r.MEGNEVEZ = m.value("MEGNEVEZ");
    r.ADOSZAM = m.value("ADOSZAM");
    r.TEVTIPUS = m.value("TEVTIPUS");
    r.UGYTIPUS = m.value("UGYTIPUS");
    r.UGYKOZER = m.value("UGYKOZER");
    r.UGYMNB = m.value("UGYMNB");
    r.UGYERTEK = m.value("UGYERTEK");
    r.J_KIIDO = m.value("J_KIIDO");
    r.BFORDNAP = m.value("BFORDNAP");
    r.BTIPUS = m.value("BTIPUS");
    r.MERLEG_O = m.value("MERLEG_O");
    r.ARBEV_O = m.value("ARBEV_O");
    r.MEGBDIJA = m.value("MEGBDIJA");
    r.RAFORA = m.value("RAFORA");
    r.V_FAJTA = m.value("V_FAJTA");
    return r;
}

// What the rules set on the window, recorded.
struct FakeControls : XMLStatControls
{
    // The two focus flags are answers the rules may ask for; they stay false throughout these
    // tests.
    bool gridFocused = false;
    bool editFocused = false;
    // Set by a test to play a tax number left half typed in the window.
    bool incompleteTax = false;
    int taxFocus = 0;
    int gridFocus = 0;
    int refusals = 0;
    // Empty until a rule sets the control, so a test can tell "switched off" from "never touched".
    std::optional<bool> import, revenue, balance, firm;
    void focusTaxNumber() override { ++taxFocus; }
    void focusReportGrid() override { ++gridFocus; }
    bool dataEditFocused() const override { return editFocused; }
    bool dataGridFocused() const override { return gridFocused; }
    void setImportEnabled(bool on) override { import = on; }
    void setRevenueEnabled(bool on) override { revenue = on; }
    void setBalanceEnabled(bool on) override { balance = on; }
    void setFirmIdEnabled(bool on) override { firm = on; }
    bool refuseIncompleteTaxNumber() override
    {
        // Adds 1 only when the save is really refused, so refusals does not count mere questions.
        refusals += incompleteTax;
        return incompleteTax;
    }
};

// Connects the data module's rules to the recording controls. The base constructor has already
// created dm when this one runs.
struct ReportRows : ChamberData
{
    FakeControls controls;
    ReportRows() { dm->XMLStatWindow = &controls; }
    // The controls are destroyed before the base destructor closes the tables. Without this reset
    // dm would still point at them while CloseAll runs.
    ~ReportRows() override { dm->XMLStatWindow = nullptr; }

    // Starts a new row through the rules and fills it.
    void insertRow(const QMap<QString, QString>& values)
    {
        // Leaves the row in the Insert state, so the caller has to post or cancel it. The map
        // hands over its fields in key order: ARBEV_O comes before BTIPUS and MERLEG_O after it.
        // Setting BTIPUS can zero amounts, but type 1 from completeRow leaves both alone, so the
        // order does no harm there.
        DbfTable* t = dm->tblXMLStat16;
        t->insert();
        for (auto it = values.begin(); it != values.end(); ++it)
            t->fieldByName(it.key()).setAsString(it.value());
    }
    // Saves; false when a rule kept the row in editing.
    bool post()
    {
        // Only the abort raised by a rule counts as a refusal; any other exception escapes and
        // fails the test.
        try {
            dm->tblXMLStat16->post();
            return true;
        } catch (const DbfAbort&) {
            return false;
        }
    }
};

} // namespace

// Ties go to the even neighbour: 1.5 and 2.5 both give 2, 13.5 gives 14 and -1.5 gives -2.
// Anything past the half rounds up as usual, so 2.51 gives 3. A decimal comma and surrounding
// blanks are accepted.
TEST(ChamberRounding, HalfGoesToTheEvenNeighbourOnTheDecimalText)
{
    const struct
    {
        const char* text;
        // No value means the text is not a number, as with "abc" or "1.2.3", which must not be
        // mistaken for a rounded 0.
        std::optional<qint64> expect;
    } cases[] = {
        {"0.5", 0},   {"1.5", 2},    {"2.5", 2},     {"12.5", 12},   {"13.5", 14},
        {"2.50", 2},  {"0.49", 0},   {"2.51", 3},    {"7", 7},       {"-1.5", -2},
        {"0,5", 0},   {"  3.5 ", 4}, {"1234567890123.5", 1234567890124},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoundHalfEven(QString::fromUtf8(c.text)), c.expect);
    }
}

TEST(ChamberCompleteness, EveryRequiredFieldAndTheEngagementTypeTests)
{
    using Changes = QMap<QString, QString>;
    // Each case changes a few fields of a row that is otherwise complete, so the result hangs on
    // those fields alone. Amounts are judged after rounding: revenue 0.5 becomes 0 and fails, 1.5
    // becomes 2 and passes. Types 5, 6 and 10 excuse a zero revenue, 8 a zero balance, 9 and 12
    // both. The type is compared as text, so "05" gets no such exemption.
    const struct
    {
        const char* what;
        Changes changes;
        bool complete;
    } cases[] = {
        {"complete", {}, true},
        {"eleven digits", {{"ADOSZAM", "12345676241"}}, true},
        {"other separators", {{"ADOSZAM", "12345676 2/41"}}, true},
        {"check digit", {{"ADOSZAM", "12345675-2-41"}}, false},
        {"letter in a digit", {{"ADOSZAM", "1234567A-2-41"}}, false},
        {"tax number with blanks around", {{"ADOSZAM", " 12345676-2-41"}}, true},
        {"issuer 2 without firm id", {{"J_KIADAS", "2"}}, false},
        {"issuer 2 with firm id", {{"J_KIADAS", "2"}, {"TARSAZON", "001234"}}, true},
        {"issuer 1 without firm id", {{"J_KIADAS", "1"}, {"TARSAZON", ""}}, true},
        {"revenue 0.5 rounds to 0", {{"ARBEV_O", "0.5"}}, false},
        {"revenue 1.5", {{"ARBEV_O", "1.5"}}, true},
        {"revenue 0", {{"ARBEV_O", "0"}}, false},
        {"balance 0.5", {{"MERLEG_O", "0.5"}}, false},
        {"balance 1.5", {{"MERLEG_O", "1.5"}}, true},
        {"type 5 without revenue", {{"BTIPUS", "5"}, {"ARBEV_O", "0"}}, true},
        {"type 5 needs a balance", {{"BTIPUS", "5"}, {"MERLEG_O", "0"}}, false},
        {"type 6 without revenue", {{"BTIPUS", "6"}, {"ARBEV_O", "0"}}, true},
        {"type 10 without revenue", {{"BTIPUS", "10"}, {"ARBEV_O", "0"}}, true},
        {"type 8 without balance", {{"BTIPUS", "8"}, {"MERLEG_O", "0"}}, true},
        {"type 8 needs revenue", {{"BTIPUS", "8"}, {"ARBEV_O", "0"}}, false},
        {"type 9 without both", {{"BTIPUS", "9"}, {"ARBEV_O", "0"}, {"MERLEG_O", "0"}}, true},
        {"type 12 without both", {{"BTIPUS", "12"}, {"ARBEV_O", "0"}, {"MERLEG_O", "0"}}, true},
        {"type 05 is not 5", {{"BTIPUS", "05"}, {"ARBEV_O", "0"}}, false},
        {"revenue-free amount still given", {{"BTIPUS", "5"}, {"ARBEV_O", ""}}, false},
        {"fee 0 is a value", {{"MEGBDIJA", "0"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so no change leaks into the next one.
        Changes m = completeRow();
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            m[it.key()] = it.value();
        EXPECT_EQ(ReportRowComplete(rowOf(m)), c.complete);
    }
    // Each required field on its own; the fields the report does not carry are not asked.
    for (const char* field : {"J_KIADAS", "MEGNEVEZ", "ADOSZAM", "UGYTIPUS", "UGYKOZER", "UGYMNB",
                              "UGYERTEK", "BFORDNAP", "BTIPUS", "MERLEG_O", "ARBEV_O",
                              "MEGBDIJA", "RAFORA", "V_FAJTA"}) {
        SCOPED_TRACE(field);
        Changes m = completeRow();
        // Blanks alone count as not filled in.
        m[field] = "   ";
        EXPECT_FALSE(ReportRowComplete(rowOf(m)));
    }
    // These two fields are asked for only by the older years' rule, tested next.
    Changes m = completeRow();
    m["TEVTIPUS"] = "";
    m["J_KIIDO"] = "";
    EXPECT_TRUE(ReportRowComplete(rowOf(m)));
}

TEST(ChamberCompleteness, OlderYearsAskEveryFieldButNoEngagementTest)
{
    // completeRow leaves out the two fields that only older years need, so they are added before
    // anything is taken away.
    QMap<QString, QString> base = completeRow();
    base["TEVTIPUS"] = "01";
    base["J_KIIDO"] = "1";
    EXPECT_TRUE(ReportRowCompleteOlderYear(rowOf(base)));
    for (const char* field : {"TEVTIPUS", "J_KIIDO", "MEGNEVEZ", "V_FAJTA", "J_KIADAS"}) {
        SCOPED_TRACE(field);
        auto m = base;
        m[field] = "";
        EXPECT_FALSE(ReportRowCompleteOlderYear(rowOf(m)));
    }
    auto noRevenue = base;
    // The type is 1 here, which demands revenue in the current report. The same row therefore
    // passes the older rule and fails the current one.
    noRevenue["ARBEV_O"] = "0";
    EXPECT_TRUE(ReportRowCompleteOlderYear(rowOf(noRevenue)));
    EXPECT_FALSE(ReportRowComplete(rowOf(noRevenue)));
    auto issuer = base;
    // The firm id demanded for issuer 2 is the one dependency between fields that older years
    // share.
    issuer["J_KIADAS"] = "2";
    EXPECT_FALSE(ReportRowCompleteOlderYear(rowOf(issuer)));
    auto tax = base;
    // The first eight digits still carry a right check digit, so it is the closing 45 that gets
    // the number refused.
    tax["ADOSZAM"] = "12345676-2-45";
    EXPECT_FALSE(ReportRowCompleteOlderYear(rowOf(tax)));
}

TEST_F(ReportRows, NewRowGetsItsDefaultsAndTheFocusGoesToTheTaxNumber)
{
    openReport();
    // The insert alone must set the defaults and move the focus; no field is written by the test.
    dm->tblXMLStat16->insert();
    DbfTable* t = dm->tblXMLStat16;
    EXPECT_EQ(t->fieldByName("UGYKOZER").asString(), "0");
    EXPECT_EQ(t->fieldByName("UGYMNB").asString(), "0");
    EXPECT_EQ(t->fieldByName("UGYERTEK").asString(), "0");
    EXPECT_EQ(t->fieldByName("UGYTIPUS").asString(), "12");
    EXPECT_EQ(t->fieldByName("BFORDNAP").asString(), "2026");
    // Fields without a default have to be null and not 0 or blank text, so that the user is made
    // to fill them in.
    for (const char* empty : {"J_KIADAS", "TARSAZON", "MEGNEVEZ", "ADOSZAM", "BTIPUS", "V_FAJTA",
                              "TEVTIPUS", "J_KIIDO"})
        EXPECT_TRUE(t->fieldByName(empty).isNull()) << empty;
    for (const char* amount : {"MERLEG_O", "ARBEV_O", "MEGBDIJA", "RAFORA"})
        EXPECT_TRUE(t->fieldByName(amount).isNull()) << amount;
    // At least once, because how often the focus is requested does not matter.
    EXPECT_GE(controls.taxFocus, 1);
    // Drops the unsaved row before the fixture closes the tables.
    t->cancel();
}

TEST_F(ReportRows, EachFaultyTaxNumberAsksWhetherToGoOnEditing)
{
    // Each number breaks one check and passes those before it: 12345676-7-41 has the right length
    // and only digits, but its ninth digit is wrong. In the last one 1234567 calls for check digit
    // 6 and gets 5.
    const struct
    {
        const char* tax;
        int result;
        QString question;
    } cases[] = {
        {"1234", -1, kTaxLengthQuestion},
        {"1234567A-2-41", -2, kTaxDigitQuestion},
        {"12345676-7-41", -3, kTaxVatQuestion},
        {"12345676-2-01", -4, kTaxCountyQuestion},
        {"12345675-2-41", -5, kTaxCheckDigitQuestion},
    };
    openReport();
    int saved = 0;
    for (const auto& c : cases) {
        const QString tax = QString::fromUtf8(c.tax);
        // Ties the sample to its result code first, so a wrong question later can only come from
        // the prompt.
        ASSERT_EQ(CheckTaxNumber(tax), c.result);
        for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
            SCOPED_TRACE(std::string(c.tax) + (answer == QMessageBox::Yes ? " Yes" : " No"));
            // The first case runs on the empty table: its first row is checked too.
            insertRow({{"ADOSZAM", tax}, {"MEGNEVEZ", "Béta Bt."}});
            dialogs.clear();
            dialogs.answerButton(answer);
            // Taken after the insert, which moves the focus by itself; only what the save adds may
            // count below.
            const int focusBefore = controls.taxFocus;
            const bool posted = post();
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Hiba");
            EXPECT_EQ(dialogs.last().text, c.question);
            EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
            EXPECT_EQ(dialogs.last().buttons, QMessageBox::Yes | QMessageBox::No);
            if (answer == QMessageBox::Yes) {
                // Back to editing with the values kept.
                EXPECT_FALSE(posted);
                // Still Insert and not Browse: the refused save must not lose the new row or turn
                // it into a stored one.
                EXPECT_EQ(dm->tblXMLStat16->state(), Dataset::State::Insert);
                EXPECT_EQ(dm->tblXMLStat16->fieldByName("ADOSZAM").asString(), tax);
                // Removes the refused row, so that the next round inserts a clean one and the
                // number is not yet in the table when it is saved with No.
                dm->tblXMLStat16->cancel();
            } else {
                EXPECT_TRUE(posted);
                // The row is stored despite the fault, but the focus is sent to the tax number all
                // the same.
                EXPECT_GT(controls.taxFocus, focusBefore);
                ++saved;
            }
        }
    }
    // Only the No rounds may have reached the file, one for each of the five numbers.
    EXPECT_EQ(column("MEGNEVEZ").size(), saved);
}

TEST_F(ReportRows, ValidNumbersSaveSilentlyAndARepeatedOneIsRefused)
{
    openReport();
    insertRow(completeRow(kTaxA));
    ASSERT_TRUE(post());
    insertRow(completeRow(kTaxB, "Gamma Zrt."));
    ASSERT_TRUE(post());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The same number, also written without separators, is already another client's.
    for (const QString& repeat : {kTaxA, QStringLiteral("12345676241")}) {
        SCOPED_TRACE(repeat.toStdString());
        // The second spelling, 12345676241, has to match the stored 12345676-2-41, so the
        // comparison cannot be on the text as typed.
        insertRow(completeRow(repeat, "Delta Kft."));
        dialogs.clear();
        EXPECT_FALSE(post());
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(dialogs.last().text, kTaxRepeatedText);
        // Only Ok is offered: unlike a faulty number, a repeated one cannot be saved by choice.
        EXPECT_EQ(dialogs.last().buttons, QMessageBox::Ok);
        EXPECT_EQ(dm->tblXMLStat16->state(), Dataset::State::Insert);
        dm->tblXMLStat16->cancel();
    }
    // A row saved again keeps its own number; moving a number onto another row is refused.
    dm->tblXMLStat16->first();
    // Here the row's own stored number is the only match, and the check has to skip it or no saved
    // row could ever be changed.
    dm->tblXMLStat16->edit();
    dm->tblXMLStat16->fieldByName("MEGNEVEZ").setAsString("Alfa Nyrt.");
    dialogs.clear();
    EXPECT_TRUE(post());
    dm->tblXMLStat16->last();
    dm->tblXMLStat16->edit();
    // Gives the second row the first one's number, so this time the match is a different record.
    dm->tblXMLStat16->fieldByName("ADOSZAM").setAsString(kTaxA);
    EXPECT_FALSE(post());
    // The list was last cleared before the first edit, so a single entry also proves that saving
    // that edit was silent.
    EXPECT_EQ(dialogs.messages(), QStringList{kTaxRepeatedText});
    dm->tblXMLStat16->cancel();
    // Read back from the file: the new name was stored and the refused number was not.
    EXPECT_EQ(column("ADOSZAM"), (QStringList{kTaxA, kTaxB}));
    EXPECT_EQ(column("MEGNEVEZ"), (QStringList{"Alfa Nyrt.", "Gamma Zrt."}));
}

TEST_F(ReportRows, PromptsAreSilentWhileTheImportRuns)
{
    openReport();
    // Must be set before the save. Both rows carry the same "--", which would otherwise raise the
    // faulty number question and then the repeated number message. The fixture resets the flag
    // afterwards.
    StatImportRunning = true;
    insertRow({{"ADOSZAM", "--"}, {"MEGNEVEZ", "Egy"}});
    EXPECT_TRUE(post());
    insertRow({{"ADOSZAM", "--"}, {"MEGNEVEZ", "Kettő"}});
    EXPECT_TRUE(post());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(column("MEGNEVEZ"), (QStringList{"Egy", "Kettő"}));
}

TEST_F(ReportRows, ATaxNumberLeftHalfTypedStopsTheSave)
{
    openReport();
    insertRow(completeRow());
    controls.incompleteTax = true;
    EXPECT_FALSE(post());
    // The save has to ask the window and stop there, because the field does not yet hold what the
    // user was typing.
    EXPECT_EQ(controls.refusals, 1);
    EXPECT_EQ(dm->tblXMLStat16->state(), Dataset::State::Insert);
    controls.incompleteTax = false;
    // The same row is saved without being filled again, so the refusal kept its values.
    EXPECT_TRUE(post());
}

TEST_F(ReportRows, DeletionAsksAndOnlyYesDeletes)
{
    writeRows({completeRow(kTaxA), completeRow(kTaxB)});
    openReport();
    // No comes first and both answers meet the same first row. Had No deleted it, Yes would remove
    // the second row and the final column would be empty.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        dialogs.clear();
        dialogs.answerButton(answer);
        // A declined deletion may leave by an abort; the rows left in the file are what decides
        // the test.
        try {
            dm->tblXMLStat16->deleteRecord();
        } catch (const DbfAbort&) {
        }
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Figyelem");
        EXPECT_EQ(dialogs.last().text, kReportRowDeleteQuestion);
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Question);
    }
    EXPECT_EQ(column("ADOSZAM"), QStringList{kTaxB});
    // Import is allowed only into an empty table: one row is left here, so it is off, and deleting
    // that row switches it on.
    EXPECT_EQ(controls.import, std::optional<bool>(false));
    dialogs.answerButton(QMessageBox::Yes);
    dm->tblXMLStat16->deleteRecord();
    EXPECT_EQ(controls.import, std::optional<bool>(true));
}

TEST_F(ReportRows, OlderTablesHaveNoRules)
{
    Tdm::OpenTable(dm->tblXMLStat15, QStringLiteral("Data\\xmlstat\\xmlstat15.dbf"));
    DbfTable* t = dm->tblXMLStat15;
    t->insert();
    // The 2026 table would hold "12" and "2026" in these two fields at this point.
    EXPECT_TRUE(t->fieldByName("UGYTIPUS").isNull());
    EXPECT_TRUE(t->fieldByName("BFORDNAP").isNull());
    t->fieldByName("ADOSZAM").setAsString("1");
    t->post();   // no prompt for the faulty number
    t->deleteRecord();   // and no question
    EXPECT_TRUE(t->isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ReportRows, EngagementTypeZeroesAndLocksTheAmountsItCarriesNot)
{
    // The flags say which amounts a type carries. A carried amount stays editable and keeps its
    // value, the other is locked and becomes 0.
    const struct
    {
        const char* type;
        bool revenue;
        bool balance;
    } cases[] = {{"9", false, false}, {"12", false, false}, {"5", false, true},
                 {"6", false, true},  {"10", false, true},  {"8", true, false},
                 {"1", true, true},   {"11", true, true},   {"", false, false}};
    openReport();
    insertRow(completeRow());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        DbfTable* t = dm->tblXMLStat16;
        // Both amounts are written anew each round, since the type before may have zeroed them,
        // and before the type, whose change is what triggers the rule.
        t->fieldByName("ARBEV_O").setAsString("2000.40");
        t->fieldByName("MERLEG_O").setAsString("1500");
        t->fieldByName("BTIPUS").setAsString(c.type);
        EXPECT_EQ(controls.revenue, std::optional<bool>(c.revenue));
        EXPECT_EQ(controls.balance, std::optional<bool>(c.balance));
        // The numeric field gives 2000.40 back without its trailing zero. With type 8 this reads
        // "2000.4" while the balance below reads "0".
        EXPECT_EQ(t->fieldByName("ARBEV_O").asString(), c.revenue ? "2000.4" : "0");
        EXPECT_EQ(t->fieldByName("MERLEG_O").asString(), c.balance ? "1500" : "0");
    }
    dm->tblXMLStat16->cancel();
}

TEST_F(ReportRows, MovingToARowEnablesTheControlsByItsValuesWithoutChangingThem)
{
    auto firm = completeRow(kTaxA);
    firm["J_KIADAS"] = "2";
    firm["TARSAZON"] = "001234";
    firm["BTIPUS"] = "5";
    // Type 5 carries no revenue, so 700 contradicts the row's own type. Only writeRows, which
    // bypasses the rules, can store such a row, and it shows whether merely moving there zeroes
    // the amount.
    firm["ARBEV_O"] = "700";
    auto single = completeRow(kTaxB);
    single["BTIPUS"] = "8";
    single["MERLEG_O"] = "900";
    auto none = completeRow(kTaxC);
    none["J_KIADAS"] = "";
    none["BTIPUS"] = "";
    writeRows({firm, single, none});
    openReport();
    const struct
    {
        // The firm id is open only for issuer 2, the amounts follow BTIPUS, and a row with neither
        // filled in has all three locked.
        bool firm, revenue, balance;
    } expect[] = {{true, false, true}, {false, true, false}, {false, false, false}};
    DbfTable* t = dm->tblXMLStat16;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Record numbers start at 1.
        t->setRecNo(i + 1);
        EXPECT_EQ(controls.firm, std::optional<bool>(expect[i].firm));
        EXPECT_EQ(controls.revenue, std::optional<bool>(expect[i].revenue));
        EXPECT_EQ(controls.balance, std::optional<bool>(expect[i].balance));
        EXPECT_EQ(controls.import, std::optional<bool>(false));
    }
    // The 700 and the 900 survive although their controls were locked: zeroing belongs to a change
    // of type, not to moving between rows.
    EXPECT_EQ(column("ARBEV_O"), (QStringList{"700", "2000", "2000"}));
    EXPECT_EQ(column("MERLEG_O"), (QStringList{"1500", "900", "1500"}));
    EXPECT_EQ(column("TARSAZON"), (QStringList{"001234", "", ""}));
}
