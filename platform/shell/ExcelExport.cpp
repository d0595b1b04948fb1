#include "ExcelExport.h"

#include "DesktopApps.h"
#include "Dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <stdexcept>
#include <xlsxwriter.h>

namespace ExcelExport {
namespace {

uint8_t horizontal(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    if (a & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    return LXW_ALIGN_LEFT;
}

// Excel's sheet names: at most 31 characters, none of []:*?/\ .
QString sheetName(QString name, int index)
{
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : name;
}

void check(lxw_error e, const QString& path)
{
    if (e != LXW_NO_ERROR)
        throw std::runtime_error(QStringLiteral("%1: %2")
                                     .arg(path, QString::fromUtf8(lxw_strerror(e)))
                                     .toStdString());
}

} // namespace

QString notInstalledText()
{
    return QStringLiteral("A Microsoft Excel nincs feltelepítve a számítógépére, vagy hiba "
                          "történt a kapcsolódáskor !");
}

void writeXlsx(const QList<Grid>& grids, const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        throw std::runtime_error(("cannot create " + path).toStdString());
    for (int g = 0; g < grids.size(); ++g) {
        const Grid& grid = grids[g];
        const QByteArray name = sheetName(grid.name, g).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
        if (!sheet || !grid.model)
            continue;
        const QAbstractItemModel* m = grid.model;
        const int columns = m->columnCount();
        const int rows = m->rowCount();
        lxw_format* header = workbook_add_format(book);
        format_set_bold(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        for (int c = 0; c < columns; ++c) {
            Qt::Alignment a = Qt::AlignLeft;
            if (c < grid.alignments.size())
                a = grid.alignments[c];
            else if (rows > 0)
                a = Qt::Alignment(m->data(m->index(0, c), Qt::TextAlignmentRole).toInt());
            lxw_format* cells = workbook_add_format(book);
            format_set_align(cells, horizontal(a));
            if (grid.textColumns.contains(c))
                format_set_num_format(cells, "@");
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), LXW_DEF_COL_WIDTH, cells);
            const QByteArray title =
                m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8();
            worksheet_write_string(sheet, 0, lxw_col_t(c), title.constData(), header);
            // Cells written as text keep codes such as "01" and postcodes as the grid
            // shows them.
            for (int r = 0; r < rows; ++r) {
                const QByteArray text =
                    m->data(m->index(r, c), Qt::DisplayRole).toString().toUtf8();
                if (!text.isEmpty())
                    worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                           text.constData(), cells);
            }
        }
    }
    check(workbook_close(book), path);
}

QString ExportGridsToExcel(const QList<Grid>& grids)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!DesktopApps::hasHandlerFor(DesktopApps::xlsxMimeType())) {
        QApplication::restoreOverrideCursor();
        Dialogs::warning(notInstalledText());
        return QString();
    }
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/Kestro26");
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    const QString first = grids.isEmpty() ? QStringLiteral("Munkafüzet") : grids.first().name;
    const QString path = folder + QLatin1Char('/') + first + QLatin1Char('_') + stamp +
                         QStringLiteral(".xlsx");
    try {
        writeXlsx(grids, path);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        Dialogs::error(QString::fromUtf8(e.what()));
        return QString();
    }
    QApplication::restoreOverrideCursor();
    if (!DesktopApps::openFile(path)) {
        Dialogs::warning(notInstalledText());
        return QString();
    }
    return path;
}

} // namespace ExcelExport
