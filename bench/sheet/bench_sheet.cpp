// Times the workbook engine on a large book: 50 sheets of 20,000 formula cells each
// (1,000,000 formulas: load, recalculate, save of the .vts file; .xlsx out and in), a
// one-cell edit under minimal and under full recalculation, and the grid's painting on
// a 5,000 x 30 sheet. When LibreOffice is installed, the same book as .xlsx is converted
// by it for an outside reference, once as a plain headless convert (which keeps the
// stored results) and once with its profile set to recalculate on load; a planted wrong
// result shows which of the two computed the book.
// Usage: bench_sheet [folder] [formulas per sheet]
#include "bench/BenchClock.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetView.h"
#include "platform/sheet/VtsFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSheets = 50;
constexpr int kFormulasPerRow = 4;

// Per row: a product, a cross-sheet sum by dotted sheet name, a rounding and a running
// total; each sheet ends with a column total. Every formula costs about the same, so
// the times grow with the book and not with a quadratic range.
Workbook bigBook(int rows)
{
    Workbook book;
    for (int s = 1; s <= kSheets; ++s) {
        const QString name = QStringLiteral("II.B%1.1").arg(s);
        if (s == 1)
            book.renameSheet(1, name);
        else
            book.addSheet(name);
        const QString prev = QStringLiteral("II.B%1.1").arg(s - 1);
        for (int r = 1; r <= rows; ++r) {
            book.setNumber(s, r, 1, r * 1.5 + s);
            book.setFormula(s, r, 2, QStringLiteral("A%1*2").arg(r));
            book.setFormula(s, r, 3, s == 1 ? QStringLiteral("B%1").arg(r)
                                            : QStringLiteral("B%1+%2!C%1").arg(r).arg(prev));
            book.setFormula(s, r, 4, QStringLiteral("ROUND(C%1/3;2)").arg(r));
            book.setFormula(s, r, 5, r == 1 ? QStringLiteral("B1")
                                            : QStringLiteral("IF(E%1=0,B%2,E%1+B%2)").arg(r - 1).arg(r));
        }
        book.setFormula(s, rows + 1, 2, QStringLiteral("SUM(B1:B%1)").arg(rows));
    }
    return book;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int perSheet = argc > 2 ? qMax(kFormulasPerRow, atoi(argv[2])) : 20000;
    const int rows = perSheet / kFormulasPerRow;

    QElapsedTimer t;
    t.start();
    Workbook book = bigBook(rows);
    std::printf("build book (%d sheets, %d formulas): %8.1f ms\n", kSheets,
                kSheets * (rows * kFormulasPerRow + 1), ms(t));
    book.recalc();
    const QString vts = dir + QStringLiteral("/nagy.vts");
    VtsFile::write(book, vts);
    std::printf("recalculate + first save .vts (%lld bytes): %8.1f ms\n", QFileInfo(vts).size(), ms(t));

    QElapsedTimer total;
    total.start();
    Workbook loaded = VtsFile::read(vts);
    const double load = ms(t);
    loaded.recalc();
    const double recalc = ms(t);
    VtsFile::write(loaded, vts);
    const double save = ms(t);
    std::printf("load .vts:                           %8.1f ms\n", load);
    std::printf("recalculate:                         %8.1f ms\n", recalc);
    std::printf("save .vts:                           %8.1f ms\n", save);
    std::printf("load + recalculate + save:           %8.1f ms\n", total.nsecsElapsed() / 1e6);
    std::printf("check: last sheet C%d = %.2f\n", rows, loaded.value(kSheets, rows, 3).number);

    // One typed number on the first sheet: it reaches that sheet's row and every later
    // sheet's C column through the cross-sheet sums.
    t.restart();
    loaded.setNumber(1, rows / 2, 1, 12345);
    loaded.recalcChanged();
    std::printf("edit one cell, minimal recalculation: %7.1f ms\n", ms(t));
    loaded.setNumber(1, rows / 2, 1, 54321);
    loaded.recalcChanged();
    std::printf("  the same again:                     %7.1f ms\n", ms(t));
    loaded.setNumber(1, rows / 2, 1, 1);
    loaded.recalc();
    std::printf("edit one cell, full recalculation:    %7.1f ms\n", ms(t));

    const QString xlsx = dir + QStringLiteral("/nagy.xlsx");
    t.restart();
    ExcelFiles::writeXlsx(loaded, xlsx);
    std::printf("write .xlsx:                         %8.1f ms\n", ms(t));
    Workbook fromXlsx = ExcelFiles::readXlsx(xlsx);
    std::printf("read .xlsx:                          %8.1f ms\n", ms(t));
    fromXlsx.recalc();
    std::printf("recalculate after .xlsx read:        %8.1f ms\n", ms(t));

    QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        std::printf("libreoffice: not installed, outside reference skipped\n");
    } else {
        // A headless convert keeps the results stored in an .xlsx unless its profile says
        // to recalculate on load. One formula result in the file is planted wrong: the
        // converted file shows whether the program computed the book or only copied it.
        Workbook planted = loaded;
        planted.sheet(kSheets).find(rows, 3)->value = Value::num(-1);
        const QString input = dir + QStringLiteral("/nagy_lo.xlsx");
        ExcelFiles::writeXlsx(planted, input);
        const double truth = loaded.value(kSheets, rows, 3).number;
        auto runOffice = [&](bool recalc, const char* what) {
            QTemporaryDir profile;
            QDir().mkpath(profile.filePath(QStringLiteral("user")));
            QFile xcu(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
            if (xcu.open(QIODevice::WriteOnly))
                xcu.write(QByteArrayLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                    "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\">"
                    "<value>") + (recalc ? "0" : "1") + QByteArrayLiteral("</value></prop></item>\n</oor:items>\n"));
            xcu.close();
            const QString outDir = dir + (recalc ? QStringLiteral("/lo_recalc") : QStringLiteral("/lo_copy"));
            QDir().mkpath(outDir);
            QProcess p;
            QElapsedTimer lap;
            lap.start();
            p.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                             "--headless", "--convert-to", "xlsx", "--outdir", outDir, input});
            p.waitForFinished(900000);
            const double took = ms(lap);
            QString verdict = QStringLiteral("no output");
            try {
                const Workbook out = ExcelFiles::readXlsx(outDir + QStringLiteral("/nagy_lo.xlsx"));
                const double stored = out.value(kSheets, rows, 3).number;
                verdict = std::fabs(stored - truth) < 1e-6 ? QStringLiteral("recalculated (planted wrong result corrected)")
                                                           : QStringLiteral("NOT recalculated (planted wrong result kept)");
            } catch (const SheetError& e) {
                verdict = e.message();
            }
            std::printf("libreoffice %s: %8.1f ms (exit %d): %s\n", what, took, p.exitCode(), qPrintable(verdict));
        };
        runOffice(false, "--headless --convert-to xlsx, default profile (load, save)   ");
        runOffice(true, "--headless --convert-to xlsx, recalc on load (load, recalc, save)");
    }

    // The grid on a large sheet: paint after jumps and scrolls.
    SheetView view;
    for (int r = 1; r <= 5000; ++r)
        for (int c = 1; c <= 30; ++c)
            view.book().setNumber(1, r, c, r * c);
    view.resize(1200, 800);
    view.show();
    view.WorkbookRefresh();
    t.restart();
    const int frames = 50;
    for (int i = 0; i < frames; ++i) {
        view.SetActiveCell(1 + (i * 97) % 5000, 1 + (i * 7) % 30);
        view.ShowActiveCell();
        view.grab();
    }
    std::printf("grid 5000x30: jump + paint:          %8.2f ms per frame\n", ms(t) / frames);
    return 0;
}
