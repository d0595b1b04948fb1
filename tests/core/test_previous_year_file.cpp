// Finding a document of the same client's dossier of an earlier year, in an earlier
// edition's installation or in this one.
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "core/EarlierEdition.h"
#include "core/PreviousYearFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// An installation's data folder with a register, as the edition search recognises it.
QString install(const TempDir& machine, const QString& folder)
{
    machine.write(folder + "/Data/save.dbf", "register");
    return machine.file(folder + "/Data");
}

// Creates an empty file below a data folder and returns its full path for comparison with the
// search result. The parent folders come first, because opening a QFile does not create them. The
// open is checked with EXPECT, since ASSERT cannot be used in a function that returns a value.
QString put(const QString& dataFolder, const QString& relative)
{
    const QString path = dataFolder + '/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}

struct EarlierDossierFile : ::testing::Test
{
    // The search roots and the program folder are process-wide. Clearing them here also covers a
    // test that stops early at a failed ASSERT, and keeps later tests from looking into a deleted
    // temporary folder.
    ~EarlierDossierFile() override
    {
        SetEarlierEditionSearchRoots({});
        AppPaths::setProgramFolder(QString());
    }
};

} // namespace

// Both period years go back by the same count while the months, client code and method stay:
// "AB_2026.07_2027.06_02" one year back is "AB_2025.07_2026.06_02". The client code may itself
// hold an underscore, as in "A_B", so the first one does not end it. Zero years back, a missing
// period or a plain file name gives an empty key.
TEST(EarlierDossierKeys, OnlyThePeriodsMove)
{
    const struct
    {
        const char* key;
        int back;
        const char* expected;
    } cases[] = {
        {"AB_2026.01_2026.12_02", 1, "AB_2025.01_2025.12_02"},
        {"AB_2026.07_2027.06_02", 1, "AB_2025.07_2026.06_02"},
        {"AB_2026.01_2026.12_02", 3, "AB_2023.01_2023.12_02"},
        // A client code that looks like a year keeps it.
        {"2026_2026.01_2026.12_01", 1, "2026_2025.01_2025.12_01"},
        {"A_B_2026.04_2027.03_05", 2, "A_B_2024.04_2025.03_05"},
        {"AB_2026.01_2026.12_02", 0, ""},
        {"AB_2026.01_02", 1, ""},
        {"osszes.vts", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(EarlierDossierKey(c.key, c.back), QString::fromLatin1(c.expected));
    }
}

TEST_F(EarlierDossierFile, EarlierEditionFirstThenThisInstallationIgnoringLetterCase)
{
    // Each row lays out one machine and names the file that must be found. The key is that of the
    // current dossier, so the wanted file lies under the key moved one year back. For example,
    // "AB_2025.07_2026.06_02" leads to "AB_2024.07_2025.06_02" in Kestro25.
    const struct
    {
        const char* name;
        const char* programFolder;    // this installation
        const char* edition;          // the earlier edition's installation, or none
        const char* key;
        const char* inEdition;        // below the edition's Data folder, or none
        const char* inOwn;            // below this installation's Data folder, or none
        const char* document;         // the file name asked for
        int expected;                 // 0 none, 1 the edition's file, 2 this installation's
    } cases[] = {
        {"ordinary year", "p/Kestro26", "q/Kestro25", "AB_2026.01_2026.12_02",
         "Save/AB_2025.01_2025.12_02/I.A1.doc", nullptr, "I.A1.doc", 1},
        {"year-crossing period in this installation", "p/Kestro26", "q/Kestro25",
         "AB_2026.07_2027.06_02", nullptr, "Save/AB_2025.07_2026.06_02/I.A1.doc", "I.A1.doc",
         2},
        {"year-crossing period in the earlier edition", "p/Kestro26", "q/Kestro25",
         "AB_2025.07_2026.06_02", "Save/AB_2024.07_2025.06_02/I.A1.doc", nullptr, "I.A1.doc",
         1},
        {"the earlier edition wins over this installation", "p/Kestro26", "q/Kestro25",
         "AB_2026.01_2026.12_02", "Save/AB_2025.01_2025.12_02/I.A1.doc",
         "Save/AB_2025.01_2025.12_02/I.A1.doc", "I.A1.doc", 1},
        {"dossier in the edition lacks the file", "p/Kestro26", "q/Kestro25",
         "AB_2026.01_2026.12_02", "Save/AB_2025.01_2025.12_02/I.A2.doc",
         "Save/AB_2025.01_2025.12_02/I.A1.doc", "I.A1.doc", 2},
        {"program folder path holding 2026", "2026/Kestro26 2026", nullptr,
         "AB_2026.01_2026.12_02", nullptr, "Save/AB_2025.01_2025.12_02/I.A1.doc", "I.A1.doc",
         2},
        {"edition folder path holding 2026", "p/Kestro26", "2026/Kestro25",
         "AB_2026.01_2026.12_02", "Save/AB_2025.01_2025.12_02/III.A1.vts", nullptr,
         "III.A1.vts", 1},
        {"other letter case on disk", "p/Kestro26", "q/kestro25",
         "AB_2026.01_2026.12_02", "SAVE/ab_2025.01_2025.12_02/i.a1.DOC", nullptr, "I.A1.doc",
         1},
        {"other letter case in this installation", "p/Kestro26", nullptr,
         "ab_2026.01_2026.12_02", nullptr, "save/AB_2025.01_2025.12_02/Osszes.VTS",
         "osszes.vts", 2},
        {"another method's dossier only", "p/Kestro26", "q/Kestro25", "AB_2026.01_2026.12_02",
         "Save/AB_2025.01_2025.12_01/I.A1.doc", "Save/AB_2025.01_2025.12_01/I.A1.doc",
         "I.A1.doc", 0},
        {"no earlier edition and nothing here", "p/Kestro26", nullptr, "AB_2026.01_2026.12_02",
         nullptr, nullptr, "I.A1.doc", 0},
        {"the same year is not the previous one", "p/Kestro26", "q/Kestro25",
         "AB_2026.01_2026.12_02", "Save/AB_2026.01_2026.12_02/I.A1.doc",
         "Save/AB_2026.01_2026.12_02/I.A1.doc", "I.A1.doc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that a file laid down for one cannot satisfy the next.
        TempDir machine;
        const QString own = install(machine, c.programFolder);
        AppPaths::setProgramFolder(machine.file(c.programFolder) + '/');
        QString edition;
        if (c.edition)
            edition = install(machine, c.edition);
        // The root holds this installation as well as the earlier edition, so the search has to
        // tell them apart.
        SetEarlierEditionSearchRoots({machine.path()});
        QString inEdition, inOwn;
        if (c.inEdition)
            inEdition = put(edition, c.inEdition);
        if (c.inOwn)
            inOwn = put(own, c.inOwn);
        const QString found = FindEarlierDossierFile(c.key, 1, c.document);
        // Code 0 expects a null QString, which compares equal to an empty one. Comparing full
        // paths also shows which installation supplied the file, even where both hold the same
        // name.
        const QString expected = c.expected == 1 ? inEdition : c.expected == 2 ? inOwn : QString();
        EXPECT_EQ(found, expected);
    }
}

// The number of years back also selects the edition: from 2026, two years back is looked for in
// Kestro24. Three years back has no Kestro23 to look in, so this installation's own copy is found.
// Four years back exists nowhere and gives an empty path.
TEST_F(EarlierDossierFile, YearsFurtherBackAreKeptByTheirOwnEdition)
{
    TempDir machine;
    const QString own = install(machine, "p/Kestro26");
    AppPaths::setProgramFolder(machine.file("p/Kestro26") + '/');
    const QString e25 = install(machine, "q/Kestro25");
    const QString e24 = install(machine, "q/Kestro24");
    SetEarlierEditionSearchRoots({machine.path()});
    const QString twoBack = put(e24, "Save/AB_2024.01_2024.12_02/osszes.vts");
    put(e25, "Save/AB_2024.01_2024.12_02/osszes.vts");   // not the edition of that year
    const QString threeBack = put(own, "Save/AB_2023.01_2023.12_02/osszes.vts");
    EXPECT_EQ(FindEarlierDossierFile("AB_2026.01_2026.12_02", 2, "osszes.vts"), twoBack);
    EXPECT_EQ(FindEarlierDossierFile("AB_2026.01_2026.12_02", 3, "osszes.vts"), threeBack);
    EXPECT_EQ(FindEarlierDossierFile("AB_2026.01_2026.12_02", 4, "osszes.vts"), QString());
    // A name is a file of the dossier, never a path out of it.
    put(own, "Save/AB_2025.01_2025.12_02/sub/x.vts");
    // The file does exist under the right dossier, so the empty result comes from the slash in the
    // name and not from a missing file.
    EXPECT_EQ(FindEarlierDossierFile("AB_2026.01_2026.12_02", 1, "sub/x.vts"), QString());
}
