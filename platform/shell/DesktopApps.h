#pragma once
// What the desktop has registered for a kind of file, and the shell's "open".
#include <QString>
#include <QUrl>
#include <functional>

namespace DesktopApps {

// The MIME type of .xlsx workbooks.
QString xlsxMimeType();
// True when some installed desktop application declares that it opens the MIME type
// (a .desktop file under the XDG application folders lists it).
bool hasHandlerFor(const QString& mimeType);

// Opens a document, folder or address with the program the desktop has for it (the
// shell's default verb). False when the desktop could not start anything.
bool open(const QUrl& url);
bool openFile(const QString& path);
// Tests replace the desktop (nullptr restores it).
void setOpener(std::function<bool(const QUrl&)> opener);

} // namespace DesktopApps
