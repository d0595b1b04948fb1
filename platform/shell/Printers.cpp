#include "Printers.h"

#include <QPrinterInfo>

namespace Printers {
namespace {
QString g_chosen;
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
    if (name.isEmpty() || !installed().contains(name))
        return false;
    g_chosen = name;
    return true;
}

} // namespace Printers
