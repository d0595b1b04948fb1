// The yearly opening window: the search for closing dossiers on this installation and on the
// previous edition of the same machine, and the takeover into the open dossier.
#include "common/DbfRows.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "continuity/OpeningTakeover.h"
#include "continuity/uNyito.h"
#include "core/AppPaths.h"
#include "core/EarlierEdition.h"
#include "core/TableLayouts.h"
#include "core/uDM.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetBook.h"
#include "workspace/uMain.h"
#include "workspace/uMainState.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using Row = QList<QPair<const char*, QString>>;

// FORDNAP is built from the closing month, so 2025.12 gives 2025.12.31. STATUS starts at 1 and
// NYITOKEPZ at 0, which lets the takeover tests see both move. Pass the index file when the row
// should also be entered in the table's index; by default none is given.
void registerRow(const QString& table, const QString& id, const QString& from,
                 const QString& to, const QString& method, const QString& where = "N",
                 const QString& index = QString())
{
    appendRow(table, {{"ID", id}, {"TOL", from}, {"IG", to}, {"FORDNAP", to + ".31"},
                      {"MODSZER", method}, {"HOL_VAN", where}, {"STATUS", "1"},
                      {"NYITOKEPZ", "0"}},
              index);
}

// Reads the first record of work.dbf and trims the padding of the field. The table is opened
// afresh on each call, so the result is what stands on disk after the window's last write.
QString readWork(const char* field)
{
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\work.dbf")));
    t.open();
    t.first();
    const QString v = t.fieldByName(QString::fromLatin1(field)).asString().trimmed();
    t.close();
    return v;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so compare files
// that are known to exist.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a small machine in temporary folders: this installation with its register and clients,
// and a tree in which the previous edition has to be found. The window is a raw pointer deleted in
// the destructor body, so it goes before the folders and the dialog script, which are destroyed as
// members afterwards.
struct YearlyOpening : ::testing::Test
{
    ProgramFolder program;
    TempDir machine;
    ScriptedDialogs dialogs;
    TfrmNyito* window = nullptr;
    QString prevData;   // the previous edition's data folder, with its letter case
    QString ownRegister;

    YearlyOpening()
    {
        // The data module is a global that outlives a single test. It is made once and reused, and
        // the destructor merely closes its tables.
        if (!dm)
            dm = new Tdm;
        // The previous edition, with look-alikes the search passes over.
        QDir().mkpath(machine.file("a/Kestro25 régi/Data"));
        // This folder gets a register as well, further down, so the mere presence of a save.dbf is
        // not enough for the search to accept it.
        QDir().mkpath(machine.file("b/1/2/3/4/Kestro25/Data"));
        // Points back to the top of the tree. Where this makes a symbolic link, a search that
        // followed it would enter the same folders again and again.
        QFile::link(machine.path(), machine.file("b/vissza"));
        // The mixed case is deliberate: the folder name has to be matched whatever its letter
        // case, yet reported as it is spelt on disk. The tests compare paths against prevData
        // exactly.
        QDir().mkpath(machine.file("c/Programok/KeStRo25/data/save"));
        prevData = machine.file("c/Programok/KeStRo25/data") + '/';
        DbfTable::createTable(prevData + "SAVE.DBF", TableLayouts::save());
        DbfTable::createTable(machine.file("b/1/2/3/4/Kestro25/Data/save.dbf"),
                              TableLayouts::save());
        // Keeps the search inside the temporary tree instead of the drives of the machine that
        // runs the tests.
        SetEarlierEditionSearchRoots({machine.path()});

        // This installation: a register of its own and two clients.
        ownRegister = program.file("Data\\save.dbf");
        DbfTable::createTable(ownRegister, TableLayouts::save(), TableLayouts::saveTags());
        // The register rows hold just the client's ID. The names expected in the candidate list
        // come from these partner rows, so 01 shows as Első Kft. and 02 as Második Bt.
        appendRow(program.file("Data\\partner.dbf"), {{"PA_AZON", "01"}, {"PA_HNEV1", "Első Kft."}},
                  program.file("Data\\partner.mdx"));
        appendRow(program.file("Data\\partner.dbf"), {{"PA_AZON", "02"}, {"PA_HNEV1", "Második Bt."}},
                  program.file("Data\\partner.mdx"));

        // These globals describe the open dossier. The period starts at 2026.01, so a fitting
        // closing has to end at 2025.12. The method is given by name here, while other tests give
        // its code, and both forms have to work.
        CurrentClientId = QStringLiteral("01");
        CurrentPeriodFrom = QStringLiteral("2026.01");
        CurrentPeriodTo = QStringLiteral("2026.12");
        CurrentBalanceDate = QStringLiteral("2026.12.31");
        CurrentClientName = QStringLiteral("Első Kft.");
        CurrentMethod = QStringLiteral("Mikrovállalkozás");
        CurrentUserKind = QStringLiteral("0");
        CurrentDate = QDateTime(QDate(2027, 1, 15), QTime(9, 0));
        window = new TfrmNyito;
    }
    // The search roots and the open dossier are globals and would leak into the next test.
    // CurrentDossierFolder is cleared here although the takeover fixture is what sets it; the
    // remaining globals are set again by the constructor.
    ~YearlyOpening() override
    {
        delete window;
        SetEarlierEditionSearchRoots({});
        dm->CloseAll();
        CurrentClientId.clear();
        CurrentDossierFolder.clear();
    }

    // Turns each candidate into one line, for example "elozo 01 2025.12 Kisvállalkozás Első Kft.".
    // The first word is elozo if the workbook path starts with prevData, otherwise sajat. That
    // comparison is case-sensitive, so a path with altered letter case would show up as sajat.
    QStringList listed() const
    {
        QStringList out;
        for (const OpeningCandidate& c : window->candidates())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(c.workbook.startsWith(prevData) ? "elozo" : "sajat", c.id, c.to,
                            c.methodName, c.clientName);
        return out;
    }
};

} // namespace

TEST_F(YearlyOpening, SearchFindsThePreviousEditionAndStoresBothDataFolders)
{
    registerRow(prevData + "SAVE.DBF", "01", "2025.01", "2025.12", "02");
    QDir().mkpath(prevData + "save/01_2025.01_2025.12_02");
    // An empty file is enough, as the search does not need a readable workbook. The temporary
    // QFile closes at the end of the statement. The odd spelling of the name is what the path
    // check below looks for.
    QFile(prevData + "save/01_2025.01_2025.12_02/Osszes.VTS").open(QIODevice::WriteOnly);
    window->btnInditasClick();

    EXPECT_EQ(PrevYearDataFolder, prevData);
    EXPECT_EQ(readWork("UTVONAL_25"), prevData);
    // Compared in canonical form because the stored text may spell the same folder differently,
    // for instance in its separators. ThisYearDataFolder, by contrast, must equal the stored text
    // exactly.
    EXPECT_EQ(QDir(readWork("UTVONAL_26")).canonicalPath(),
              QDir(program.file("Data")).canonicalPath());
    EXPECT_EQ(ThisYearDataFolder, readWork("UTVONAL_26"));
    ASSERT_EQ(window->candidates().size(), 1);
    // The path as it stands on disk.
    EXPECT_EQ(window->candidates()[0].workbook,
              prevData + "save/01_2025.01_2025.12_02/Osszes.VTS");
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(window->btnAtvetel->isEnabled());
    EXPECT_TRUE(TfrmNyito::ledOn(window->ledKereses));
    EXPECT_EQ(window->grdZaro->rowCount(), 1);
    EXPECT_EQ(window->grdZaro->item(0, 1)->text(), QStringLiteral("Első Kft."));

    // Without an earlier edition the own register alone is read and "-" stored.
    SetEarlierEditionSearchRoots({program.file("Data\\Save")});
    // The same window searches again, so the folder found the first time has to be replaced by "-"
    // both in the table and in the global.
    window->btnInditasClick();
    EXPECT_EQ(readWork("UTVONAL_25"), QStringLiteral("-"));
    EXPECT_EQ(PrevYearDataFolder, QStringLiteral("-"));
}

// No dossier folders are made for these rows, so a candidate is listed from its register row even
// when its workbook does not exist. Rows of the previous edition come before the installation's
// own, and a dossier in both registers is listed twice.
TEST_F(YearlyOpening, CandidatesByPeriodMethodClientAndRegister)
{
    const QString prev = prevData + "SAVE.DBF";
    registerRow(prev, "01", "2025.01", "2025.12", "02");
    registerRow(prev, "01", "2025.01", "2025.12", "01", "L");   // in the recycle bin
    registerRow(prev, "02", "2025.01", "2025.12", "01");
    registerRow(prev, "01", "2025.01", "2025.12", "03");
    registerRow(ownRegister, "01", "2024.01", "2024.12", "01");
    registerRow(ownRegister, "01", "2025.01", "2025.12", "02");  // the same dossier again
    registerRow(ownRegister, "01", "2026.01", "2026.09", "01");
    // A closing fits if it ends in the month before the open period: 2026.01 takes 2025.12, and
    // 2026.10 takes 2026.09. A dossier of method 01 also takes a closing of 02. With others set,
    // client 02 joins the list. The last case is empty because 04 does not accept the 03 closing,
    // even with others set.
    const struct
    {
        const char* from;
        const char* method;
        bool others;
        QStringList expected;
    } cases[] = {
        {"2026.01", "01", false,
         {"elozo 01 2025.12 Kisvállalkozás Első Kft.", "sajat 01 2025.12 Kisvállalkozás Első Kft."}},
        {"2026.01", "Kisvállalkozás", true,
         {"elozo 01 2025.12 Kisvállalkozás Első Kft.", "elozo 02 2025.12 Mikrovállalkozás Második Bt.",
          "sajat 01 2025.12 Kisvállalkozás Első Kft."}},
        {"2026.01", "03", false, {"elozo 01 2025.12 Pénzügyi vállalkozás Első Kft."}},
        {"2026.10", "Mikrovállalkozás", false, {"sajat 01 2026.09 Mikrovállalkozás Első Kft."}},
        {"2026.01", "04", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.method);
        CurrentPeriodFrom = QString::fromLatin1(c.from);
        CurrentMethod = QString::fromUtf8(c.method);
        // FormShow runs after the globals change and before the box is ticked, so each round
        // starts from a newly shown window.
        window->FormShow();
        window->chkEgyebNyitas->setChecked(c.others);
        // The check for exactly one message below must count this search alone, not what earlier
        // rounds showed.
        if (c.expected.isEmpty())
        dialogs.clear();
        window->btnInditasClick();
        EXPECT_EQ(listed(), c.expected);
        EXPECT_EQ(window->btnAtvetel->isEnabled(), !c.expected.isEmpty());
        EXPECT_TRUE(window->btnInditas->isEnabled());
        if (c.expected.isEmpty()) {
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_TRUE(dialogs.last().text.startsWith(
                QStringLiteral("Sajnálom, de nem találtam az adatok között nyitóképzésre")));
            EXPECT_EQ(dialogs.last().title, QStringLiteral("Figyelem"));
        } else {
            // The list file holds the same rows, method by name.
            DbfTable z;
            z.setTableName(program.file("Data\\zaro.dbf"));
            z.open();
            EXPECT_EQ(z.recordCount(), c.expected.size());
            z.first();
            // The method name may be one word or two, so it is cut out from both ends: parts 3 up
            // to the third from the end. In "elozo 01 2025.12 Pénzügyi vállalkozás Első Kft." that
            // leaves "Pénzügyi vállalkozás". This relies on the client's name being two words.
            EXPECT_EQ(z.fieldByName("MODSZER").asString().trimmed(),
                      c.expected[0].section(' ', 3, -3));
            z.close();
        }
    }
    // Left by the last case. Method 04 is searched with 04 in both places, which is why the 03
    // closing was not offered.
    EXPECT_EQ(OpeningMethodCodes, (QStringList{"04", "04"}));
}

// Without a client ID the window refuses to search and leaves just the exit button usable. The
// handlers are called directly, so the second half can go on with the same window although its
// start button is disabled.
TEST_F(YearlyOpening, NoOpenDossierStopsTheSearchAndLeavingRemovesTheList)
{
    CurrentClientId.clear();
    window->btnInditasClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.last().text.startsWith(
        QStringLiteral("A nyitó adatok képzése az elöző időszak záró adataiból müvelethez elöször")));
    EXPECT_FALSE(window->btnInditas->isEnabled());
    EXPECT_FALSE(window->btnAtvetel->isEnabled());
    EXPECT_FALSE(window->chkEgyebNyitas->isEnabled());
    EXPECT_TRUE(window->btnKilepes->isEnabled());

    CurrentClientId = QStringLiteral("01");
    window->btnInditasClick();
    // Neither register has a row in this test, yet the search still creates the list file. Leaving
    // the window has to delete it.
    EXPECT_TRUE(QFileInfo::exists(program.file("Data\\zaro.dbf")));
    window->btnKilepesClick();
    EXPECT_FALSE(QFileInfo::exists(program.file("Data\\zaro.dbf")));
}

namespace {

// A closing dossier of the previous edition for client 01, made from the installed template
// of its method with figures on a lead sheet, a detail table and the receivables' impairment.
struct TakeoverFixture : YearlyOpening
{
    // Ends with a slash, unlike dossier. The register's UTVONAL and OpenedSavePath are later
    // compared with it as plain text, so the slash matters.
    QString closingFolder;
    QString dossier;

    // Prepares both sides of a takeover: the closing in the previous edition and an untouched open
    // dossier for 2026. The letter picks the template folder and method is the closing's code. The
    // change hook runs before the recalculation, so totals reflect its edits. Set CurrentMethod to
    // suit the open dossier before searching.
    void makeClosing(const QString& letter, const QString& method,
                     const std::function<void(SheetBook&)>& change = {})
    {
        // The folder name joins client, period and method, for example 01_2025.01_2025.12_02.
        closingFolder = prevData + "save/01_2025.01_2025.12_" + method + '/';
        QDir().mkpath(closingFolder);
        registerRow(prevData + "SAVE.DBF", "01", "2025.01", "2025.12", method);
        SheetBook b;
        short type = 12;
        b.ReadWorkbook(program.file("Data\\Orig\\" + letter + "\\osszes.vts"), type);
        // Recalculation is held back while cells are filled in and done once before saving, so the
        // stored totals match the figures entered.
        b.SetAutoRecalc(false);
        b.SetEnableProtection(false);
        b.SetSheet(1);
        b.SetCellNumberAt(6, 2, 111);     // last year's opening
        b.SetCellNumberAt(6, 4, 1000);    // ledger
        b.SetCellNumberAt(6, 5, 1500000000); // adjustment
        // These cells are filled for template M alone. On sheet 21 the opening should become 500 +
        // 50 - 20 = 530, and on sheet 25 it should become 100 + 10 = 110, the 10 coming from the
        // row below.
        if (b.NumSheets() >= 25 && letter == "M") {
            b.SetSheet(21);
            b.SetCellNumberAt(8, 2, 500);
            b.SetCellNumberAt(8, 3, 50);
            b.SetCellNumberAt(8, 4, 20);
            b.SetSheet(25);
            b.SetCellNumberAt(12, 2, 100);
            b.SetCellNumberAt(13, 8, 10);
        }
        if (change)
            change(b);
        b.RecalculateBook();
        b.WriteWorkbook(closingFolder + "osszes.vts", 12);

        // A closing of 02 is opened into a dossier of 01, which exercises the crossing within a
        // method pair. Other methods keep their own code.
        dossier = DossierFolder("01", "2026.01", "2026.12", method == "02" ? "01" : method);
        QDir().mkpath(dossier);
        // QFile::copy does not overwrite, so a second call for the same method would keep the
        // dossier's existing workbook rather than reset it.
        QFile::copy(program.file("Data\\Orig\\" + letter + "\\osszes.vts"), dossier + "/osszes.vts");
        QFile::copy(program.file("Data\\Orig\\" + letter + "\\III.A1.vts"), dossier + "/III.A1.vts");
        CurrentDossierFolder = dossier;
        registerRow(ownRegister, "01", "2026.01", "2026.12", method == "02" ? "01" : method, "N",
                    program.file("Data\\save.mdx"));
    }

    // Gives NYITOKEPZ from the first register row that starts at 2026.01, or -1 if there is none,
    // so a missing row cannot be mistaken for a count of zero.
    int openings() const
    {
        DbfTable t;
        t.setTableName(ownRegister);
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("TOL").asString() == "2026.01")
                return t.fieldByName("NYITOKEPZ").asString().trimmed().toInt();
        return -1;
    }
    QString registerField(const char* name) const
    {
        DbfTable t;
        t.setTableName(ownRegister);
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("TOL").asString() == "2026.01")
                return t.fieldByName(name).asString().trimmed();
        return {};
    }

    // The open dossier's own row is in the register too, but it starts at 2026.01 and is not a
    // closing for itself, so one candidate is expected. A failed ASSERT_EQ returns from this
    // helper and does not end the calling test.
    void search()
    {
        window->FormShow();
        window->btnInditasClick();
        ASSERT_EQ(window->candidates().size(), 1);
    }
};

} // namespace

TEST_F(TakeoverFixture, ClosingFiguresBecomeTheOpeningAndTheRegisterCountsIt)
{
    makeClosing("M", "02");
    search();
    window->btnAtvetelClick();
    ASSERT_EQ(dialogs.shown().size(), 1) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Nyitó adatok képzése az elöző időszak záró "
                                                  "adataiból sikeresen befejezödött..."));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Információ"));

    SheetBook b;
    short type = 12;
    b.ReadWorkbook(dossier + "/osszes.vts", type);
    b.SetSheet(1);
    // Ledger 1000 plus adjustment 1500000000 gives the closing; last year's opening of 111 plays
    // no part. The size is chosen well: single precision steps by 128 at this magnitude and could
    // not hold 1500001000 exactly.
    EXPECT_EQ(b.CellNumberAt(6, 2), 1500001000.0);   // audited closing, carried in full
    EXPECT_EQ(b.CellNumberAt(6, 4), 0);
    EXPECT_EQ(b.CellNumberAt(6, 5), 0);
    // The input cells are emptied but the formula that adds them must survive, or next year's
    // closing would no longer be computed.
    EXPECT_EQ(b.CellFormulaAt(6, 6), QStringLiteral("D6+E6"));
    EXPECT_EQ(b.CellTextAt(22, 1), QStringLiteral("Részletes kidolgozás, a III. Munkalapon ajánlott!"));
    EXPECT_EQ(b.CellTextAt(1, 1), QStringLiteral("Ügyfél neve: Első Kft."));
    EXPECT_EQ(b.CellTextAt(2, 1), QStringLiteral("Fordulónap: 2026.12.31"));
    b.SetSheet(21);
    EXPECT_EQ(b.CellNumberAt(8, 2), 530);
    EXPECT_EQ(b.CellNumberAt(8, 3), 0);
    EXPECT_EQ(b.CellNumberAt(8, 4), 0);
    b.SetSheet(25);
    EXPECT_EQ(b.CellNumberAt(12, 2), 110);
    EXPECT_EQ(b.CellNumberAt(13, 8), 0);
    b.SetSheet(66);
    // A long formula has to come through the reading and writing of the workbook whole, including
    // its guard against dividing by a zero opening.
    EXPECT_EQ(b.CellFormulaAt(6, 5), QStringLiteral("IF(B6=0,0,((C6-B6)/B6)*100)"));

    SheetBook programme;
    programme.ReadWorkbook(dossier + "/III.A1.vts", type);
    programme.SetSheet(1);
    EXPECT_EQ(programme.CellTextAt(7, 1),
              QStringLiteral("A vizsgált mérlegsor értéke - Tárgyévi terv (eFt):"));

    // The row began with a count of 0 and status 1. A successful takeover raises the count, moves
    // the status to 2 and records where the figures came from.
    EXPECT_EQ(openings(), 1);
    EXPECT_EQ(registerField("STATUS"), QStringLiteral("2"));
    EXPECT_EQ(registerField("UTVONAL"), closingFolder);
    EXPECT_EQ(OpenedSavePath, closingFolder);
    EXPECT_FALSE(QFileInfo::exists(program.file("Data\\zaro.dbf")));
    // The closing dossier is only read.
    SheetBook closing;
    closing.ReadWorkbook(closingFolder + "osszes.vts", type);
    closing.SetSheet(1);
    EXPECT_EQ(closing.CellNumberAt(6, 4), 1000);

    // A second opening, with the dossier's method held as its code.
    CurrentMethod = QStringLiteral("01");
    // The takeover removed the list file, so a new search has to come before the next takeover.
    // The closing is offered again, and the count goes up to 2 instead of staying a yes or no
    // mark.
    search();
    window->btnAtvetelClick();
    EXPECT_EQ(openings(), 2);
}

// Repeats the takeover for the two other method groups. Sheet 1 of each template has the same
// cells for opening, ledger and adjustment, so the expected figure is again 1500001000.
TEST_F(TakeoverFixture, EachMethodPairUsesItsOwnRecords)
{
    const struct
    {
        const char* letter;
        const char* method;
        const char* current;
    } cases[] = {{"P", "03", "Pénzügyi vállalkozás"}, {"F", "06", "Vezérelt forgalmi költséges"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        CurrentMethod = QString::fromUtf8(c.current);
        makeClosing(QString::fromLatin1(c.letter), QString::fromLatin1(c.method));
        search();
        window->btnAtvetelClick();
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Információ"));
        SheetBook b;
        short type = 12;
        b.ReadWorkbook(dossier + "/osszes.vts", type);
        b.SetSheet(1);
        EXPECT_EQ(b.CellNumberAt(6, 2), 1500001000.0);
        EXPECT_EQ(b.CellNumberAt(6, 4), 0);
        EXPECT_EQ(openings(), 1);
        // Remove this round's closing dossier from the previous register.
        DbfTable::createTable(prevData + "SAVE.DBF", TableLayouts::save());
    }
}

TEST_F(TakeoverFixture, AClosingBookThatCannotBeTakenOverChangesNothing)
{
    // The order matters: the first case edits the workbook and needs it readable, while the second
    // replaces its contents altogether. Each has its own message, Hiba for the wrong layout and
    // Figyelem for the file that cannot be read.
    const struct
    {
        const char* name;
        std::function<void(const QString&)> spoil;
        const char* title;
        const char* textStart;
    } cases[] = {
        {"old layout",
         [](const QString& path) {
             SheetBook b;
             short type = 12;
             b.ReadWorkbook(path, type);
             // One changed label in row 8 of sheet 62 is enough for the takeover to stop, although
             // every figure in the workbook is still readable.
             b.SetSheet(62);
             b.SetEnableProtection(false);
             b.SetCellTextAt(8, 1, QStringLiteral(" Adózás előtti eredmény "));
             b.WriteWorkbook(path, 12);
         },
         "Hiba", "Ismeretlen adathiba miatt, az éves nyitás"},
        {"unreadable",
         [](const QString& path) {
             QFile f(path);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             // Begins with the signature of a ZIP archive, so looking at the first bytes alone
             // would take it for a zipped workbook. The failure has to be noticed when the
             // contents are read.
             f.write("PK\x03\x04 not a workbook");
         },
         "Figyelem", "Sajnálom, de a kiválasztott dosszié adatai nem olvashatóak"},
    };
    makeClosing("M", "02");
    // Taken once, before the first attempt, so each round is compared with the untouched state and
    // changes could not build up unseen.
    const QByteArray summaryBefore = readAll(dossier + "/osszes.vts");
    const QByteArray registerBefore = readAll(ownRegister);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(closingFolder + "osszes.vts");
        // The spoilt closing is still offered, so the fault has to surface in the takeover.
        // Searching again each round is needed because the failed takeover also deletes the list
        // file.
        search();
        ASSERT_EQ(window->candidates()[0].workbook, closingFolder + "osszes.vts");
        dialogs.clear();
        window->btnAtvetelClick();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, QString::fromUtf8(c.title));
        EXPECT_TRUE(dialogs.last().text.startsWith(QString::fromUtf8(c.textStart)));
        // Compared byte for byte: a takeover that fails must not have written to the dossier or
        // raised the register's count.
        EXPECT_EQ(readAll(dossier + "/osszes.vts"), summaryBefore);
        EXPECT_EQ(readAll(ownRegister), registerBefore);
        EXPECT_FALSE(QFileInfo::exists(program.file("Data\\zaro.dbf")));
    }
}

// Checks the shipped map against the real templates, so that a change to either that breaks the
// other shows up here. The three groups add up to the whole table: 62 + 91 + 18 = 171.
TEST_F(YearlyOpening, ShippedMapFitsTheTemplatesOfItsMethods)
{
    const QString map = program.file("Data\\tablafel.dbf");
    DbfTable t;
    t.setTableName(map);
    t.open();
    EXPECT_EQ(t.recordCount(), 171);
    int number = 0, firstAnalytics = -1;
    // Counting starts at 0, so the expected 62 means that the 63rd record is the first with TABLA
    // 55.
    for (t.first(); !t.eof(); t.next(), ++number)
        if (firstAnalytics < 0 && t.fieldByName("TABLA").asString().trimmed() == "55")
            firstAnalytics = number;
    t.close();
    EXPECT_EQ(firstAnalytics, 62);

    const struct
    {
        QStringList pair;
        const char* letters;
        int count;
    } groups[] = {{{"01", "02"}, "MK", 62}, {{"03", "04"}, "PT", 91}, {{"05", "06"}, "OF", 18}};
    // Both templates of a pair are checked against the same records, since the map is read by pair
    // and not by single method. The progress bar's maximum must equal the number of records of the
    // pair.
    for (const auto& g : groups) {
        const QList<OpeningMapRecord> records = ReadOpeningMap(map, g.pair);
        EXPECT_EQ(records.size(), g.count) << g.letters;
        EXPECT_EQ(OpeningBarMaximum(g.pair), g.count);
        for (const char* l = g.letters; *l; ++l) {
            SheetBook b;
            short type = 12;
            b.ReadWorkbook(program.file(QStringLiteral("Data\\Orig\\%1\\osszes.vts").arg(*l)), type);
            for (const OpeningMapRecord& r : records) {
                SCOPED_TRACE(QStringLiteral("%1 sheet %2 col %3").arg(*l).arg(r.sheet).arg(r.firstCol).toStdString());
                // Stops the test before a sheet that does not exist is selected.
                ASSERT_LE(r.sheet, b.NumSheets());
                b.SetSheet(r.sheet);
                // Munka is the default sheet name in Hungarian Excel, so such a name would mean
                // that the record points at an unnamed sheet.
                EXPECT_FALSE(b.SheetName(r.sheet).startsWith(QStringLiteral("Munka")));
                EXPECT_LE(r.firstRow, b.LastRow());
                const QStringList codes = r.codes.split(',');
                // The code list ends with a comma, so the split yields one empty part at the end.
                // "S,N,M2," gives four parts for three codes; starting at column 2 they cover
                // columns 2 to 4, and 2 + 4 - 2 = 4.
                EXPECT_LE(r.firstCol + codes.size() - 2, b.LastCol());
                for (int k = 0; k + 1 < codes.size(); ++k) {
                    const QString code = codes[k].trimmed();
                    const int col = r.firstCol + k;
                    EXPECT_TRUE(code == "S" || code == "N" || code.startsWith('M')) << code.toStdString();
                    if (code.startsWith('M')) {
                        // The number after M has to be smaller than the code's own column: M2
                        // passes in column 4, but M4 would not.
                        EXPECT_LT(code.mid(1).toInt(), col);
                    }
                }
            }
        }
    }
}
