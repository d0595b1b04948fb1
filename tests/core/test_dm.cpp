/*
 * Exercises Tdm, the object holding the program's tables and data sources, against the dBASE files
 * under Data. The fixture gives each test its own ProgramFolder and Tdm. Tables are opened through
 * Tdm::OpenTable, with an index file and tag where a test passes them, and CloseAll closes what
 * was opened. Lookup fields and filters are read on the same components, so a result depends on
 * which other tables are open at that moment.
 */
#include "common/ProgramFolder.h"
#include "core/uDM.h"

#include <gtest/gtest.h>

namespace {
struct DataStore : ::testing::Test
{
    // Declared before the store, so it is constructed first and destroyed last: the folder is in
    // place for the store's whole life.
    ProgramFolder program;
    Tdm store;
};
} // namespace

TEST_F(DataStore, EveryCatalogueComponentExistsWithItsDataSource)
{
    // findChild matches on the object name, so a component that exists but was never given its
    // name fails here too.
    for (const char* name : {"tblPartner", "tblPartnerKeres", "tblPartnerImport", "tblModszer",
                             "tblSave", "tblStatus", "tblWork", "tblCeg", "tblProgress",
                             "tblTree", "tblKapcsol", "tblTreeExport", "tblTreeIn",
                             "tblTreeInsert", "tblTreeOut", "tblFokarton", "tblXMLStat16",
                             "tblQuery"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(store.findChild<QObject*>(name), nullptr);
    }
    EXPECT_NE(store.findChild<DbfDataSource*>("dsrSave"), nullptr);
    EXPECT_EQ(store.dsrSave->dataset(), store.tblSave);
    // The settings record's data source is bound to no table.
    EXPECT_EQ(store.dsrWork->dataset(), nullptr);
}

TEST_F(DataStore, CreationLeavesNoTableOpen)
{
    store.DataModuleCreate();
    for (DbfTable* t : store.tables())
        EXPECT_FALSE(t->active()) << t->objectName().toStdString();
}

// Record counts are those of the installed files, before any test appends to them.
TEST_F(DataStore, InstalledTablesHoldTheirRows)
{
    Tdm::OpenTable(store.tblModszer, "Data\\modszer.dbf");
    EXPECT_EQ(store.tblModszer->recordCount(), 6);
    Tdm::OpenTable(store.tblWork, "Data\\work.dbf");
    EXPECT_EQ(store.tblWork->recordCount(), 1);
    EXPECT_EQ(store.tblWork->fieldByName("UTVONAL_28").asString(), "-");
    Tdm::OpenTable(store.tblStatus, "Data\\status.dbf");
    EXPECT_EQ(store.tblStatus->recordCount(), 7);
    Tdm::OpenTable(store.tblPartner, "Data\\partner.dbf", "Data\\partner.mdx", "partner");
    // The search needs the partner tag opened above, and the next check reads the record it lands
    // on, hence ASSERT.
    ASSERT_TRUE(store.tblPartner->findKey({"00"}));
    EXPECT_FALSE(store.tblPartner->fieldByName("PA_HNEV1").asString().isEmpty());
    store.CloseAll();
}

TEST_F(DataStore, RegisterLookupsShowOnlyWhileTheLookedUpTablesAreOpen)
{
    Tdm::OpenTable(store.tblSave, "Data\\save.dbf", "Data\\save.mdx", "SAVE_1");
    // The row refers to partner 00 and method 02. MEGNEVEZES and MODSZERNEV are not stored here;
    // they are looked up through those two codes.
    store.tblSave->append();
    store.tblSave->fieldByName("ID").setAsString("00");
    store.tblSave->fieldByName("TOL").setAsString("2026.01");
    store.tblSave->fieldByName("IG").setAsString("2026.12");
    store.tblSave->fieldByName("MODSZER").setAsString("02");
    store.tblSave->fieldByName("HOL_VAN").setAsString("N");
    store.tblSave->post();
    EXPECT_EQ(store.tblSave->fieldByName("MEGNEVEZES").asString(), "");
    EXPECT_EQ(store.tblSave->fieldByName("MODSZERNEV").asString(), "");
    Tdm::OpenTable(store.tblPartner, "Data\\partner.dbf", "Data\\partner.mdx", "partner");
    Tdm::OpenTable(store.tblModszer, "Data\\modszer.dbf");
    // The row is neither reposted nor moved to again; opening the other two tables is enough for
    // its lookups to fill.
    const QString name = store.tblSave->fieldByName("MEGNEVEZES").asString();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 50);
    EXPECT_EQ(store.tblSave->fieldByName("MODSZERNEV").asString(), "Kisvállalkozás");
    store.CloseAll();
}

TEST_F(DataStore, SettingsLookupsAreCutToTheirLength)
{
    Tdm::OpenTable(store.tblPartner, "Data\\partner.dbf", "Data\\partner.mdx", "partner");
    store.tblPartner->append();
    store.tblPartner->fieldByName("PA_AZON").setAsString("AB");
    store.tblPartner->fieldByName("PA_HNEV1").setAsString("Árvíztűrő Tükörfúrógép Kft.");
    store.tblPartner->fieldByName("PA_UTCA").setAsString("Hosszú Szőlőskert utca 125");   // 25
    store.tblPartner->post();
    Tdm::OpenTable(store.tblWork, "Data\\work.dbf");
    store.tblWork->edit();
    // Points the settings record at the partner just added, so both lookups below read that row.
    store.tblWork->fieldByName("ID").setAsString("AB");
    store.tblWork->post();
    // The street is cut to 20 characters, in the middle of "utca". Accented letters count as one
    // character each, not as their UTF-8 bytes. The 27-character name fits whole.
    EXPECT_EQ(store.tblWork->fieldByName("U_UTCA").asString(), "Hosszú Szőlőskert ut");
    EXPECT_EQ(store.tblWork->fieldByName("MEGNEVEZES").asString(), "Árvíztűrő Tükörfúrógép Kft.");
    store.CloseAll();
}

TEST_F(DataStore, AFilterStaysOnTheComponentForItsNextUser)
{
    Tdm::OpenTable(store.tblSave, "Data\\save.dbf", "Data\\save.mdx", "SAVE_1");
    for (const char* where : {"N", "L", "N"}) {
        store.tblSave->append();
        store.tblSave->fieldByName("ID").setAsString("00");
        store.tblSave->fieldByName("HOL_VAN").setAsString(where);
        store.tblSave->post();
    }
    store.tblSave->setFilter("HOL_VAN = 'N'");
    store.tblSave->setFiltered(true);
    store.tblSave->close();
    // Another operation opens the register later: the bin rows stay hidden. The installed
    // sample dossier's row is one of those listed.
    Tdm::OpenTable(store.tblSave, "Data\\save.dbf", "Data\\save.mdx", "SAVE_1");
    // Two appended N rows and the installed one; the L row is filtered out.
    EXPECT_EQ(store.tblSave->recordCount(), 3);
    // Filtering is still switched on, so the new expression applies at once and the L row makes
    // four.
    store.tblSave->setFilter("HOL_VAN = 'N' or HOL_VAN = 'L'");
    EXPECT_EQ(store.tblSave->recordCount(), 4);
    store.CloseAll();
}
