/*
 * Builds the ledger's tables in a program folder and compares what is then on disk with a list
 * written out by hand. kTables gives the path, layout and tags expected for each component, and
 * layoutText turns an opened table's field definitions into the same notation, so that plain
 * strings can be compared. The table tests keep one order: make the XML folder, create the files,
 * point the store's components at them, and only then open a component. Two tests also append
 * rows, to check the order an index tag gives and the exact storage of large amounts.
 */
#include "common/ProgramFolder.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/DbfTable.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A layout written out the way the tables are documented: NAME type width[,decimals].
QString layoutText(const QList<FieldDef>& fields)
{
    // Fields are joined in table order with one blank between them. A character field "kod" of
    // length 10 becomes "KOD C10"; a numeric field also gets its decimals, so "osszeg" of length
    // 17 with 2 decimals becomes "OSSZEG N17,2". The type letter is the character code behind the
    // FieldType value.
    QStringList parts;
    for (const FieldDef& f : fields) {
        QString p = f.name.toUpper() + ' ' + QChar(char(f.type)) + QString::number(f.length);
        if (f.type == FieldType::Numeric)
            p += ',' + QString::number(f.decimals);
        parts << p;
    }
    return parts.join(QStringLiteral(" "));
}

// One expected table. The members point at string literals, which live as long as the program, and
// the tests decode them as Latin-1, so the texts here must stay within that character set.
struct Expected
{
    const char* component;
    const char* relativePath;
    const char* layout;
    const char* tags; // tag names, blank-separated
};

// Rows are found by component name, so their order is free, but their number must equal the
// catalogue's. Field order inside a layout does matter, because the whole string is compared. An
// empty tags text stands for a table without index definitions.
const Expected kTables[] = {
    {"tblXMLAdatok", "Data/XML/XMLAdatok.dbf", "XMLVERZIO C20 NEV C50 VERZIO C20 DATUM C19", ""},
    {"tblCegadatok", "Data/XML/Cegadatok.dbf",
     "NEV C100 ADOSZAM C13 TOL C10 IG C10 PENZNEM C5 PENZEGYS C15 ORSZAG C40 TELEPULES C40 "
     "IRSZAM C10 KOZTNEV C40 KOZTJELL C30 HAZSZAM C7 EPULET C3 LEPCSOHAZ C3 EMELET C4 AJTO C4 "
     "KAP_TART C50 TELEFON C15",
     ""},
    {"tblEllenorzes", "Data/XML/Ellenorzes.dbf",
     "SZAMLALOK C30 NAPLOK I4 IDOSZAKOK I4 SZAMLASZAM I4 PARTNEREK I4 ROGZITOK I4 BIZONYLATO I4 "
     "TETELEK I4",
     ""},
    {"tblSzSzamCsop", "Data/XML/SzSzamCsop.dbf",
     "VEVO C254 SZALLITO C254 PENZTAR C254 BANK C254 DEVIZA C254 BEAFA C254 VIAFA C254 KOAFA C254",
     ""},
    {"tblNaplok", "Data/XML/Naplok.dbf", "KOD C3 NEV C20", "i_kod"},
    {"tblIdoszakok", "Data/XML/Idoszakok.dbf", "KOD C3 NEV C20", "i_kod"},
    {"tblSzamlaszamok", "Data/XML/Szamlaszamok.dbf",
     "KOD C10 TKOD C10 NEV C50 ITKOD C10 INEV C50", "i_kod"},
    {"tblPartnerek", "Data/XML/Partnerek.dbf", "KOD C10 TKOD C10 NEV C50", "i_kod"},
    {"tblRogzitok", "Data/XML/Rogzitok.dbf", "KOD C10 TKOD C10 NEV C50", "i_kod"},
    {"tblBizonylatok", "Data/XML/Bizonylatok.dbf",
     "BIZID C10 NAPLO C3 BIZSZAM C50 DATUM C10 IDOSZAK C3", "i_bizid"},
    {"tblTetelek", "Data/XML/Tetelek.dbf",
     "BIZID C10 TETID C5 SZOVEG C50 TARTOZIK C20 KOVETEL C20 OSSZEG N17,2 DEVOSSZEG N17,2 "
     "DEVNEM C5 AFAALAP N17,2 AFAKULCS C10 PARTNER C10 PUAZO C20 TELJDATUM C10 FIZDATUM C10 "
     "SZT C1 SZTETID C10 ROGZITO C3 ROGZITVE C19",
     ""},
    {"tblHiba", "Data/XML/Hiba.dbf",
     "STATUS C10 MEGNEVEZES C50 SOR I4 A_HIBAS_AD C50 BIZID C10 TETID C5", ""},
    {"tblFokarton", "Data/XML/fokarton.dbf",
     "BIZONY_AZ C10 NAPLO_AZ C10 NAPLO C20 BIZONYSZAM C15 GE_DATUM C10 IDOSZ_AZ C10 IDOSZAK C20 "
     "TETEL_AZ C10 SZOVEG C50 T_SZAMLA C10 TSZAMLA C10 T_MEGNEV C50 K_SZAMLA C10 KSZAMLA C10 "
     "K_MEGNEV C50 OSSZEG N17,2 OSSZEG_DEV N17,2 DEVIZANE C7 AFA_ALAP N17,2 AFA_KULCS C20 "
     "PARTN_KOD C10 PARTN_MNEV C50 PENZ_U_AZ C20 TELJ_DATUM C10 FIZHAT_IDO C10 SZT_TETEL C1 "
     "SZT_TETELA C10 ROGZ_KOD C5 ROGZITO C50 ROGZITVE C16",
     "i_bizonyszam"},
    {"tblFokarton2", "Data/fokart2.dbf",
     "BIZONYSZAM C15 GE_DATUM C10 T_SZAMLA C10 K_SZAMLA C10 OSSZEG_T N17,2 OSSZEG_K N17,2 "
     "SZOVEG C50 PARTNER C10 PARTN_MNEV C50 NAPLO C20 IDOSZAK C20 TELJ_DATUM C10 FIZHAT_IDO C10 "
     "ROGZ_KOD C5 ROGZITVE C16",
     "iBIZSZAM"},
    {"tblFokartonD", "Data/fokartd.dbf",
     "BIZONYSZAM C15 GE_DATUM C10 T_SZAMLA C10 K_SZAMLA C10 OSSZEG_T N17,2 OSSZEG_K N17,2 "
     "SZOVEG C50 PARTNER C10 PARTN_MNEV C50 NAPLO C20 IDOSZAK C20 TELJ_DATUM C10 FIZHAT_IDO C10 "
     "ROGZ_KOD C5 ROGZITVE C16",
     "iBIZSZAM"},
    {"tblFokartonD2", "Data/fokartd2.dbf",
     "BIZONYSZAM C15 GE_DATUM C10 T_SZAMLA C10 K_SZAMLA C10 OSSZEG_T N17,2 OSSZEG_K N17,2 "
     "SZOVEG C50 PARTNER C10 PARTN_MNEV C50 NAPLO C20 IDOSZAK C20 TELJ_DATUM C10 FIZHAT_IDO C10 "
     "ROGZ_KOD C5 ROGZITVE C16",
     "iBIZSZAM"},
    {"tblFokarton3", "Data/fokart3.dbf",
     "BIZONY_AZ C10 NAPLO_AZ C10 IDOSZ_AZ C10 T_SZAMLA C10 T_MEGNEV C50 OSSZEG_T N17,2 "
     "K_SZAMLA C10 K_MEGNEV C50 OSSZEG_K N17,2",
     ""},
    {"tblFokartonD3", "Data/fokartd3.dbf",
     "BIZONY_AZ C10 NAPLO_AZ C10 IDOSZ_AZ C10 FOKSZAMLA C10 MEGNEV C50 OSSZEG N17,2 JELLEG C1",
     ""},
    {"tblLista", "lista.dbf",
     "SZAMLASZAM C10 CSOP_NEV_1 C50 CSOP_NEV_2 C50 MEGNEVEZES C50 JELLEG C1 NYITO N17,2 "
     "NYITO_T N17,2 NYITO_K N17,2 NYITO_J C1 TARTOZIK N17,2 KOVETEL N17,2 EGYENLEG N17,2 "
     "EGYENLEG_J C1 ZARO N17,2 ZARO_K N17,2 ZARO_T N17,2 ZARO_J C1",
     "iSZAMLASZAM"},
};

struct LedgerCatalogue : ::testing::Test
{
    // Members are destroyed in reverse order, so the store goes before the folder its tables point
    // into. Keep this order when adding members.
    ProgramFolder program;
    Tdm store;
};

} // namespace

TEST_F(LedgerCatalogue, MissingXmlFolderIsCreated)
{
    // The folder is removed first and its absence asserted, so that the later isDir check can only
    // pass if the call made it.
    QDir(program.file("Data\\XML")).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(program.file("Data\\XML")));
    EXPECT_TRUE(LedgerTables::ensureXmlFolder());
    EXPECT_TRUE(QFileInfo(program.file("Data\\XML")).isDir());
    EXPECT_TRUE(LedgerTables::ensureXmlFolder()); // an existing folder is fine
}

TEST_F(LedgerCatalogue, EveryTableIsCreatedAndReadsBackItsLayoutAndTags)
{
    ASSERT_TRUE(LedgerTables::ensureXmlFolder());
    const QList<LedgerTables::Table> all = LedgerTables::catalogue();
    // The loop over kTables below would not notice a table that exists only in the catalogue; this
    // count does.
    ASSERT_EQ(all.size(), int(std::size(kTables)));
    for (const LedgerTables::Table& t : all)
        LedgerTables::create(t, AppPaths::path(t.path));
    LedgerTables::pointComponents(store);

    for (const Expected& e : kTables) {
        SCOPED_TRACE(e.component);
        const LedgerTables::Table t = LedgerTables::byComponent(QString::fromLatin1(e.component));
        // Stops here if the lookup gave another entry, before its path and component are used for
        // the checks that follow.
        ASSERT_EQ(t.component, QString::fromLatin1(e.component));
        DbfTable* table = LedgerTables::component(store, t);
        ASSERT_NE(table, nullptr);
        // The component points at the documented file under the program folder.
        EXPECT_EQ(QFileInfo(table->tableName()).canonicalFilePath(),
                  QFileInfo(program.file(QString::fromLatin1(e.relativePath))).canonicalFilePath());
        table->open();
        EXPECT_EQ(layoutText(table->fieldDefs()), QString::fromLatin1(e.layout));
        // The tag names are joined with blanks in the order of the index definitions, so a table
        // with several tags would need them in that same order in kTables.
        QStringList tags;
        for (const IndexDef& d : table->indexDefs())
            tags << d.name;
        EXPECT_EQ(tags.join(' '), QString::fromLatin1(e.tags));
        EXPECT_EQ(table->recordCount(), 0);
        table->close();
    }
}

TEST_F(LedgerCatalogue, JoinedItemsNameTheirIndexFileAndKeyTheExpressionTag)
{
    ASSERT_TRUE(LedgerTables::ensureXmlFolder());
    for (const LedgerTables::Table& t : LedgerTables::catalogue())
        LedgerTables::create(t, AppPaths::path(t.path));
    LedgerTables::pointComponents(store);
    // Exactly one index file is expected on the component. Its name is compared in lower case, so
    // the case in which the path was stored does not matter.
    ASSERT_EQ(store.tblFokarton->indexFiles().size(), 1);
    EXPECT_EQ(QFileInfo(store.tblFokarton->indexFiles().first()).fileName().toLower(),
              QStringLiteral("fokarton.mdx"));
    EXPECT_TRUE(QFileInfo::exists(program.file("Data\\XML\\fokarton.mdx")));
    EXPECT_TRUE(QFileInfo::exists(program.file("lista.mdx")));

    // The card query's tag orders by date, then voucher number.
    store.tblFokarton2->setIndexName(QStringLiteral("iBIZSZAM"));
    store.tblFokarton2->open();
    // The rows are appended out of order on purpose. Z9 has the highest number but the earliest
    // date, so it comes first only if the date leads the key; A1 and B2 share a date, so their
    // order shows that the number breaks the tie.
    const char* rows[][2] = {{"2026-02-01", "B2"}, {"2026-01-15", "Z9"}, {"2026-02-01", "A1"}};
    for (auto& r : rows) {
        store.tblFokarton2->append();
        store.tblFokarton2->fieldByName("GE_DATUM").setAsString(r[0]);
        store.tblFokarton2->fieldByName("BIZONYSZAM").setAsString(r[1]);
        store.tblFokarton2->post();
    }
    // Walking from first to eof follows the tag set before opening, so the collected numbers are
    // in key order and not in the order of appending.
    QStringList order;
    for (store.tblFokarton2->first(); !store.tblFokarton2->eof(); store.tblFokarton2->next())
        order << store.tblFokarton2->fieldByName("BIZONYSZAM").asString();
    EXPECT_EQ(order.join(','), QStringLiteral("Z9,A1,B2"));
    store.tblFokarton2->close();
}

TEST_F(LedgerCatalogue, AmountFieldsHoldTheLargestAmountsToTheFiller)
{
    ASSERT_TRUE(LedgerTables::ensureXmlFolder());
    const LedgerTables::Table t = LedgerTables::byComponent(QStringLiteral("tblTetelek"));
    LedgerTables::create(t, AppPaths::path(t.path));
    LedgerTables::pointComponents(store);
    store.tblTetelek->open();
    // A VAT base of ten million forint, the widest amount with a sign and one with
    // fourteen digits before the decimal mark.
    const char* values[] = {"10000000.00", "-9999999999999.99", "12345678901234.50"};
    // Both long values fill the 17 places of N17,2 exactly: a sign, 13 digits, the point and 2
    // decimals, or 14 digits, the point and 2 decimals. The lower-case field name finds the field
    // stored as AFAALAP.
    for (const char* v : values) {
        store.tblTetelek->append();
        store.tblTetelek->fieldByName("afaalap").setAsString(v);
        store.tblTetelek->post();
    }
    // The amounts are compared as whole hundredths, 10000000.00 being 1000000000, so that no
    // rounding of a floating-point number can hide a lost digit.
    const qint64 expected[] = {1000000000LL, -999999999999999LL, 1234567890123450LL};
    // k advances together with the record, which pairs each row with its value because this table
    // has no tag and is read in the order of appending.
    int k = 0;
    for (store.tblTetelek->first(); !store.tblTetelek->eof(); store.tblTetelek->next(), ++k)
        EXPECT_EQ(store.tblTetelek->fieldByName("afaalap").asHundredths(), expected[k]) << values[k];
    store.tblTetelek->close();
}
