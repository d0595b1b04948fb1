#pragma once
// What killed runs leave outside a file set's own journal: work folders, temporary
// copies of workbooks, the archive program's work in a backup's target folder. Start-up
// removes those of dead runs (never a live run's: each is held by its run's lock).
#include "platform/files/RunLock.h"

#include <QString>
#include <QStringList>

// Settles the file-set journals of the folders under "Data" (a dossier's re-sort keeps
// its journal in the dossier folder) and removes, under "Data" and beside it, the work
// folders and temporary files of dead runs, and the archive program's work folders in
// the target folder of a killed backup. One Hungarian line for each set settled.
QStringList RemoveRunLeftovers();

// Settles the file-set journals of every folder under `folder` (not `folder` itself).
QStringList SettleJournalsBelow(const QString& folder);

// Marks a backup into `targetFolder` as running, for as long as the object lives, so that
// the next start can clean that folder if the backup is killed.
class BackupTargetMark
{
public:
    explicit BackupTargetMark(const QString& targetFolder);
    ~BackupTargetMark();

private:
    RunLock m_lock;
};
