#pragma once
// Where the program's files are. Every path starts from the program folder (the folder of
// the executable, where Data/ lives) plus a relative literal written the Windows way
// ("Data\\partner.dbf"); one helper turns those into native paths.
#include <QString>

namespace AppPaths {

// The program folder with a trailing separator. Tests point it at a temporary copy.
QString programFolder();
void setProgramFolder(const QString& folder);

// Turns a relative or absolute Windows-style path into a native one ("\\" → "/").
QString native(const QString& windowsPath);

// Program folder + the relative literal, e.g. path("Data\\work.dbf").
// An existing file or folder is found whatever the case of its name, since the program
// spells some files several ways ("Osszes.vts", "osszes.vts"); a missing one gets the
// spelling asked for.
QString path(const QString& relative);

// Finds an existing file or folder ignoring case in each path component. The components
// that exist get their spelling on disk, the rest keep the spelling asked for.
QString resolveCase(const QString& nativePath);

// The user's documents folder ("My Documents"). Tests point it elsewhere.
QString documentsFolder();
void setDocumentsFolder(const QString& folder);

} // namespace AppPaths
