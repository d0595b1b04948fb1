#pragma once
// The ledger analysis's own dBase tables: the staging tables that mirror the hand-over
// file's sections, the error table, the joined items and the empty query work tables.
// Every layout and index tag is written here once; the importer, the queries and the
// lead-sheet controller all create and open the tables through this catalogue.
#include "platform/dbf/DbfTypes.h"

#include <QList>
#include <QString>

class DbfTable;
class Tdm;

namespace LedgerTables {

// Amounts are held to the fillér; a VAT base of ten million forint and a large
// company's yearly turnover must both fit, so every amount field has the same width.
constexpr int AmountWidth = 17;
constexpr int AmountDecimals = 2;

struct Table
{
    QString component;    // the data store's component ("tblTetelek")
    QString path;         // program-folder relative, Windows style ("Data\\XML\\Tetelek.dbf")
    QString indexFile;    // relative path of the index file the component names, or empty
    QList<FieldDef> fields;
    QList<IndexDef> tags; // kept in the table's own ".mdx"
};

// The folder of the staging tables, relative to the program folder.
QString xmlFolder(); // "Data\\XML\\"

// Layouts, each in its table's field order.
QList<FieldDef> xmlAdatok();
QList<FieldDef> cegadatok();
QList<FieldDef> ellenorzes();
QList<FieldDef> szSzamCsop();
QList<FieldDef> naplok();    // also "Idoszakok.dbf"
QList<FieldDef> szamlaszamok();
QList<FieldDef> partnerek(); // also "Rogzitok.dbf"
QList<FieldDef> bizonylatok();
QList<FieldDef> tetelek();
QList<FieldDef> hiba();
QList<FieldDef> fokarton();
QList<FieldDef> fokart2();   // also "fokartd.dbf" and "fokartd2.dbf"
QList<FieldDef> fokart3();
QList<FieldDef> fokartd3();
QList<FieldDef> lista();

// Index tags.
QList<IndexDef> kodTags();         // "i_kod" on kod
QList<IndexDef> bizonylatokTags(); // "i_bizid" on bizid
QList<IndexDef> fokartonTags();    // "i_bizonyszam" on BIZONYSZAM
QList<IndexDef> fokart2Tags();     // "iBIZSZAM" on GE_DATUM + BIZONYSZAM
QList<IndexDef> listaTags();       // "iSZAMLASZAM" on SZAMLASZAM

// Every table of the ledger analysis, in the order the import creates them: the thirteen
// of the reading pass, then the query work tables and "lista.dbf".
QList<Table> catalogue();
// The entry of a component ("tblFokarton"); an empty Table when unknown.
Table byComponent(const QString& component);
// The data store's component of an entry; nullptr when the store has none of that name.
DbfTable* component(Tdm& store, const Table& table);

// Creates "Data\\XML\\" under the program folder when it is missing; false when it
// cannot be made.
bool ensureXmlFolder();
// Points every component at its table's file (and index file) without opening it, and
// gives it the table's tags.
void pointComponents(Tdm& store);
// Creates (replaces) one table with its fields and tags at `nativePath`; the index
// catalogue goes beside it under the same name. A path outside the program folder lets
// an import build a whole set in a staging folder before it takes the old one's place.
void create(const Table& table, const QString& nativePath);

} // namespace LedgerTables
