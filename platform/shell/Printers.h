#pragma once
// The printers of the desktop. The "default printer" that the program sets is its own
// process-wide choice: it does not change the desktop's default for other programs.
#include <QString>
#include <QStringList>

namespace Printers {

QStringList installed();
// The program's default printer: the one it set, else the desktop's default.
QString defaultPrinterName();
// Makes an installed printer the program's default; false when no such printer exists.
bool setDefaultPrinter(const QString& name);

} // namespace Printers
