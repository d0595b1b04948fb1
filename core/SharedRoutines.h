#pragma once
// Free routines that several windows share: files, folders, tables, printers, dates and
// the progress events of the transfer archives.
#include <QDate>
#include <QString>

class DbfTable;
class QProgressBar;

bool IsExcelInstalled();
// Windows converted file names to the OEM code page for the table engine. Linux file
// names have no OEM code page, so the text comes back unchanged.
QString AnsiToOemString(const QString& s);

void PackDbfTable(DbfTable& table);
void CopyDbfTable(const QString& sourcePath, const QString& targetName);
int SortTableInto(DbfTable& source, DbfTable& target, const QString& fieldName);

QString GetDefaultPrinterName();
bool SetDefaultPrinter(const QString& printerName);

// Deletes the folder tree; entries that cannot be deleted stay, with the folders above
// them. Returns true when the folder is gone afterwards (or never existed), so callers
// that must not leave a half-removed dossier behind can tell.
bool RemoveFolderRecursive(const QString& folder);
bool IsDirectory(const QString& path);
// Copies in 2048-byte blocks. False for folders, for names beginning with "~", and after
// any read or write failure (a short write included), with the "Másolási hiba" warning.
bool CopyFileBlockwise(const QString& source, const QString& target);
// A path in `folder` for stem + extension ("tree_<stamp>", ".dbf") that names no existing
// file (whatever its case): the name itself, or with "_2", "_3" … before the extension.
// Copies stamped to the second take it, so that a second copy within the same second
// never overwrites the first.
QString FreeFileName(const QString& folder, const QString& stem, const QString& extension);
QDate LastDayOfMonth(const QDate& date);

// The transfer archive's progress events act on this bar (the transfer progress window
// registers its bar when it is created).
void SetExpImpProgressBar(QProgressBar* bar);
void ExpImpPreProgress(qint64 total);
void ExpImpProgress(qint64 processed, qint64 fileAmount = 0);

// Follows the focus: a data-bound edit box that gets the focus is painted light yellow,
// the one before it white again. Installed once by the main window.
void InstallHighlightActiveEdit();
void HighlightActiveEdit(class QWidget* old, class QWidget* now);
