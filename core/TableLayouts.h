#pragma once
// The field layouts and index tags of the global tables installed with the program.
// The installed tables are generated from them at build time, and the program uses
// them to repair a missing index catalogue.
#include "platform/dbf/DbfTypes.h"

namespace TableLayouts {

QList<FieldDef> partner();
QList<FieldDef> modszer();
QList<FieldDef> save();
QList<FieldDef> status();
QList<FieldDef> work();
QList<FieldDef> ceg();
QList<FieldDef> progress();
// A dossier's table of contents ("tree.dbf"; also the scratch copies that re-sort it).
QList<FieldDef> tree();
// A dossier's attachments ("kapcsol.dbf" with its memo file "kapcsol.dbt").
QList<FieldDef> kapcsol();
// The yearly opening's candidate list ("zaro.dbf") and its installed opening map
// ("tablafel.dbf").
QList<FieldDef> zaro();
QList<FieldDef> tablafel();

// The chamber report's rows: "xmlstat.dbf" and "xmlstat15.dbf" of the older report years,
// and "xmlstat16.dbf" of the current one (wider client and engagement type codes).
QList<FieldDef> xmlStat();
QList<FieldDef> xmlStat16();

// The lead-sheet controller's working tables, as its empty template and its ".zs" files
// hold them: the ledger lines ("fokadat.dbf"), the chart ("foktorzs.dbf", tag "iFOKSZAM"),
// the marks and sums per account ("fokjel.dbf", tag "FOKSZAM"), the tree ("treeorig.dbf",
// also "treeures.dbf") and the header ("xml_info.dbf").
QList<FieldDef> fokadat();
QList<FieldDef> foktorzs();
QList<FieldDef> fokjel();
QList<FieldDef> controllerTree();
QList<FieldDef> xmlInfo();
QList<IndexDef> foktorzsTags();
QList<IndexDef> fokjelTags();
// The members of a controller file, in the order they are packed.
QStringList controllerFiles();
// A code table of the chamber report ("btipus", "ugytipus" …): ID and TEXT, the ID as wide
// as the row field it fills. Empty for another name.
QList<FieldDef> xmlStatCodes(const QString& name);
// The ten code table names.
QStringList xmlStatCodeTables();

QList<IndexDef> partnerTags();   // "partner"
QList<IndexDef> saveTags();      // "SAVE_1", "ID_IG"
QList<IndexDef> xmlStat16Tags(); // "ADOSZAM", unique

// By table name ("partner", "save" …); empty when unknown.
QList<FieldDef> byName(const QString& name);
QList<IndexDef> tagsByName(const QString& name);

// Registers the tags of "partner.mdx" and "save.mdx" with the engine, so that a
// missing or damaged catalogue is rebuilt from them.
void registerIndexDefs();

} // namespace TableLayouts
