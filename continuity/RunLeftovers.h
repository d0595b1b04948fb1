#pragma once
// What killed runs leave outside a file set's own journal: work folders, temporary
// copies, lone locks, the work of any command in a folder outside the data folder (where
// its mark leads). Start-up removes those of dead runs (never a live run's: each is held
// by its run's lock).
#include "platform/files/RunLock.h"

#include <QString>
#include <QStringList>

// Settles the file-set journals and lone set locks of the folders under "Data" (a
// dossier's re-sort keeps its journal in the dossier folder) and removes, under "Data"
// and beside it, the work folders and temporary files of dead runs, and those in the
// folders outside that the marks of dead runs name. One Hungarian line for each set
// settled.
QStringList RemoveRunLeftovers();

// RemoveRunLeftovers() and, in the same one walk over "Data", the rows killed writers
// left half written put back and the table switches they left finished or rolled back
// (RowUndo, TableImage). The lines of the sets come first, then one per row and one per
// table that could not be put right.
QStringList SettleDataTree();

// Settles the file-set journals of every folder under `folder` (not `folder` itself).
QStringList SettleJournalsBelow(const QString& folder);

// A backup marks its target folder for its whole run, not only while the archive
// program packs there.
using BackupTargetMark = OutsideWorkMark;
