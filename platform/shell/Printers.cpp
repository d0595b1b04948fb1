/*
 * Keeps the program's own choice of printer and hands out the devices that print jobs draw on. The
 * chosen name lives in g_chosen for the life of the process, and paperDevice looks it up afresh
 * for each job through defaultPrinterName, unless a provider has been set.
 */
#include "Printers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace Printers {
namespace {
QString g_chosen;
std::function<std::unique_ptr<QPagedPaintDevice>()> g_paperProvider;
}

QStringList installed()
{
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinterName()
{
    if (!g_chosen.isEmpty())
        return g_chosen;
    return QPrinterInfo::defaultPrinterName();
}

bool setDefaultPrinter(const QString& name)
{
    // A refused name leaves the earlier choice in force.
    if (name.isEmpty() || !installed().contains(name))
        return false;
    g_chosen = name;
    return true;
}

std::unique_ptr<QPagedPaintDevice> paperDevice(QString& reason)
{
    // The provider's answer is passed on as it is, so a nullptr from it leaves reason untouched.
    if (g_paperProvider)
        return g_paperProvider();
    // A printer chosen earlier may have been removed since; its name then gives a null info here.
    const QPrinterInfo info = QPrinterInfo::printerInfo(defaultPrinterName());
    if (info.isNull()) {
        reason = QStringLiteral("Nincs használható nyomtató.");
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) {
        reason = QStringLiteral("A nyomtató nem használható: %1").arg(info.printerName());
        return nullptr;
    }
    return printer;
}

void setPaperDeviceProvider(std::function<std::unique_ptr<QPagedPaintDevice>()> provider)
{
    g_paperProvider = std::move(provider);
}

void fitPreview(QPrintPreviewDialog& dialog)
{
    QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Without a window manager the maximised state is not carried out: the geometry
    // alone makes the window the screen's size.
    if (screen)
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
}

} // namespace Printers
