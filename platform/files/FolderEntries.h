#pragma once
// One reading of a folder, shared by every rule that looks at it: the data folder may hold
// tens of thousands of entries, and start-up settles all of them before the first window.
// Each entry is taken as it stands: a link is a link, never what it leads to.
#include <QString>

#include <functional>
#include <vector>

struct FolderEntry
{
    enum class Kind : unsigned char { File, Folder, Link, Other };
    QString name;
    Kind kind = Kind::Other;

    bool isFile() const { return kind == Kind::File; }
    bool isFolder() const { return kind == Kind::Folder; }
    bool isLink() const { return kind == Kind::Link; }
};

using FolderEntries = std::vector<FolderEntry>;

// The entries of `folder` ("." and ".." left out), in the order the file system gives
// them; empty when the folder cannot be read.
FolderEntries ReadFolderEntries(const QString& folder);

// True when the entry is a plain file, or a link that leads to one (a table kept
// elsewhere by the user's set-up).
bool IsFileOrLinkToFile(const QString& folder, const FolderEntry& entry);

// Calls `visit` for `top` and for every folder below it, each folder before the folders
// in it, with the entries read once. Our own work folders are never walked into, nor is a
// link under one of our names; a link to a folder (the installation's Save, XML or a
// dossier kept elsewhere) is walked after the tree, and every folder only once however it
// is reached; never a link that leads above the tree.
// `visit` may change its folder; it then reads the entries again into `entries`, which
// say where the walk goes on.
void WalkFolders(const QString& top, const std::function<void(const QString& folder, FolderEntries& entries)>& visit);
