#include "platform/files/OwnWorkNames.h"

#include <gtest/gtest.h>

// The names the program gives its work files, as it makes them, against names a user
// gives files that only look similar: the list must take every one of the first and
// none of the second, since backups leave out and archives refuse what it takes.
TEST(OwnWorkNames, TakesEveryWorkNameWeMakeAndNoUserName)
{
    const struct
    {
        const char* name;
        bool ours;
    } cases[] = {
        // file-set journals, done marks, their temporaries and locks
        {".kestro-set-ledger.journal", true},
        {".kestro-set-ledger.done", true},
        {".kestro-set-data.journal.tmp", true},
        {".kestro-set-resort.lock", true},
        // the old entries a set keeps aside
        {"kapcsol.dbt.kestro-old-resort", true},
        {"XML.kestro-old-ledger", true},
        // row rollback records, in either case of the table's suffix
        {"partner.dbf.3k9x0q1.undo", true},
        {"CEG.DBF.a1.undo", true},
        // work folders and their locks: archiver, commands, controller, update staging
        {".kestro7z-Ab12Cd", true},
        {".kestro7z-Ab12Cd.lock", true},
        {".kestro-work-resort-x1Y2z3", true},
        {".kestro-work-update-x1Y2z3.lock", true},
        {".controller-Qw12eR", true},
        {".controller-Qw12eR.lock", true},
        {".kibontas-Qw12eR", true},
        {".kestro-restore-Data", true},
        {".kestro-backup-4242", true},
        {".kestro-pdf-Zx98yW", true},
        {".xlsx-Zx98yW", true},
        // a table switched through new files and a marker, and an earlier version's marker
        {".kestro-new-partner.dbf", true},
        {".kestro-new-tree.DBT", true},
        {".kestro-switch-partner.dbf", true},
        {".kestro-switch-partner.dbf.new", true},
        {"partner.dbf.switch", true},
        // what users name their files
        {"partner.dbf", false},
        {"osszes.vts.backup", false},
        {"III.A1.vts.2026v1", false},
        {"a.dbf.123456", false},
        {"partner.dbf.new", false},
        {"tree.DBT.new", false},
        {"jegyzet.undo", false},
        {"kestro.txt", false},
        {".rejtett", false},
        {"kontroll.xlsx", false},
        {".xlsx-regi-masolat", false},
        {"switch.dbf", false},
        {"new.dbf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsOwnWorkName(name), c.ours);
        EXPECT_EQ(IsOwnWorkName("Save/AB_2026.01_2026.12_02/" + name), c.ours);
        EXPECT_EQ(HasOwnWorkPart("Save\\AB_2026.01_2026.12_02\\" + name), c.ours);
        EXPECT_EQ(HasOwnWorkPart(name + "/I_A.doc"), c.ours);
    }
}
