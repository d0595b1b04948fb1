/*
 * Defines the layout, index tags and path of each ledger table as plain values, and joins them in
 * one catalogue that the lookup, component set-up and creation code work from. Small builders turn
 * names and widths into field and index definitions, the layout functions list them in order, and
 * catalogue() pairs each layout with a component name and file. byComponent() finds an entry,
 * pointComponents() hands path and tags to the data store's components, and create() writes an
 * empty table. No state is kept: each call builds its lists anew, so callers own what they get.
 */
#include "ledger/LedgerTables.h"

#include "core/AppPaths.h"
#include "core/uDM.h"
#include "platform/dbf/DbfTable.h"

#include <QDir>

namespace LedgerTables {
namespace {

// The width counts bytes, and as LedgerTableWriter stores text in the one-byte code page 1250, it
// is also the number of characters that fit.
FieldDef c(const char* name, int width)
{
    return {QString::fromLatin1(name), FieldType::Character, width, 0};
}
// The width covers the whole number as text, with sign, point and decimals: 17 with 2 decimals
// leaves 14 places before the point, or 13 digits for a negative value.
FieldDef n(const char* name, int width, int decimals)
{
    return {QString::fromLatin1(name), FieldType::Numeric, width, decimals};
}
FieldDef amount(const char* name)
{
    return n(name, AmountWidth, AmountDecimals);
}
// Four binary bytes, not digits, so a count in a row from LedgerTableWriter::startRow() reads as 0
// until it is put.
FieldDef i(const char* name)
{
    return {QString::fromLatin1(name), FieldType::Integer, 4, 0};
}
// Serves single-field keys only; a key joined from several fields goes through
// IndexDef::fromExpression, as in fokart2Tags().
IndexDef tag(const char* name, const char* field)
{
    IndexDef d;
    d.name = QString::fromLatin1(name);
    d.fields = QStringList{QString::fromLatin1(field)};
    return d;
}

} // namespace

// The closing backslash is needed, because catalogue() appends file names directly: "Data\XML\" +
// "Hiba.dbf".
QString xmlFolder()
{
    return QStringLiteral("Data\\XML\\");
}

QList<FieldDef> xmlAdatok()
{
    return {c("xmlverzio", 20), c("nev", 50), c("verzio", 20), c("datum", 19)};
}

QList<FieldDef> cegadatok()
{
    return {c("nev", 100),      c("adoszam", 13), c("tol", 10),     c("ig", 10),
            c("penznem", 5),    c("penzegys", 15), c("orszag", 40), c("telepules", 40),
            c("irszam", 10),    c("koztnev", 40), c("koztjell", 30), c("hazszam", 7),
            c("epulet", 3),     c("lepcsohaz", 3), c("emelet", 4),  c("ajto", 4),
            c("kap_tart", 50),  c("telefon", 15)};
}

QList<FieldDef> ellenorzes()
{
    // dBase keeps ten characters of a field name: "szamlaszamok" and "bizonylatok" are
    // stored cut, and every reader uses the cut names.
    return {c("szamlalok", 30), i("naplok"),     i("idoszakok"),  i("szamlaszam"),
            i("partnerek"),     i("rogzitok"),   i("bizonylato"), i("tetelek")};
}

QList<FieldDef> szSzamCsop()
{
    // 254 is the widest character field dBase stores.
    constexpr int w = 254;
    return {c("vevo", w),  c("szallito", w), c("penztar", w), c("bank", w),
            c("deviza", w), c("beafa", w),   c("viafa", w),   c("koafa", w)};
}

QList<FieldDef> naplok()
{
    return {c("kod", 3), c("nev", 20)};
}

QList<FieldDef> szamlaszamok()
{
    return {c("kod", 10), c("tkod", 10), c("nev", 50), c("itkod", 10), c("inev", 50)};
}

QList<FieldDef> partnerek()
{
    return {c("kod", 10), c("tkod", 10), c("nev", 50)};
}

// The date is text, not a date field, so an empty or invalid one can still be stored; code that
// needs a real date must check it first.
QList<FieldDef> bizonylatok()
{
    return {c("bizid", 10), c("naplo", 3), c("bizszam", 50), c("datum", 10), c("idoszak", 3)};
}

// bizid has the same width of 10 here as in the voucher table, so an item's value can be looked up
// through the "i_bizid" tag without padding or cutting.
QList<FieldDef> tetelek()
{
    return {c("bizid", 10),    c("tetid", 5),      c("szoveg", 50),   c("tartozik", 20),
            c("kovetel", 20),  amount("osszeg"),   amount("devosszeg"), c("devnem", 5),
            amount("afaalap"), c("afakulcs", 10),  c("partner", 10),  c("puazo", 20),
            c("teljdatum", 10), c("fizdatum", 10), c("szt", 1),       c("sztetid", 10),
            c("rogzito", 3),   c("rogzitve", 19)};
}

QList<FieldDef> hiba()
{
    return {c("status", 10), c("megnevezes", 50), i("sor"), c("a_hibas_ad", 50),
            c("bizid", 10),  c("tetid", 5)};
}

// Some fields are narrower than their namesakes in the staging tables: a voucher number has 15
// characters here against 50 in bizonylatok(), and ROGZITVE 16 against 19 in tetelek(). A longer
// value can't be held in full.
QList<FieldDef> fokarton()
{
    return {c("BIZONY_AZ", 10),  c("NAPLO_AZ", 10),   c("NAPLO", 20),      c("BIZONYSZAM", 15),
            c("GE_DATUM", 10),   c("IDOSZ_AZ", 10),   c("IDOSZAK", 20),    c("TETEL_AZ", 10),
            c("SZOVEG", 50),     c("T_SZAMLA", 10),   c("TSZAMLA", 10),    c("T_MEGNEV", 50),
            c("K_SZAMLA", 10),   c("KSZAMLA", 10),    c("K_MEGNEV", 50),   amount("OSSZEG"),
            amount("OSSZEG_DEV"), c("DEVIZANE", 7),   amount("AFA_ALAP"), c("AFA_KULCS", 20),
            c("PARTN_KOD", 10),  c("PARTN_MNEV", 50), c("PENZ_U_AZ", 20),  c("TELJ_DATUM", 10),
            c("FIZHAT_IDO", 10), c("SZT_TETEL", 1),   c("SZT_TETELA", 10), c("ROGZ_KOD", 5),
            c("ROGZITO", 50),    c("ROGZITVE", 16)};
}

// Three files share this layout, so a change here reaches all of them. GE_DATUM and BIZONYSZAM are
// also named in the key of fokart2Tags() and must be renamed together with it.
QList<FieldDef> fokart2()
{
    return {c("BIZONYSZAM", 15), c("GE_DATUM", 10),   c("T_SZAMLA", 10),  c("K_SZAMLA", 10),
            amount("OSSZEG_T"),  amount("OSSZEG_K"),  c("SZOVEG", 50),    c("PARTNER", 10),
            c("PARTN_MNEV", 50), c("NAPLO", 20),      c("IDOSZAK", 20),   c("TELJ_DATUM", 10),
            c("FIZHAT_IDO", 10), c("ROGZ_KOD", 5),    c("ROGZITVE", 16)};
}

QList<FieldDef> fokart3()
{
    return {c("BIZONY_AZ", 10), c("NAPLO_AZ", 10), c("IDOSZ_AZ", 10),
            c("T_SZAMLA", 10),  c("T_MEGNEV", 50), amount("OSSZEG_T"),
            c("K_SZAMLA", 10),  c("K_MEGNEV", 50), amount("OSSZEG_K")};
}

QList<FieldDef> fokartd3()
{
    return {c("BIZONY_AZ", 10), c("NAPLO_AZ", 10), c("IDOSZ_AZ", 10), c("FOKSZAMLA", 10),
            c("MEGNEV", 50),    amount("OSSZEG"),  c("JELLEG", 1)};
}

// The amount widths are written out here, so changing AmountWidth or AmountDecimals doesn't reach
// this table.
QList<FieldDef> lista()
{
    return {c("SZAMLASZAM", 10), c("CSOP_NEV_1", 50), c("CSOP_NEV_2", 50), c("MEGNEVEZES", 50),
            c("JELLEG", 1),     n("NYITO", 17, 2),   n("NYITO_T", 17, 2), n("NYITO_K", 17, 2),
            c("NYITO_J", 1),    n("TARTOZIK", 17, 2), n("KOVETEL", 17, 2), n("EGYENLEG", 17, 2),
            c("EGYENLEG_J", 1), n("ZARO", 17, 2),    n("ZARO_K", 17, 2),  n("ZARO_T", 17, 2),
            c("ZARO_J", 1)};
}

// Five tables use this tag, and each of their layouts must keep a field called "kod".
QList<IndexDef> kodTags()
{
    return {tag("i_kod", "kod")};
}

QList<IndexDef> bizonylatokTags()
{
    return {tag("i_bizid", "bizid")};
}

// The key is text, so it sorts by character: voucher "10" comes before "9".
QList<IndexDef> fokartonTags()
{
    return {tag("i_bizonyszam", "BIZONYSZAM")};
}

// GE_DATUM fills its ten characters in each key, so the voucher number starts at the eleventh:
// rows sort by date first, then by voucher number within a date.
QList<IndexDef> fokart2Tags()
{
    return {IndexDef::fromExpression(QStringLiteral("iBIZSZAM"),
                                     QStringLiteral("GE_DATUM + BIZONYSZAM"))};
}

QList<IndexDef> listaTags()
{
    return {tag("iSZAMLASZAM", "SZAMLASZAM")};
}

// The first thirteen entries lie in the XML folder and the last six outside it; a new table must
// go into the right group to keep the creation order. Only "tblFokarton" names an index file.
QList<Table> catalogue()
{
    const QString x = xmlFolder();
    auto t = [](const char* comp, const QString& path, QList<FieldDef> fields,
                QList<IndexDef> tags = {}, const QString& indexFile = QString()) {
        return Table{QString::fromLatin1(comp), path, indexFile, std::move(fields),
                     std::move(tags)};
    };
    return {
        t("tblFokarton", x + "fokarton.dbf", fokarton(), fokartonTags(), x + "fokarton.mdx"),
        t("tblHiba", x + "Hiba.dbf", hiba()),
        t("tblXMLAdatok", x + "XMLAdatok.dbf", xmlAdatok()),
        t("tblCegadatok", x + "Cegadatok.dbf", cegadatok()),
        t("tblEllenorzes", x + "Ellenorzes.dbf", ellenorzes()),
        t("tblSzSzamCsop", x + "SzSzamCsop.dbf", szSzamCsop()),
        t("tblNaplok", x + "Naplok.dbf", naplok(), kodTags()),
        t("tblIdoszakok", x + "Idoszakok.dbf", naplok(), kodTags()),
        t("tblSzamlaszamok", x + "Szamlaszamok.dbf", szamlaszamok(), kodTags()),
        t("tblPartnerek", x + "Partnerek.dbf", partnerek(), kodTags()),
        t("tblRogzitok", x + "Rogzitok.dbf", partnerek(), kodTags()),
        t("tblBizonylatok", x + "Bizonylatok.dbf", bizonylatok(), bizonylatokTags()),
        t("tblTetelek", x + "Tetelek.dbf", tetelek()),
        t("tblFokarton2", QStringLiteral("Data\\fokart2.dbf"), fokart2(), fokart2Tags()),
        t("tblFokarton3", QStringLiteral("Data\\fokart3.dbf"), fokart3()),
        t("tblFokartonD3", QStringLiteral("Data\\fokartd3.dbf"), fokartd3()),
        t("tblLista", QStringLiteral("lista.dbf"), lista(), listaTags()),
        t("tblFokartonD", QStringLiteral("Data\\fokartd.dbf"), fokart2(), fokart2Tags()),
        t("tblFokartonD2", QStringLiteral("Data\\fokartd2.dbf"), fokart2(), fokart2Tags()),
    };
}

// The case of the name is ignored. An unknown name gives an entry whose path and field list are
// empty, so check it before creating or opening anything.
Table byComponent(const QString& component)
{
    for (const Table& t : catalogue())
        if (t.component.compare(component, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

DbfTable* component(Tdm& store, const Table& table)
{
    for (DbfTable* t : store.tables())
        if (t->objectName().compare(table.component, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

bool ensureXmlFolder()
{
    const QString folder = AppPaths::path(xmlFolder());
    return QDir().mkpath(folder);
}

// Entries without a component in the store are skipped silently, so a store holding only some of
// the tables works too.
void pointComponents(Tdm& store)
{
    for (const Table& t : catalogue())
        if (DbfTable* table = component(store, t)) {
            Tdm::PointTable(table, t.path, t.indexFile);
            // The tags are known to the component, so a lost catalogue is rebuilt.
            table->setIndexDefs(t.tags);
        }
}

// Only the fields and tags come from the entry; its own path is ignored and `nativePath` alone
// decides where the file goes.
void create(const Table& table, const QString& nativePath)
{
    DbfTable::createTable(nativePath, table.fields, table.tags);
}

} // namespace LedgerTables
