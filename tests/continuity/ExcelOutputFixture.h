#pragma once
// The main window over a dossier of method "02" (see the dossier-window fixture), with
// the tools the Excel outputs' tests share: a desktop with or without a program for
// .xlsx, the documents folder, workbook fixtures and openpyxl read-backs.
#include "../workspace/DossierWindow.h"
#include "common/TempDir.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/VtsFile.h"
#include "platform/shell/DesktopApps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAction>
#include <QProcess>
#include <QToolButton>

namespace excel_outputs {

using dossier_window::setRow;

inline QByteArray runPython(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", script} + args);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Every cell that holds something, as openpyxl reads the file: sheet number -> coordinate
// -> {"v": formula or value, "c": the stored result}; "active" is the title of the sheet
// the file opens on, "titles" the sheet titles in order.
struct OpenpyxlBook
{
    QHash<int, QHash<QString, QJsonObject>> cells;
    QString active;
    QStringList titles;
    QJsonValue value(int sheet, const QString& cell) const { return cells.value(sheet).value(cell).value("v"); }
    QJsonValue cached(int sheet, const QString& cell) const { return cells.value(sheet).value(cell).value("c"); }
    bool has(int sheet, const QString& cell) const { return cells.value(sheet).contains(cell); }
};

inline OpenpyxlBook readWithOpenpyxl(const QString& path)
{
    const QString script = QStringLiteral(
        "import sys, json, openpyxl\n"
        "f = openpyxl.load_workbook(sys.argv[1])\n"
        "v = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
        "print(json.dumps({'active': f.active.title, 'titles': f.sheetnames}))\n"
        "for i, ws in enumerate(f.worksheets):\n"
        "    for row in ws.iter_rows():\n"
        "        for c in row:\n"
        "            if c.value is not None:\n"
        "                print(json.dumps({'s': i + 1, 'a': c.coordinate, 'v': c.value,\n"
        "                                  'c': v.worksheets[i][c.coordinate].value}, default=str))\n");
    OpenpyxlBook book;
    const QList<QByteArray> lines = runPython(script, {path}).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        if (i == 0) {
            book.active = o.value("active").toString();
            for (const QJsonValue t : o.value("titles").toArray())
                book.titles << t.toString();
            continue;
        }
        book.cells[o.value("s").toInt()][o.value("a").toString()] = o;
    }
    return book;
}

// A desktop that has, or has not, a program registered for .xlsx; the shell's "open" is
// recorded instead of run.
class Desktop
{
public:
    explicit Desktop(bool excel)
    {
        m_home = qgetenv("XDG_DATA_HOME");
        m_dirs = qgetenv("XDG_DATA_DIRS");
        if (excel)
            m_xdg.write("home/applications/kestro-test-sheet.desktop",
                        "[Desktop Entry]\nType=Application\nName=Sheet\nExec=true %f\n"
                        "MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
        QDir().mkpath(m_xdg.file("home"));
        QDir().mkpath(m_xdg.file("dirs"));
        qputenv("XDG_DATA_HOME", m_xdg.file("home").toUtf8());
        qputenv("XDG_DATA_DIRS", m_xdg.file("dirs").toUtf8());
        DesktopApps::setOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    ~Desktop()
    {
        DesktopApps::setOpener(nullptr);
        restore("XDG_DATA_HOME", m_home);
        restore("XDG_DATA_DIRS", m_dirs);
    }
    QStringList opened;

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    TempDir m_xdg;
    QByteArray m_home, m_dirs;
};

// Sets numbers into a workbook file (sheet, row, column, value), whatever its protection.
inline void setNumbers(const QString& vts, const QList<std::tuple<int, int, int, double>>& cells)
{
    Workbook book = VtsFile::read(vts);
    const bool protection = book.protection;
    book.protection = false;
    for (const auto& [s, r, c, v] : cells)
        EXPECT_TRUE(book.setNumber(s, r, c, v));
    book.protection = protection;
    book.recalc();
    VtsFile::write(book, vts);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ExcelOutputWindow : dossier_window::DossierWindow
{
    QString docs;   // the documents folder of the dossier "AB" 2026.01-2026.12
    ExcelOutputWindow()
    {
        OpenedClientId = "AB";
        OpenedClientText = "Alfa Kft.";
        OpenedPeriodFrom = "2026.01";
        OpenedPeriodTo = "2026.12";
        InstallationRole = kRoleMain;
        CurrentPeriodFrom = "2026.01";
        CurrentPeriodTo = "2026.12";
        docs = program.documents() + "/Kestro26 dokumentumok/AB. Alfa Kft. - (2026.01-2026.12)";
    }
};

} // namespace excel_outputs
