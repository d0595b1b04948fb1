// The program's one list of the tables it knows: which of them start-up needs, and how a
// folder or an archive's listing that puts something other than a file in a table's
// place, or lacks a table start-up needs, is told.
#include "common/FileBytes.h"
#include "common/TempDir.h"
#include "core/KnownTables.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

namespace {

using KnownTables::AtStart;
using KnownTables::Keeper;

const QStringList kRootTables = {"work.dbf",   "save.dbf",   "ceg.dbf",      "partner.dbf",
                                 "modszer.dbf", "status.dbf", "tablafel.dbf", "progress.dbf"};

} // namespace

// Start-up judges the eight tables the program keeps at Data's root for itself, and lets
// only the one it makes anew be missing; the controller's tables it leaves to the
// controller, which finds its own layouts and catalogues in the same list.
TEST(KnownTables, StartUpJudgesTheEightRootTablesAndOnlyProgressMayBeMissing)
{
    QSet<QString> judged, mayBeMissing;
    for (const KnownTables::Table& t : KnownTables::all()) {
        if (t.atStart == AtStart::Unchecked)
            continue;
        EXPECT_EQ(t.folder, QString()) << t.name.toStdString();
        EXPECT_EQ(t.keeper, Keeper::Store) << t.name.toStdString();
        EXPECT_FALSE(t.fields.isEmpty()) << t.name.toStdString();
        judged << t.name;
        if (t.atStart == AtStart::MadeAnew)
            mayBeMissing << t.name;
    }
    EXPECT_EQ(judged, QSet<QString>(kRootTables.begin(), kRootTables.end()));
    EXPECT_EQ(mayBeMissing, QSet<QString>{"progress.dbf"});
    // work, save and ceg come first: a folder without them is no data folder at all
    ASSERT_GE(KnownTables::all().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(KnownTables::all().at(i).name, kRootTables.at(i));

    QStringList controller, keyed;
    for (const KnownTables::Table& t : KnownTables::keptBy(Keeper::Controller)) {
        controller << t.name;
        if (!t.index.isEmpty()) {
            keyed << t.index;
            EXPECT_FALSE(t.tags.isEmpty()) << t.index.toStdString();
        }
    }
    EXPECT_EQ(controller, QStringList({"fokadat.dbf", "foktorzs.dbf", "fokjel.dbf", "treeorig.dbf",
                                       "treeures.dbf", "xml_info.dbf"}));
    EXPECT_EQ(keyed, QStringList({"foktorzs.mdx", "fokjel.mdx"}));
}

// A folder laid out as Data: a folder, a link or anything but a plain file in a known
// table's place is named by its path as spelled on disk; a table start-up needs that is
// not there as a plain file is named too. Names are matched ignoring case.
TEST(KnownTables, AFolderInATablesPlaceAndAMissingNeededTableAreNamed)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& root)> change;
        QString notAFile;
        QString missing;
    };
    const auto removed = [](const char* rel) { return [rel](const QString& r) { ASSERT_TRUE(QFile::remove(r + '/' + rel)); }; };
    const auto folderFor = [](const char* rel) {
        return [rel](const QString& r) {
            QFile::remove(r + '/' + rel);
            ASSERT_TRUE(QDir().mkpath(r + '/' + rel + "/benne"));
        };
    };
    const Case cases[] = {
        {"a sound folder", [](const QString&) {}, "", ""},
        {"no partner.dbf", removed("partner.dbf"), "", "partner.dbf"},
        {"no tablafel.dbf", removed("tablafel.dbf"), "", "tablafel.dbf"},
        {"no progress.dbf (made anew)", removed("progress.dbf"), "", ""},
        {"names in capitals",
         [](const QString& r) {
             ASSERT_TRUE(QFile::rename(r + "/status.dbf", r + "/STATUS.DBF"));
             ASSERT_TRUE(QDir().rename(r + "/Save", r + "/SAVE"));
         },
         "", ""},
        {"a folder named partner.dbf", folderFor("partner.dbf"), "partner.dbf", "partner.dbf"},
        {"a folder named progress.dbf", folderFor("progress.dbf"), "progress.dbf", ""},
        {"a link named status.dbf",
         [](const QString& r) {
             QFile::remove(r + "/status.dbf");
             ASSERT_TRUE(QFile::link(r + "/modszer.dbf", r + "/status.dbf"));
         },
         "status.dbf", "status.dbf"},
        {"a dossier's tree as a folder", folderFor("Save/AB_2026.01_2026.12_02/tree.dbf"),
         "Save/AB_2026.01_2026.12_02/tree.dbf", ""},
        {"a template's attachments as a folder, in another case",
         [](const QString& r) { ASSERT_TRUE(QDir().mkpath(r + "/orig/k/KAPCSOL.DBF")); }, "orig/k/KAPCSOL.DBF", ""},
        {"a controller catalogue as a folder", folderFor("foktorzs.mdx"), "foktorzs.mdx", ""},
        {"a ledger table as a folder", folderFor("XML/Tetelek.dbf"), "XML/Tetelek.dbf", ""},
        {"a chamber code table as a folder", folderFor("xmlstat/btipus.dbf"), "xmlstat/btipus.dbf", ""},
        // not a known place: the root holds no tree, and "Misc" no tables
        {"tree.dbf at the root", folderFor("tree.dbf"), "", ""},
        {"partner.dbf under Misc", folderFor("Misc/partner.dbf"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString root = dir.file("Data");
        for (const QString& t : kRootTables)
            writeFile(root + '/' + t, "t");
        for (const char* rel : {"Save/AB_2026.01_2026.12_02/tree.dbf", "Save/AB_2026.01_2026.12_02/kapcsol.dbf",
                                "Orig/K/tree.dbf", "foktorzs.dbf", "foktorzs.mdx", "XML/Tetelek.dbf",
                                "xmlstat/btipus.dbf", "Misc/leiras.doc"})
            writeFile(root + '/' + rel, "t");
        c.change(root);
        EXPECT_EQ(KnownTables::firstNotAFile(root), c.notAFile);
        EXPECT_EQ(KnownTables::firstMissingAtStart(root), c.missing);
    }
}

// The same judged from an archive's listing, before a byte is unpacked: the folder a
// member lies in is a folder even when the listing names no folder member for it, and
// both separators and a leading "./" are read as archivers write them.
TEST(KnownTables, AListingIsJudgedTheSameWay)
{
    const auto file = [](const QString& path) { return ArchiveMember{path, 1, false, false, false, true, false}; };
    const auto folder = [](const QString& path) { return ArchiveMember{path, 0, true, false, false, true, false}; };
    const auto backup = [&](const QStringList& leftOut) {
        std::vector<ArchiveMember> m;
        for (const QString& t : kRootTables)
            if (!leftOut.contains(t))
                m.push_back(file(t));
        m.push_back(folder("Save"));
        m.push_back(folder("Save/AB_2026.01_2026.12_02"));
        m.push_back(file("Save/AB_2026.01_2026.12_02/tree.dbf"));
        m.push_back(file("Misc/leiras.doc"));
        return m;
    };
    struct Case
    {
        const char* name;
        std::vector<ArchiveMember> members;
        QString notAFile;
        QString missing;
    };
    std::vector<Case> cases = {
        {"a whole backup", backup({}), "", ""},
        {"an older one without progress.dbf", backup({"progress.dbf"}), "", ""},
        {"no modszer.dbf", backup({"modszer.dbf"}), "", "modszer.dbf"},
        {"no status.dbf", backup({"status.dbf"}), "", "status.dbf"},
    };
    {
        std::vector<ArchiveMember> m = backup({"partner.dbf"});
        m.push_back(file("./Partner.DBF"));
        cases.push_back({"partner.dbf as ./Partner.DBF", m, "", ""});
    }
    {
        std::vector<ArchiveMember> m = backup({"partner.dbf"});
        m.push_back(folder("partner.dbf"));
        cases.push_back({"a folder member named partner.dbf", m, "partner.dbf", "partner.dbf"});
    }
    {
        std::vector<ArchiveMember> m = backup({"tablafel.dbf"});
        m.push_back(file("tablafel.dbf/benne.txt"));
        cases.push_back({"a file inside a folder named tablafel.dbf", m, "tablafel.dbf", "tablafel.dbf"});
    }
    {
        std::vector<ArchiveMember> m = backup({});
        m.push_back(file("Save\\AB_2026.01_2026.12_02\\kapcsol.dbf\\x"));
        cases.push_back({"a dossier's attachments as a folder, with backslashes", m,
                         "Save/AB_2026.01_2026.12_02/kapcsol.dbf", ""});
    }
    {
        std::vector<ArchiveMember> m = backup({});
        m.push_back(folder("fokjel.mdx"));
        cases.push_back({"a controller catalogue as a folder", m, "fokjel.mdx", ""});
    }
    {
        std::vector<ArchiveMember> m = backup({});
        m.push_back(folder("Misc/partner.dbf"));
        cases.push_back({"a folder named partner.dbf under Misc", m, "", ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KnownTables::firstNotAFileListed(c.members), c.notAFile);
        EXPECT_EQ(KnownTables::firstMissingAtStartListed(c.members), c.missing);
    }
}
