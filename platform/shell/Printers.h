#pragma once
// The printers of the desktop. The "default printer" that the program sets is its own
// process-wide choice: it does not change the desktop's default for other programs.
#include <QString>
#include <QStringList>
#include <QPagedPaintDevice>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPrintPreviewDialog;

namespace Printers {

QStringList installed();
// The program's default printer: the one it set, else the desktop's default.
QString defaultPrinterName();
// Makes an installed printer the program's default; false when no such printer exists.
bool setDefaultPrinter(const QString& name);

// A print job's device: the program's default printer, or what a test hands out in its
// place. nullptr with reason set when there is no usable printer.
std::unique_ptr<QPagedPaintDevice> paperDevice(QString& reason);
// Tests put their own devices in place of the printer (nullptr restores the printer).
void setPaperDeviceProvider(std::function<std::unique_ptr<QPagedPaintDevice>()> provider);

// A print preview opens maximised, as large as its screen allows: at its own size on a
// 1024×768 screen the print command was hidden behind the toolbar's "»".
void fitPreview(QPrintPreviewDialog& dialog);

} // namespace Printers
