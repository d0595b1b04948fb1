#pragma once
// The one list of the names this program gives its own work files and folders: file-set
// journals and locks, the old entries a set keeps aside, row rollback records, the work
// folders of the archiver, of the controller and of other commands, temporary copies, and
// the new files and marker a table is switched through.
//
// Every such name is one no user would choose (a hidden ".kestro" name, an aside marked
// ".kestro-old-", a rollback record "<table>.dbf.<token>.undo", a ".controller-" work
// folder), so the list can safely keep these names out of backups and out of whatever an
// archive brings in. It never decides on its own that a file may be deleted: that takes
// the free lock of the run that made it.
#include <QString>

// True when the bare file name (or the last part of a path) is one of ours.
bool IsOwnWorkName(const QString& fileName);

// True when some part of the relative path (an archive member's name; either separator)
// is one of ours.
bool HasOwnWorkPart(const QString& relativePath);
