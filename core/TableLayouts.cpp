/*
 * Spells out in code the fields and index tags of the program's tables; each call builds a fresh
 * list, so the functions keep no state and may be called in any order. Callers either ask for a
 * layout directly or go through byName() and tagsByName(), which choose by table name.
 * registerIndexDefs() hands two of the tag lists to DbfTable under their catalogues' file names.
 * Tag expressions and code tables refer to fields of these layouts by name or width, so a change
 * to a field has to be carried through to them.
 */
#include "TableLayouts.h"

#include "platform/dbf/DbfTable.h"

namespace TableLayouts {
namespace {
// Character field. DBF field names hold at most ten characters, a limit that names such as
// "MEGNEVEZES" and "UTVONAL_28" just reach.
FieldDef C(const char* name, int len)
{
    return {QString::fromLatin1(name), FieldType::Character, len, 0};
}
// Numeric field. The length counts the sign and the decimal point too: N(x, 15, 2) leaves 12
// places before the point.
FieldDef N(const char* name, int len, int dec = 0)
{
    return {QString::fromLatin1(name), FieldType::Numeric, len, dec};
}
} // namespace

QList<FieldDef> partner()
{
    QList<FieldDef> f = {C("PA_AZON", 2),     C("PA_RNEV", 30),    C("PA_HNEV1", 100),
                         C("PA_HNEV2", 100),  C("PA_IRSZAM", 10),  C("PA_HELYSEG", 40),
                         C("PA_UTCA", 40),    C("PA_HAZSZAM", 20), C("PA_ADOSZAM", 13),
                         C("CEGBEJSZAM", 20), C("STATJELZSZ", 20), C("STDAZON", 10)};
    // Adds PA_E1 to PA_E6 after the twelve fixed fields, 18 in all.
    for (int i = 1; i <= 6; ++i)
        f << FieldDef{QStringLiteral("PA_E%1").arg(i), FieldType::Character, 50, 0};
    return f;
}

QList<FieldDef> modszer()
{
    return {C("ID", 2), C("MODSZNEV", 50)};
}

// ID, TOL, IG and MODSZER make up the keys in saveTags(), so renaming one of them or changing its
// width alters those keys as well. UTVONAL has 254 characters, the widest a dBASE character field
// can be.
QList<FieldDef> save()
{
    return {C("ID", 2),         C("TOL", 7),      C("IG", 7),         C("FORDNAP", 10),
            C("MODSZER", 2),    C("HOL_VAN", 1),  C("UTVONAL", 254),  C("EV", 4),
            C("LETREJOTT", 19), C("UTOLSO", 19),  C("USER", 1),       C("STATUS", 1),
            N("NYITOKEPZ", 6)};
}

QList<FieldDef> zaro()
{
    return {C("KOD", 2), C("MEGNEVEZES", 50), C("TOL", 7), C("IG", 7), C("MODSZER", 30),
            C("UTVONAL", 200)};
}

QList<FieldDef> tablafel()
{
    return {C("NEV", 40), N("TABLA", 3), N("SOR", 5), N("OSZLOPTOL", 3), C("TARTALOM", 120),
            C("VEGE", 10)};
}

QList<FieldDef> status()
{
    return {C("KOD", 1), C("MEGNEVEZES", 40)};
}

QList<FieldDef> work()
{
    QList<FieldDef> f = {C("STATUS", 20),   C("ID", 2),        C("TOL", 7),
                         C("IG", 7),        C("FORDNAP", 10),  C("MODSZER", 2),
                         C("HASZNALAT", 19), C("UT_ARCH", 19), C("VERZIO", 20),
                         C("UPGRADE", 50)};
    // Makes 19 path fields, UTVONAL_10 to UTVONAL_28, one for each number in the range. They stand
    // between UPGRADE and INTERNET, so widening the range moves the last two fields further back
    // in the record.
    for (int i = 10; i <= 28; ++i)
        f << FieldDef{QStringLiteral("UTVONAL_%1").arg(i), FieldType::Character, 254, 0};
    f << C("INTERNET", 1) << C("MISC", 20);
    return f;
}

QList<FieldDef> ceg()
{
    return {C("NEV_R", 30),     C("NEV_H", 100),    C("ADOSZAM", 13),   C("IRSZAM", 10),
            C("TELEPULES", 40), C("UTCA", 40),      C("HAZSZAM", 20),   C("TELEFON", 20),
            C("FAX", 20),       C("MOBIL", 20),     C("V_IG_SZAM", 20), C("CEGBIRO", 20),
            C("KAMARA", 20),    C("ONKORM", 20),    C("KSH", 20),       C("BANKSZAM", 30),
            C("WEB", 50),       C("EMAIL", 50),     C("KV_NEV", 50),    C("KV_KAMARA", 6),
            C("KV_IRSZAM", 10), C("KV_TELEP", 40),  C("KV_UTCA", 40),   C("KV_HAZSZAM", 20),
            C("KO_NEV", 50)};
}

QList<FieldDef> progress()
{
    return {C("PROGRESS", 10), C("ARCH_UT", 254)};
}

QList<FieldDef> tree()
{
    return {C("ID", 5),         N("LEVEL", 2),     C("TYPE", 1),      C("SHORT", 15),
            C("TEXT", 200),     C("NAME", 100),    N("SHEET", 3),     C("STATUS", 1),
            C("CHECKED", 1),    C("USER", 1),      C("DATETIME", 19), C("READONLY", 1),
            N("ZOOM", 4),       C("HEADLINE", 20), C("PAGEORIENT", 1), N("PAGE_FROW", 5),
            C("LINK_TYPE", 1),  C("LAST_COL", 1)};
}

QList<FieldDef> kapcsol()
{
    // The path of a linked file can be long: it lives in the memo file.
    return {C("ID", 5), C("TYPE", 1), C("NAME", 100),
            {QStringLiteral("UTVONAL"), FieldType::Memo, 10, 0}};
}

// N(17, 2) leaves 14 places before the decimal point, a minus sign included. fokjel() gives its
// OSSZEG the same width, so an amount that fits here fits there too.
QList<FieldDef> fokadat()
{
    // Amounts as wide as the ledger import's: a large company's yearly sums overflow
    // twelve digits.
    return {C("BIZONY_AZ", 10),  C("NAPLO_AZ", 10),   C("NAPLO", 20),     C("BIZONYSZAM", 15),
            C("GE_DATUM", 10),   C("IDOSZ_AZ", 10),   C("IDOSZAK", 20),   C("TETEL_AZ", 10),
            C("SZOVEG", 50),     C("T_SZAMLA", 10),   C("T_MEGNEV", 50),  C("K_SZAMLA", 10),
            C("K_MEGNEV", 50),   N("OSSZEG", 17, 2),  N("OSSZEG_DEV", 17, 2), C("DEVIZANE", 7),
            N("AFA_ALAP", 17, 2), C("AFA_KULCS", 20), C("PARTN_KOD", 10), C("PARTN_MNEV", 50),
            C("PENZ_U_AZ", 20),  C("TELJ_DATUM", 10), C("FIZHAT_IDO", 10), C("SZT_TETEL", 1),
            C("SZT_TETELA", 10), C("ROGZ_KOD", 5),    C("ROGZITO", 50),   C("ROGZITVE", 16)};
}

QList<FieldDef> foktorzs()
{
    return {C("FOKSZAM", 10), C("MEGNEVEZES", 50)};
}

QList<FieldDef> fokjel()
{
    return {C("FOKSZAM", 10), C("TIPUS", 1), C("JELOLVE", 1), N("OSSZEG", 17, 2)};
}

// Shares most field names with tree(), but LEVEL and SHEET are four-byte binary integers here and
// numeric text there, and ROW exists only here. The two layouts can't stand in for each other.
QList<FieldDef> controllerTree()
{
    const auto I = [](const char* name) {
        return FieldDef{QString::fromLatin1(name), FieldType::Integer, 4, 0};
    };
    return {C("ID", 5), I("LEVEL"), C("TEXT", 200), I("SHEET"), I("ROW"), C("USER", 1)};
}

QList<FieldDef> xmlInfo()
{
    return {C("IDOPONT", 19), C("CEGNEV", 100), C("ADOSZAM", 13), C("TOL", 10), C("IG", 10)};
}

// The tag is called iFOKSZAM here but plain FOKSZAM in fokjelTags(), though both index the field
// FOKSZAM; code choosing a tag by name has to use the right one for each table.
QList<IndexDef> foktorzsTags()
{
    return {IndexDef::fromExpression(QStringLiteral("iFOKSZAM"), QStringLiteral("FOKSZAM"))};
}

QList<IndexDef> fokjelTags()
{
    return {IndexDef::fromExpression(QStringLiteral("FOKSZAM"), QStringLiteral("FOKSZAM"))};
}

// Lists the index catalogues beside their tables, so whoever handles the set by this list takes
// the .mdx files along with the .dbf files.
QStringList controllerFiles()
{
    return {QStringLiteral("fokadat.dbf"), QStringLiteral("foktorzs.dbf"),
            QStringLiteral("foktorzs.mdx"), QStringLiteral("fokjel.dbf"),
            QStringLiteral("fokjel.mdx"),   QStringLiteral("treeorig.dbf"),
            QStringLiteral("xml_info.dbf")};
}

namespace {
// Both generations of the row share this one list and differ only in the widths of UGYTIPUS and
// BTIPUS: 2 and 1 for xmlStat(), 3 and 2 for xmlStat16(). A field added here appears in both.
QList<FieldDef> xmlStatRow(int clientTypeWidth, int engagementTypeWidth)
{
    return {C("STATUS", 1),   C("J_KIADAS", 1), C("TARSAZON", 6),
            C("MEGNEVEZ", 150), C("ADOSZAM", 13), C("TEVTIPUS", 2),
            C("UGYTIPUS", clientTypeWidth), C("UGYKOZER", 1), C("UGYMNB", 1),
            C("UGYERTEK", 1), C("J_KIIDO", 1),  C("BFORDNAP", 4),
            C("BTIPUS", engagementTypeWidth), N("MERLEG_O", 15, 2), N("ARBEV_O", 15, 2),
            N("MEGBDIJA", 15, 2), N("RAFORA", 15, 2), C("V_FAJTA", 1)};
}

// Letter case aside, each name is also a field of xmlStatRow(), and idWidth equals that field's
// width in xmlStat16(): ugytipus 3, btipus 2. If a width changes there, it has to change here, or
// codes would be cut or padded differently.
struct CodeTable
{
    const char* name;
    int idWidth;
};
// The ID widths follow the current table's row fields.
const CodeTable kCodeTables[] = {
    {"bfordnap", 4}, {"btipus", 2},   {"j_kiadas", 1}, {"j_kiido", 1},  {"tevtipus", 2},
    {"ugyertek", 1}, {"ugykozer", 1}, {"ugymnb", 1},   {"ugytipus", 3}, {"v_fajta", 1}};
} // namespace

QList<FieldDef> xmlStat()
{
    return xmlStatRow(2, 1);
}

QList<FieldDef> xmlStat16()
{
    return xmlStatRow(3, 2);
}

// Any name outside the code tables gives an empty list; byName() relies on this for its own answer
// to unknown names.
QList<FieldDef> xmlStatCodes(const QString& name)
{
    for (const CodeTable& t : kCodeTables)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return {{QStringLiteral("ID"), FieldType::Character, t.idWidth, 0}, C("TEXT", 100)};
    return {};
}

QStringList xmlStatCodeTables()
{
    QStringList names;
    for (const CodeTable& t : kCodeTables)
        names << QLatin1String(t.name);
    return names;
}

// Built on ADOSZAM with the Unique option, which no other tag list here sets.
QList<IndexDef> xmlStat16Tags()
{
    return {IndexDef::fromExpression(QStringLiteral("ADOSZAM"), QStringLiteral("ADOSZAM"),
                                     IndexDef::Unique)};
}

QList<IndexDef> partnerTags()
{
    return {IndexDef::fromExpression(QStringLiteral("partner"), QStringLiteral("PA_AZON"))};
}

// The fields have fixed widths, so the parts of the key keep their places: "AB", "2025.01",
// "2025.12" and "01" join to the 18 characters "AB2025.012025.1201". The second tag leaves out TOL
// and MODSZER and has 9 characters.
QList<IndexDef> saveTags()
{
    return {IndexDef::fromExpression(QStringLiteral("SAVE_1"),
                                     QStringLiteral("ID+TOL+IG+MODSZER")),
            IndexDef::fromExpression(QStringLiteral("ID_IG"), QStringLiteral("ID+IG"))};
}

// Expects the bare table name in any letter case: "PARTNER" is found, "partner.dbf" is not. The
// controller's layouts, fokadat() to xmlInfo(), are not reachable this way, so their names give an
// empty list like any unknown one. Callers should take an empty list as "no layout known", not as
// a table without fields.
QList<FieldDef> byName(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("partner")) return partner();
    if (n == QLatin1String("modszer")) return modszer();
    if (n == QLatin1String("save")) return save();
    if (n == QLatin1String("status")) return status();
    if (n == QLatin1String("work")) return work();
    if (n == QLatin1String("ceg")) return ceg();
    if (n == QLatin1String("progress")) return progress();
    if (n == QLatin1String("tree")) return tree();
    if (n == QLatin1String("kapcsol")) return kapcsol();
    if (n == QLatin1String("zaro")) return zaro();
    if (n == QLatin1String("tablafel")) return tablafel();
    // The "15" name shares the older, narrower row; only "xmlstat16" has the wider codes.
    if (n == QLatin1String("xmlstat") || n == QLatin1String("xmlstat15")) return xmlStat();
    if (n == QLatin1String("xmlstat16")) return xmlStat16();
    return xmlStatCodes(n);
}

// An empty list means that no tags are known under this name. That covers foktorzs and fokjel too,
// whose tags come only from their own functions.
QList<IndexDef> tagsByName(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("partner")) return partnerTags();
    if (n == QLatin1String("save")) return saveTags();
    if (n == QLatin1String("xmlstat16")) return xmlStat16Tags();
    return {};
}

// Uses the same functions as tagsByName(), so a changed tag reaches both ways. The key is the
// catalogue's file name with its extension, not the bare table name.
void registerIndexDefs()
{
    DbfTable::registerIndexDefs(QStringLiteral("partner.mdx"), partnerTags());
    DbfTable::registerIndexDefs(QStringLiteral("save.mdx"), saveTags());
}

} // namespace TableLayouts
