/*
 * Gathers small helpers over the file system, the desktop, the table engine and the focus, most of
 * them independent of one another. Two groups share state. The progress routines use one
 * registered bar and one shift: ExpImpPreProgress() must run before ExpImpProgress(), because it
 * chooses the unit in which both the maximum and the positions are counted. The highlighting
 * remembers the last painted edit box. Bar and box are held by QPointer, so a destroyed widget
 * reads as null.
 */
#include "SharedRoutines.h"

#include "AppPaths.h"

#include "platform/dbf/DbfTable.h"
#include "platform/files/NoFollow.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Printers.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <limits>

bool IsExcelInstalled()
{
    return DesktopApps::hasHandlerFor(DesktopApps::xlsxMimeType());
}

QString AnsiToOemString(const QString& s)
{
    return s;
}

QString GetDefaultPrinterName()
{
    return Printers::defaultPrinterName().left(255);
}

bool SetDefaultPrinter(const QString& printerName)
{
    return Printers::setDefaultPrinter(printerName);
}

bool RemoveFolderRecursive(const QString& folder)
{
    // a link in the folder's place goes as a link: what it leads to is not the folder's
    if (IsLinkItself(folder))
        return QFile::remove(folder);
    QDir dir(folder);
    if (!dir.exists())
        return true;
    // Hidden and System are asked for because entries left out of the list, such as dot files or
    // broken links, would stay behind and make rmdir() fail.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        // isDir() follows links, so the second test sends a link to a folder to the plain removal.
        if (e.isDir() && !e.isSymLink())
            RemoveFolderRecursive(e.absoluteFilePath());
        else
            QFile::remove(e.absoluteFilePath());
    }
    // Results of the single removals are not collected: rmdir() takes only an empty folder, so
    // anything left inside shows up in the final existence test.
    QDir().rmdir(folder);
    return !QFileInfo::exists(folder);
}

bool IsDirectory(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool CopyFileBlockwise(const QString& source, const QString& target)
{
    if (IsDirectory(source))
        return false;
    if (QFileInfo(source).fileName().startsWith('~'))
        return false;
    QFile in(source);
    QFile out(target);
    // The source is opened first, so an unreadable source does not truncate an existing target.
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    char buf[2048];
    while (ok) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out.write(buf, n) != n)
            ok = false;
    }
    // Written bytes may still sit in QFile's buffer; a full disk can show only at flush() or
    // close(), so both are checked before success is reported.
    if (ok && out.isOpen() && !out.flush())
        ok = false;
    out.close();
    if (ok && out.error() != QFileDevice::NoError)
        ok = false;
    if (!ok) {
        Dialogs::warning(QStringLiteral("Másolási hiba !!! ") + source);
        return false;
    }
    return true;
}

QString FreeFileName(const QString& folder, const QString& stem, const QString& extension)
{
    const QString base = QDir(folder).filePath(stem);
    QString name = base + extension;
    for (int n = 2; QFileInfo::exists(AppPaths::resolveCase(name)); ++n)
        name = base + QLatin1Char('_') + QString::number(n) + extension;
    return name;
}

QDate LastDayOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

namespace {
QPointer<QProgressBar> g_expImpBar;
QPointer<QLineEdit> g_lastHighlighted;
} // namespace

void SetExpImpProgressBar(QProgressBar* bar)
{
    g_expImpBar = bar;
}

// A bar counts in int: totals past 2 GiB (a data folder holding a large ledger) are
// shown in coarser units, the same for the maximum and every position.
namespace {
int g_expImpShift = 0;

int expImpUnits(qint64 bytes)
{
    return int(std::clamp<qint64>(bytes >> g_expImpShift, 0, std::numeric_limits<int>::max()));
}
} // namespace

void ExpImpPreProgress(qint64 total)
{
    QCoreApplication::processEvents();
    if (total > 0 && g_expImpBar) {
        // Starting from 0 brings a small transfer after a large one back to bytes. A total of 5
        // GiB needs a shift of 2: 5368709120 >> 1 is still above the int limit, >> 2 gives
        // 1342177280.
        g_expImpShift = 0;
        while ((total >> g_expImpShift) > std::numeric_limits<int>::max())
            ++g_expImpShift;
        g_expImpBar->setMaximum(expImpUnits(total));
    }
    QCoreApplication::processEvents();
}

void ExpImpProgress(qint64 processed, qint64)
{
    QCoreApplication::processEvents();
    // Tested after processEvents(), since a window closed there may take its bar with it.
    if (g_expImpBar)
        g_expImpBar->setValue(expImpUnits(processed));
    QCoreApplication::processEvents();
}

void HighlightActiveEdit(QWidget*, QWidget* now)
{
    auto paint = [](QLineEdit* e, const QColor& c) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, c);
        e->setPalette(p);
    };
    auto* edit = qobject_cast<QLineEdit*>(now);
    // Only edits bound to a table field take part; the binder marks them.
    if (edit && edit->property("dataField").isValid()) {
        if (g_lastHighlighted && g_lastHighlighted != edit)
            paint(g_lastHighlighted, Qt::white);
        paint(edit, QColor(255, 255, 128));
        g_lastHighlighted = edit;
    } else if (g_lastHighlighted) {
        paint(g_lastHighlighted, Qt::white);
    }
}

void InstallHighlightActiveEdit()
{
    // A second connection would run the handler twice per focus change. Without an application
    // object the flag stays false, so a later call can still install it.
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, &HighlightActiveEdit);
}

// Whatever its state before, the table ends up open in its former sharing mode, on its first
// record. A failed pack is only reported; a failure of the final open() reaches the caller.
void PackDbfTable(DbfTable& table)
{
    if (table.active())
        table.close();
    const bool wasExclusive = table.exclusive();
    table.setExclusive(true);
    try {
        table.open();
        table.pack();
    } catch (const std::exception&) {
        QApplication::beep();
        Dialogs::warning(QStringLiteral("A(z) ") + QFileInfo(table.tableName()).fileName() +
                         QStringLiteral("pack nem hajható végre..."));
    }
    if (table.active())
        table.close();
    table.setExclusive(wasExclusive);
    table.open();
    table.last();
    table.first();
}

void CopyDbfTable(const QString& sourcePath, const QString& targetName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DbfTable::copyTable(AnsiToOemString(sourcePath), AnsiToOemString(targetName));
    } catch (...) {
        // Override cursors stack up, so each exit restores exactly once; the error itself is left
        // to the caller.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

int SortTableInto(DbfTable& source, DbfTable& target, const QString& fieldName)
{
    return DbfTable::sortTableInto(source, target, fieldName);
}
