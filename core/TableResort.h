#pragma once
// Rewrites a table of a dossier folder ("tree.dbf", "kapcsol.dbf") in ID order.
#include <QString>

class DbfTable;

// The work table the rewrite goes through, in a work folder of its run inside the folder
// of the table rewritten (".kestro-work-resort-XXXXXX").
inline constexpr const char* kResortWorkTable = "tree_tmp";

// Packs the table, copies it to "tree_tmp.dbf" of its work folder, empties that copy, sorts
// the rows by ID into it, closes both and puts the files of the copy (.dbf, and the .dbt
// and .mdx when present) in the place of the original's as one file set ("resort",
// journal in the table's folder): a kill leaves the old files or the new ones, never a
// table with another memo file. After an error nothing of the work table is left and
// the error is thrown on (DbfError). `table` is the component used for the original,
// `work` the one for the work table; both end closed.
void ResortTableById(DbfTable& table, DbfTable& work, const QString& tablePath);
