#pragma once
// Putting a backup in the place of the data folder, all or nothing, and putting right
// at start-up what a killed restore or import left behind.
#include <QString>
#include <QStringList>
#include <functional>

class SevenZip;

struct DataRestoreOutcome
{
    bool done = false;
    QString message; // Hungarian, for the box
    QString details; // the archiver's own words, for the box's details (may be empty)
};

// Restores the data folder from the archive `zip` names (its password set): the member
// list is checked first (unsafe paths and links refused, a backup of a data folder
// required) before anything moves; the archive is unpacked into a staging folder
// beside "Data", checked (every table whose layout the program knows: the settings and
// master tables, the controller's, the ledger analysis's and the chamber report's tables,
// the dossiers' and the method templates' tables; as TableCheck judges them), given this
// installation's settings and only then swapped in through the "data" file
// set (journal in DataSetFolder(); "Data" waits as "Data_S" there until the swap is
// complete). When "Data" is a link, the folder it leads to is swapped and the link stays
// as it was. `closeTables` runs just before the first thing on disk changes.
DataRestoreOutcome RestoreDataFolder(SevenZip& zip, const std::function<void()>& closeTables);

// Start-up, before any table opens: settles the journals of the program folder and of
// "Data" (the "data", "ledger" and "controller" sets, and every other set journaled
// there) and removes the lock files their killed holders left, puts back a "Data_S"
// (that has its tables) when "Data" lost them, removes the work folders of killed runs
// that no journal needs, and puts back the rows killed writers left half written in
// the tables under "Data". One Hungarian line for each set put right and for each row
// that could not be put back; empty when nothing needed telling.
QStringList SettleDataFolders();

// Where the restore's "data" set keeps its journal, staging folder and "Data_S": the
// program folder, or, when "Data" is a link, the folder where it leads lies in (one file
// system with the data, so the swap stays a rename).
QString DataSetFolder();

// The staging folder of a restore, in DataSetFolder() (hidden).
QString RestoreStagingFolder();

// Test seam: called at the restore's stages (1: the unpacking has started, 2: the
// backup is unpacked and checked, the swap comes next). A test's child kills itself there.
void SetRestoreStageHookForTests(void (*hook)(int stage));
