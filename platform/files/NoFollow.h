#pragma once
// Our own work files and folders are removed as they stand, never through a link: a link
// found under one of our names may have been put there to lead to a user's files.
#include <QString>

// True when `path` itself is a symbolic link (whatever it leads to, or nothing).
bool IsLinkItself(const QString& path);

// Removes what stands at `path`: a link goes as a link (what it leads to stays), a folder
// goes with everything in it (links inside go as links), anything else as a file. True
// when nothing stands at `path` afterwards.
bool RemoveEntryNoFollow(const QString& path);
