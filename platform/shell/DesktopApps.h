#pragma once
// What the desktop has registered for a kind of file.
#include <QString>

namespace DesktopApps {

// The MIME type of .xlsx workbooks.
QString xlsxMimeType();
// True when some installed desktop application declares that it opens the MIME type
// (a .desktop file under the XDG application folders lists it).
bool hasHandlerFor(const QString& mimeType);

} // namespace DesktopApps
