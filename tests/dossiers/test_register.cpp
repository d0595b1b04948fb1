// The register, settings and folder work behind the dossier dialogs.
#include "DossierFixtures.h"
#include "common/ScriptedDialogs.h"
#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/uDM.h"
#include "workspace/uMainState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace DossierRegister;

namespace {
// Each test starts with the global dm pointing at this fixture's own store and with an emptied
// register, so row counts and overlap checks depend only on the rows the test adds. The functions
// under test take no store argument.
struct Register : ::testing::Test
{
    // Members are destroyed in reverse order, so the store goes before the program folder it was
    // used with.
    ProgramFolder program;
    Tdm store;
    Register()
    {
        dm = &store;
        clearRegister();
    }
    // The destructor body runs before the members are destroyed, so dm is null by the time the
    // store goes away and never points at a dead object.
    ~Register() override { dm = nullptr; }
};
} // namespace

TEST(Periods, OverlapWhenOneMonthIsShared)
{
    // Both ends of a period are inclusive. The expected values fit the rule fa <= tb and fb <= ta
    // on the fixed-width text: in the second row "2026.01" <= "2027.12" holds but "2027.01" <=
    // "2026.12" does not, so there is no overlap.
    const struct { const char *fa, *ta, *fb, *tb; bool overlap; } cases[] = {
        {"2026.01", "2026.12", "2026.07", "2027.06", true},
        {"2026.01", "2026.12", "2027.01", "2027.12", false},
        {"2026.01", "2026.12", "2026.12", "2027.11", true},   // the last month alone
        {"2026.07", "2027.06", "2026.01", "2026.06", false},
        {"2026.07", "2027.06", "2026.01", "2026.07", true},   // the first month alone
        {"2026.03", "2026.04", "2026.01", "2026.12", true},   // inside
        {"2027.12", "2028.11", "2026.01", "2026.12", false},
    };
    for (const auto& c : cases) {
        // The std::string comes first because two plain char pointers cannot be joined with +.
        SCOPED_TRACE(std::string(c.fa) + "-" + c.ta + " / " + c.fb + "-" + c.tb);
        EXPECT_EQ(PeriodsOverlap(c.fa, c.ta, c.fb, c.tb), c.overlap);
        // The same pair with its sides swapped: the answer must not depend on which period is the
        // stored one.
        EXPECT_EQ(PeriodsOverlap(c.fb, c.tb, c.fa, c.ta), c.overlap);
    }
}

TEST(Periods, LastDayOfMonthText)
{
    // The February rows cover the Gregorian leap rule: 2028 divides by 4, 2100 divides by 100 but
    // not by 400, and 2000 divides by 400.
    const struct { const char *y, *m, *day; } cases[] = {
        {"2028", "02", "29"}, {"2026", "02", "28"}, {"2100", "02", "28"}, {"2000", "02", "29"},
        {"2026", "04", "30"}, {"2026", "06", "30"}, {"2026", "09", "30"}, {"2026", "11", "30"},
        {"2026", "01", "31"}, {"2026", "07", "31"}, {"2026", "08", "31"}, {"2026", "12", "31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastDayOfMonthText(c.y, c.m), c.day) << c.y << "." << c.m;
    // A month outside 1 to 12 leaves the result as it was.
    EXPECT_EQ(LastDayOfMonthText("2026", "13", "17"), "17");
    EXPECT_EQ(LastDayOfMonthText("2026", "00", "05"), "05");
}

TEST_F(Register, PeriodTakenCountsTheRecycleBinWhateverTheSharedFilter)
{
    addRegisterRow("AB", "2026.01", "2026.12", "02", "L");
    addRegisterRow("CD", "2027.01", "2027.12", "01", "N");
    // The open dialog leaves its filter on the data store's register component.
    Tdm::OpenTable(store.tblSave, "Data\\save.dbf", "Data\\save.mdx", "SAVE_1");
    store.tblSave->setFilter(kFilterListed);
    store.tblSave->setFiltered(true);
    // One of the two rows is hidden through this component. Without that, the checks below could
    // not show that PeriodTaken looks past the filter.
    EXPECT_EQ(store.tblSave->recordCount(), 1);

    EXPECT_TRUE(PeriodTaken("AB", "2026.07", "2027.06"));     // bin row, other method
    EXPECT_FALSE(PeriodTaken("AB", "2027.01", "2027.12"));
    EXPECT_FALSE(PeriodTaken("CD", "2026.01", "2026.12"));
    // December 2027 alone is shared with the CD row, and that is enough to make the period taken.
    EXPECT_TRUE(PeriodTaken("CD", "2027.12", "2028.11"));
    EXPECT_FALSE(PeriodTaken("EF", "2026.01", "2026.12"));    // other client
    // The shared component keeps its filter.
    EXPECT_EQ(store.tblSave->filter(), kFilterListed);
    // The filter text and its switch are separate settings, so text left in place would not prove
    // that the filter is still on.
    EXPECT_TRUE(store.tblSave->filtered());
}

TEST_F(Register, CopyFilesByMaskSkipsLockFilesHiddenFilesAndFolders)
{
    TempDir tmp;
    tmp.write("src/tree.dbf", "t");
    // An upper-case extension must still match the lower-case mask "*.dbf".
    tmp.write("src/KAPCSOL.DBF", "k");
    tmp.write("src/~tree.dbf", "lock");
    tmp.write("src/.hidden.dbf", "h");
    tmp.write("src/sub.dbf/inner.txt", "folder named like a table");
    tmp.write("src/text.doc", "d");
    QDir().mkpath(tmp.file("dst"));
    ScriptedDialogs dialogs;
    EXPECT_TRUE(CopyFilesByMask(tmp.file("src"), tmp.file("dst"), "*.dbf"));
    // Hidden entries and folders are listed too, so a lock file, hidden file or folder copied by
    // mistake would show up here.
    QStringList copied = QDir(tmp.file("dst")).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::NoDotAndDotDot);
    copied.sort();
    EXPECT_EQ(copied, QStringList({"KAPCSOL.DBF", "tree.dbf"}));
    // With no file matching the mask the result is false, and as the next check shows, no message
    // appears.
    EXPECT_FALSE(CopyFilesByMask(tmp.file("src"), tmp.file("dst"), "*.vts"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Register, CopyFilesByMaskWarnsForAFileThatFailsAndGoesOn)
{
    TempDir tmp;
    tmp.write("src/a.vts", "a");
    tmp.write("src/b.vts", "b");
    QDir().mkpath(tmp.file("dst/a.vts"));   // a folder where the copy of a.vts should go
    ScriptedDialogs dialogs;
    // The result is true although a.vts could not be copied, so a caller cannot read true as
    // "everything was copied"; the message is the only sign of the failure.
    EXPECT_TRUE(CopyFilesByMask(tmp.file("src"), tmp.file("dst"), "*.vts"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], "Másolási hiba !!! " + tmp.file("src/a.vts"));
    EXPECT_TRUE(QFileInfo(tmp.file("dst/b.vts")).isFile());
}

TEST_F(Register, DocumentsFolderIsOneValidNameBuiltTheSameWayEveryTime)
{
    const QString base = program.documents() + "/Kestro26 dokumentumok/";
    EXPECT_EQ(DocumentsFolderFor("AB", "Alfa Kft.", "2026.01", "2026.12"),
              base + "AB. Alfa Kft. - (2026.01-2026.12)");
    // Characters that file names refuse become "_"; the result is one folder level.
    const QString odd = DocumentsFolderFor("AB", "Alfa/Béta: \"Gamma\" <Kft.>?*|\\", "2026.01",
                                           "2026.12");
    EXPECT_EQ(odd, base + "AB. Alfa_Béta_ _Gamma_ _Kft._____ - (2026.01-2026.12)");
    ASSERT_TRUE(QDir().mkpath(odd));
    // A slash left in the client name would have made a deeper path, and the parent would no
    // longer be the base folder.
    EXPECT_EQ(QFileInfo(odd).absolutePath() + '/', base);

    // A long name: the register shows 50 characters, the new dialog's list 96. Both give
    // the same folder.
    const QString longName = QString(60, QChar('x'));
    // Equality holds only if the name is cut at 50 characters or sooner before the period is
    // added.
    EXPECT_EQ(DocumentsFolderFor("AB", longName, "2026.01", "2026.12"),
              DocumentsFolderFor("AB", longName.left(50), "2026.01", "2026.12"));
    // The start-up's folder of the sample dossier follows the same rule.
    EXPECT_EQ(DocumentsFolder("AB", "Alfa/Béta: \"Gamma\" <Kft.>?*|\\", "2026.01", "2026.12"), odd);
    EXPECT_EQ(DocumentsFolder("AB", longName, "2026.01", "2026.12"),
              DocumentsFolderFor("AB", longName, "2026.01", "2026.12"));
    // Dots and spaces are dropped from the end only; the dot inside "AB. Alfa" above stays.
    // Windows does not keep such endings in folder names.
    EXPECT_EQ(SafeFolderName("Kft. . "), "Kft");
    EXPECT_EQ(SafeFolderName(QString("a") + QChar(9) + "b"), "a_b");
}

TEST_F(Register, FolderChecksBeforeOpeningOrCreating)
{
    const QString dossier = makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    // An empty text means that no problem was found; otherwise the text is the message that
    // describes it.
    EXPECT_TRUE(DossierFolderProblem(dossier).isEmpty());
    QFile::rename(dossier + "/tree.dbf", dossier + "/TREE.DBF");
    EXPECT_TRUE(DossierFolderProblem(dossier).isEmpty()) << "found whatever its case";
    QFile::remove(dossier + "/TREE.DBF");
    EXPECT_TRUE(DossierFolderProblem(dossier).contains("tree.dbf"));
    EXPECT_TRUE(DossierFolderProblem(dossier + "_x").contains("mappája nem található"));

    const QString tmpl = makeTemplate(program, "K");
    EXPECT_TRUE(TemplateFolderProblem(tmpl).isEmpty());
    QFile::remove(tmpl + "/tree.dbf");
    EXPECT_FALSE(TemplateFolderProblem(tmpl).isEmpty());
    EXPECT_FALSE(TemplateFolderProblem(program.file("Data\\Orig\\Q")).isEmpty());
    // Qt reads an empty path as the current directory, so an empty template path has to be
    // reported as a problem in its own right.
    EXPECT_FALSE(TemplateFolderProblem(QString()).isEmpty());
}

TEST_F(Register, EveryOpenKeepsAnotherSummaryCopy)
{
    const QString dossier = makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    // The source is found under a lower-case name too, while the copies are still named with a
    // capital "Osszes".
    QFile::rename(dossier + "/Osszes.vts", dossier + "/osszes.vts");
    QFile original(dossier + "/osszes.vts");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    ScriptedDialogs dialogs;
    const QDateTime t1(QDate(2026, 3, 4), QTime(9, 5, 7));
    const QString c1 = KeepSummaryCopy(dossier, t1);
    // 61 seconds move both minute and second, from 09_05_07 to 09_06_08.
    const QString c2 = KeepSummaryCopy(dossier, t1.addSecs(61));
    EXPECT_EQ(c1, dossier + "/Osszes_2026_03_04_-_09_05_07.vts");
    EXPECT_EQ(c2, dossier + "/Osszes_2026_03_04_-_09_06_08.vts");
    for (const QString& c : {c1, c2}) {
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The dossier opened again within a second, twice: each copy of that second is kept,
    // and the summary changed in between shows which is which.
    QFile summary(dossier + "/osszes.vts");
    ASSERT_TRUE(summary.open(QIODevice::WriteOnly | QIODevice::Truncate));
    summary.write("second version");
    // Closing writes out the buffered text, so the next copies see the second version.
    summary.close();
    const QString c3 = KeepSummaryCopy(dossier, t1);
    const QString c4 = KeepSummaryCopy(dossier, t1);
    // The plain name for this second already belongs to c1, so the suffix starts at _2 and then
    // goes to _3; c1 must keep its old bytes.
    EXPECT_EQ(c3, dossier + "/Osszes_2026_03_04_-_09_05_07_2.vts");
    EXPECT_EQ(c4, dossier + "/Osszes_2026_03_04_-_09_05_07_3.vts");
    const std::pair<QString, QByteArray> kept[] = {
        {c1, bytes}, {c2, bytes}, {c3, "second version"}, {c4, "second version"}};
    for (const auto& [path, content] : kept) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(f.readAll(), content) << path.toStdString();
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Without a summary workbook: the copy warning, no copy.
    QFile::remove(dossier + "/osszes.vts");
    // A failed copy is reported to the caller as an empty path.
    EXPECT_TRUE(KeepSummaryCopy(dossier, t1.addSecs(120)).isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Másolási hiba !!! "));
}

TEST_F(Register, SettingsKeyAndNewRegisterRow)
{
    addClient("AB", "Alfa Kereskedelmi Kft.");
    WriteSettingsKey("AB", "2026.01", "2026.12", "2026.12.31 10:00", "03");
    SettingsKey k = ReadSettingsKey();
    EXPECT_EQ(k.id, "AB");
    EXPECT_EQ(k.from, "2026.01");
    EXPECT_EQ(k.to, "2026.12");
    // The key was written with a time after the date; only the date part comes back.
    EXPECT_EQ(k.balanceDate, "2026.12.31");
    EXPECT_EQ(k.methodCode, "03");
    // The names are filled in only when the call asks for them with true, as the next read does.
    EXPECT_TRUE(k.clientName.isEmpty());
    k = ReadSettingsKey(true);
    EXPECT_EQ(k.clientName, "Alfa Kereskedelmi Kft.");
    EXPECT_EQ(k.methodName, "Pénzügyi vállalkozás");
    EXPECT_EQ(ClientName("AB"), "Alfa Kereskedelmi Kft.");
    EXPECT_TRUE(ClientName("ZZ").isEmpty());

    AppendNewDossierRow("AB", "2026.01", "2026.12", "2026.12.31", "03",
                        QDateTime(QDate(2026, 2, 1), QTime(8, 0, 0)));
    // Adding the row leaves the shared register component closed.
    EXPECT_FALSE(store.tblSave->active());
    const QList<RegisterRow> rows = AllRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, "AB");
    EXPECT_EQ(rows[0].balanceDate, "2026.12.31");
    EXPECT_EQ(rows[0].methodCode, "03");
    EXPECT_EQ(rows[0].location, "N");
    EXPECT_EQ(rows[0].created, "2026.02.01 08:00:00");
    // A new row carries the same moment as its creation and its last use.
    EXPECT_EQ(rows[0].last, "2026.02.01 08:00:00");
    EXPECT_EQ(rows[0].user, "1");
    EXPECT_EQ(rows[0].status, "1");
    EXPECT_TRUE(rows[0].savePath.isEmpty());
    EXPECT_TRUE(HasRow("AB", "2026.01", "2026.12", "03"));
    // The method code is part of the match here, unlike in PeriodTaken, which looks at client and
    // period alone.
    EXPECT_FALSE(HasRow("AB", "2026.01", "2026.12", "02"));
}
