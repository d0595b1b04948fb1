/*
 * Checks how Windows-style paths are mapped onto the disk, and how a dossier's folder, method
 * names, captions and start-up globals are derived. The program folder and the dossier variables
 * are process-wide, so the tests set them first and then compare what the functions build from
 * them.
 */
#include "common/ProgramFolder.h"
#include "core/AppPaths.h"
#include "workspace/uMainState.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(AppPaths, WindowsLiteralsBecomeNativePathsFoundWhateverTheirCase)
{
    TempDir tmp;
    tmp.write("Data/Save/00_2026.01_2026.12_02/Osszes.vts", "x");
    AppPaths::setProgramFolder(tmp.path());
    EXPECT_EQ(AppPaths::native("Data\\Save\\x.dbf"), "Data/Save/x.dbf");
    // The file exists as "Osszes.vts" under "Data"; any spelling finds it.
    const QString expected = tmp.file("Data/Save/00_2026.01_2026.12_02/Osszes.vts");
    EXPECT_EQ(AppPaths::path("data\\SAVE\\00_2026.01_2026.12_02\\osszes.vts"), expected);
    // A file that is not there keeps the spelling asked for, below what does exist.
    EXPECT_EQ(AppPaths::path("Data\\Save\\uj.dbf"), tmp.file("Data/Save/uj.dbf"));
    EXPECT_EQ(AppPaths::path("DATA\\Save\\uj.dbf"), tmp.file("Data/Save/uj.dbf"));
    // The temporary folder goes away with this test, so the shared setting must not keep pointing
    // at it.
    AppPaths::setProgramFolder(QString());
}

TEST(DossierState, FoldersAndMethods)
{
    ProgramFolder program;
    EXPECT_EQ(DossierFolder("00", "2026.01", "2026.12", "02"),
              program.path() + "/Data/Save/00_2026.01_2026.12_02");
    const struct { const char* code; const char* letter; const char* name; } methods[] = {
        {"01", "M", "Mikrovállalkozás"},       {"02", "K", "Kisvállalkozás"},
        {"03", "P", "Pénzügyi vállalkozás"},   {"04", "T", "Takarékszövetkezet"},
        {"05", "O", "Vezérelt összköltséges"}, {"06", "F", "Vezérelt forgalmi költséges"},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(m.code);
        EXPECT_EQ(MethodLetter(m.code), m.letter);
        EXPECT_EQ(MethodName(m.code), QString::fromUtf8(m.name));
        // The lookup takes a code as well as a name, so a caller need not know which of the two it
        // holds.
        EXPECT_EQ(MethodCodeOf(m.code), m.code);
        EXPECT_EQ(MethodCodeOf(QString::fromUtf8(m.name)), m.code);
        EXPECT_TRUE(MethodTemplateFolder(m.code).endsWith(QStringLiteral("/Data/Orig/") + m.letter + "/"));
    }
    // An unknown code or name gives an empty text, not a default method.
    EXPECT_TRUE(MethodLetter("07").isEmpty());
    EXPECT_TRUE(MethodCodeOf("Ismeretlen").isEmpty());
    // The other names of the same methods, as other tables and windows write them.
    const struct { const char* name; const char* code; } aliases[] = {
        {"Mikróvállalkozás", "01"},
        {" Kisvállalkozás összköltséges ", "05"},
        {"Kisvállalkozás forgalmi költséges", "06"},
        {"Kisvállalkozás", "02"},
        {"", ""},
    };
    // Surrounding blanks are ignored, and the whole name decides: "Kisvállalkozás összköltséges"
    // is "05" although it begins with "Kisvállalkozás", which alone is "02". Matching by prefix
    // would confuse them.
    for (const auto& a : aliases) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(MethodCodeOf(QString::fromUtf8(a.name)), a.code);
    }
    EXPECT_EQ(DocumentsFolder("00", "Minta Kft.", "2026.01", "2026.12"),
              program.documents() + "/Kestro26 dokumentumok/00. Minta Kft. - (2026.01-2026.12)");
}

TEST(DossierState, CaptionsAndMonthsAndStartUpValues)
{
    MainTitle = "Kestro26 v1.01";
    EXPECT_EQ(MainCaptionClosed(), "Kestro26 v1.01");
    EXPECT_EQ(MainCaptionOpen("00. Minta Kft.", "2026.01", "2026.12", "02"),
              "Kestro26 v1.01 - [ 00. Minta Kft. ( 2026.01 - 2026.12 ) - Kisvállalkozás ]");
    const QStringList months = BuildPeriodMonths();
    // Three years of twelve months; this must hold before the list is indexed. Entry 12 is
    // therefore January of the second year, 2027.01.
    ASSERT_EQ(months.size(), 36);
    EXPECT_EQ(months.first(), "2026.01");
    EXPECT_EQ(months[12], "2027.01");
    EXPECT_EQ(months.last(), "2028.12");

    // Each of these gets a value that differs from its reset value, so the checks below prove that
    // the reset wrote it.
    CurrentClientId = "AB";
    LoadedNodeType = "5";
    LoadedNodeId = "00010";
    CurrentWorkbookFileType = 11;
    ResetDossierState();
    EXPECT_TRUE(CurrentClientId.isEmpty());
    EXPECT_TRUE(CurrentDocumentsFolder.isEmpty());
    EXPECT_TRUE(OpenedSavePath.isEmpty());
    // The node type goes back to the text "0", while the node id becomes empty.
    EXPECT_EQ(LoadedNodeType, "0");
    EXPECT_TRUE(LoadedNodeId.isEmpty());
    EXPECT_EQ(CurrentWorkbookFileType, 12);
    EXPECT_TRUE(CurrentDate.isValid());
}
