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

QList<IndexDef> partnerTags();   // "partner"
QList<IndexDef> saveTags();      // "SAVE_1", "ID_IG"

// By table name ("partner", "save" …); empty when unknown.
QList<FieldDef> byName(const QString& name);
QList<IndexDef> tagsByName(const QString& name);

// Registers the tags of "partner.mdx" and "save.mdx" with the engine, so that a
// missing or damaged catalogue is rebuilt from them.
void registerIndexDefs();

} // namespace TableLayouts
