#pragma once
// Turns the archive component's file list into the files to pack and the names they
// get inside the archive.
#include <QString>
#include <QStringList>
#include <vector>

struct PackItem
{
    QString source;   // absolute path on disk
    QString stored;   // member name inside the archive
    bool isFolder = false;   // an empty folder, kept so that it comes back on extraction
};

struct PackList
{
    std::vector<PackItem> items;
    qint64 totalBytes = 0;
    QString missing;       // first listed path that does not exist
    QString outsideRoot;   // first file that does not lie under the root folder
};

// entries: full file paths, folders, or a folder followed by a mask ("*.*" means every
// file, as on Windows). recurse takes masks into sub-folders; bareNames stores file
// names without folders. Backslashes are accepted as separators, because the callers
// build some of these paths the Windows way ("<folder>\*.*"). Files and folders named in
// exclude (absolute paths) are left out wherever they lie; so is our own work, whatever
// IsOwnWorkName says is ours, and nothing else.
PackList collectPackList(const QStringList& entries, const QString& root, bool recurse,
                         bool bareNames, const QStringList& exclude = {});
