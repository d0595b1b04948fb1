/*
 * Writes the contents of item models to an .xlsx workbook with libxlsxwriter and opens it in the
 * desktop's program. ExportGridsToExcel checks for a handler, picks a path and calls writeXlsx,
 * which makes one sheet per grid and sends each displayed text through cellValue to decide between
 * number, date and string. Failures inside the writing travel as std::runtime_error with a
 * Hungarian reason, which ExportGridsToExcel turns into an error box. The row limit and the output
 * folder are module-wide settings that apply to later exports.
 */
#include "ExcelExport.h"

#include "DesktopApps.h"
#include "Dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <QRegularExpression>
#include <QStandardPaths>
#include <stdexcept>
#include <xlsxwriter.h>

namespace ExcelExport {
namespace {

constexpr int kExcelDataRows = 1048575;   // 1 048 576 rows less the header row
// Data rows allowed per sheet. setRowLimit keeps it between 1 and kExcelDataRows, so the rows and
// the header always fit.
int g_rowLimit = kExcelDataRows;
// Empty means the folder under the system's temporary location.
QString g_outputFolder;

uint8_t horizontal(Qt::Alignment a)
{
    // Only the horizontal flags count. Whatever is neither centred nor right, such as justified or
    // no flag at all, becomes left.
    if (a & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    if (a & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    return LXW_ALIGN_LEFT;
}

// Excel's sheet names: at most 31 characters, none of []:*?/\ .
QString sheetName(QString name, int index)
{
    // Each forbidden character is replaced by one underscore, so "A/B" becomes "A_B" and the
    // length stays the same for the cut below.
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    name = name.left(31);
    // Excel refuses an empty name; the grid at index 0 then becomes "Sheet1".
    return name.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : name;
}

[[noreturn]] void fail(const QString& reason)
{
    // toStdString gives UTF-8, and ExportGridsToExcel reads what() back as UTF-8, so the accented
    // letters survive.
    throw std::runtime_error(reason.toStdString());
}

QString reason(lxw_error e)
{
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("elfogyott a memória");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("a fájl nem hozható létre (a mappa nem létezik vagy nem írható)");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("az ideiglenes fájl nem írható vagy nem olvasható");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("a fájl írása nem sikerült (megtelt a lemez?)");
    default:
        // The library's own words are English.
        return QStringLiteral("a munkafüzet írása nem sikerült (hibakód: %1)").arg(int(e));
    }
}

void check(lxw_error e)
{
    // Wraps the writer's calls so that the first error ends the export. The exception unwinds
    // through BookGuard, which does the cleaning up.
    if (e != LXW_NO_ERROR)
        fail(reason(e));
}

// Excel holds at most 32 767 characters in a cell.
QByteArray cellText(const QString& text)
{
    // The cut is made before the conversion because the limit counts characters, not bytes: "ő"
    // takes two bytes in UTF-8.
    return (text.size() > 32767 ? text.left(32767) : text).toUtf8();
}

QDate dateText(const QString& t)
{
    // The patterns settle the shape and fromString the calendar: "2024-02-30" matches but is no
    // real day, so the result is a null date. Callers take a null date as "not a date".
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression dotted(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}\\.$"));
    QDate d;
    if (iso.match(t).hasMatch())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    else if (dotted.match(t).hasMatch())
        d = QDate::fromString(t, QStringLiteral("yyyy.MM.dd."));
    // Excel's calendar starts in 1900.
    return d.isValid() && d.year() >= 1900 ? d : QDate();
}

QString grouped(qint64 n)
{
    QString digits = QString::number(n);
    // Works from the right so that the earlier positions stay valid: 1048575 becomes "1048 575" at
    // position 4, then "1 048 575" at position 1. Stopping above 0 keeps a space from the front of
    // "575".
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

// Frees the writer's memory whatever happened; the half-written file goes.
struct BookGuard
{
    lxw_workbook* book = nullptr;
    QString path;
    ~BookGuard()
    {
        // workbook_close also writes the file, so the removal has to come after it. A null book
        // means that creation failed or that writeXlsx has taken over the closing.
        if (book) {
            workbook_close(book);
            QFile::remove(path);
        }
    }
};

} // namespace

// The type of the returned QVariant tells writeXlsx which kind of cell to write: double, QDate or
// QString. An invalid one, given for empty text, means no cell. Text that does not fit the asked
// kind comes back unchanged, so nothing shown in the grid is lost.
QVariant cellValue(CellKind kind, const QString& text)
{
    if (text.isEmpty())
        return QVariant();
    switch (kind) {
    case CellKind::Plain:
        return text;
    case CellKind::Number: {
        bool ok = false;
        const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? QVariant(v) : QVariant(text);
    }
    case CellKind::Date: {
        // A declared Date column also takes eight bare digits, such as "20240131". The Text kind
        // does not, since there they could just as well be a number.
        QDate d = dateText(text);
        if (!d.isValid())
            d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        return d.isValid() && d.year() >= 1900 ? QVariant(d) : QVariant(text);
    }
    case CellKind::Text:
        break;
    }
    // From here the kind is Text, and the value is guessed from its form.
    const QDate d = dateText(text);
    if (d.isValid())
        return d;
    // A plain decimal number (Hungarian decimal comma). A leading zero marks a code
    // ("01", "007") and more than 15 digits are beyond a double's exact digits (bank
    // account numbers): both stay text, as the grid shows them.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+)(?:,(\\d+))?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return text;
    const QString whole = m.captured(1);
    // The size test lets a lone zero through: "0" and "0,5" are numbers, "01" is not.
    if (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        return text;
    // Digits on both sides of the comma count: "1234567890123,45" has 13 + 2 = 15 and becomes a
    // number, one digit more and it stays text.
    if (whole.size() + m.capturedLength(2) > 15)
        return text;
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

QString notInstalledText()
{
    return QStringLiteral("A Microsoft Excel nincs feltelepítve a számítógépére, vagy hiba "
                          "történt a kapcsolódáskor !");
}

QString rowLimitText(qint64 rows)
{
    return QStringLiteral("Az Excel munkalapra csak az első %1 sor fért rá (összesen %2 sor).")
        .arg(grouped(rowLimit()), grouped(rows));
}

int rowLimit()
{
    return g_rowLimit;
}

void setOutputFolder(const QString& folder)
{
    g_outputFolder = folder;
}

void setRowLimit(int rows)
{
    // Zero, a negative number or one at or above the sheet's capacity restores the full limit.
    g_rowLimit = rows > 0 && rows < kExcelDataRows ? rows : kExcelDataRows;
}

WriteResult writeXlsx(const QList<Grid>& grids, const QString& path)
{
    WriteResult result;
    int count = 0;
    qint64 cells = 0;
    // The first closed grid ends the list: it and the ones after it are not written, even if later
    // ones are open.
    while (count < grids.size() && !grids[count].closed) {
        // Multiplied as qint64 because 1 000 000 rows of 3 000 columns would already overflow an
        // int.
        if (const QAbstractItemModel* m = grids[count].model)
            cells += qint64(m->rowCount()) * m->columnCount();
        ++count;
    }
    // Returns before a workbook is created, so no file appears and the result reports no sheets.
    if (count == 0)
        return result;

    const QByteArray file = QFile::encodeName(path);
    // Rows go out one by one in order, so the writer need not hold the whole sheet.
    lxw_workbook_options options{};
    // In this mode a row is flushed when a later one begins, and going back to an earlier row
    // fails. The header must therefore be written before the data, and the data from top to
    // bottom.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = cells > 4'000'000 ? LXW_TRUE : LXW_FALSE;
    // Declared before the workbook is created, so that any throw below closes the book and removes
    // the file.
    BookGuard guard;
    guard.path = path;
    guard.book = workbook_new_opt(file.constData(), &options);
    if (!guard.book)
        fail(QStringLiteral("a munkafüzet nem hozható létre"));
    lxw_workbook* book = guard.book;

    lxw_format* header = workbook_add_format(book);
    lxw_format* date = workbook_add_format(book);
    if (!header || !date)
        fail(reason(LXW_ERROR_MEMORY_MALLOC_FAILED));
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_num_format(date, "yyyy.mm.dd.");

    QStringList used;
    for (int g = 0; g < count; ++g) {
        const Grid& grid = grids[g];
        // Two grids of the same name would make the writer refuse the second sheet.
        QString unique = sheetName(grid.name, g);
        // Case is ignored because Excel treats "Lista" and "LISTA" as the same name. Cutting to 26
        // leaves room for the suffix: " (2)" gives at most 30 characters and " (10)" exactly 31.
        for (int n = 2; used.contains(unique, Qt::CaseInsensitive); ++n)
            unique = sheetName(grid.name, g).left(26) + QStringLiteral(" (%1)").arg(n);
        used << unique;
        const QByteArray name = unique.toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
        if (!sheet)
            fail(QStringLiteral("a munkalap nem hozható létre: %1").arg(QString::fromUtf8(name)));
        // Counted before the model is looked at: a grid without a model still leaves an empty
        // sheet.
        ++result.sheets;
        const QAbstractItemModel* m = grid.model;
        if (!m)
            continue;
        const int columns = m->columnCount();
        const qint64 rows = m->rowCount();

        // Per column: its kind, the cell format for text and numbers, the one for dates.
        QList<CellKind> kinds;
        QList<lxw_format*> cellFormats, dateFormats;
        for (int c = 0; c < columns; ++c) {
            // The grid's own list comes first, then the alignment of the model's first row, which
            // stands for the whole column. With neither, the column is left-aligned.
            Qt::Alignment a = Qt::AlignLeft;
            if (c < grid.alignments.size())
                a = grid.alignments[c];
            else if (rows > 0)
                a = Qt::Alignment(m->data(m->index(0, c), Qt::TextAlignmentRole).toInt());
            // A column listed in textColumns overrides its kind: Plain keeps cellValue from
            // converting it, and the "@" format below makes Excel treat the cells as text.
            const bool asText = grid.textColumns.contains(c);
            CellKind kind = c < grid.kinds.size() ? grid.kinds[c] : CellKind::Text;
            if (asText)
                kind = CellKind::Plain;
            // The formats belong to the workbook and are freed when it is closed, so they need no
            // release here.
            lxw_format* cellsFormat = workbook_add_format(book);
            lxw_format* datesFormat = workbook_add_format(book);
            if (!cellsFormat || !datesFormat)
                fail(reason(LXW_ERROR_MEMORY_MALLOC_FAILED));
            format_set_align(cellsFormat, horizontal(a));
            if (asText)
                format_set_num_format(cellsFormat, "@");
            format_set_align(datesFormat, horizontal(a));
            format_set_num_format(datesFormat, "yyyy.mm.dd.");
            kinds << kind;
            cellFormats << cellsFormat;
            dateFormats << datesFormat;
            // The column format also covers the cells that are never written, such as those of
            // empty texts.
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), LXW_DEF_COL_WIDTH,
                                       cellsFormat));
        }
        for (int c = 0; c < columns; ++c) {
            const QByteArray title =
                cellText(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            check(worksheet_write_string(sheet, 0, lxw_col_t(c), title.constData(), header));
        }

        // With 10 rows and a limit of 4, model rows 0 to 3 go to sheet rows 1 to 4, and the total
        // of 10 is noted in truncatedRows.
        const qint64 written = std::min<qint64>(rows, rowLimit());
        for (qint64 r = 0; r < written; ++r) {
            const lxw_row_t row = lxw_row_t(r + 1);
            for (int c = 0; c < columns; ++c) {
                // The text the grid displays is exported, not the raw value behind it, so
                // cellValue works from what the user sees.
                const QString text = m->data(m->index(int(r), c), Qt::DisplayRole).toString();
                const QVariant v = cellValue(kinds[c], text);
                switch (v.typeId()) {
                case QMetaType::Double:
                    check(worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(),
                                                 cellFormats[c]));
                    break;
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
                    check(worksheet_write_datetime(sheet, row, lxw_col_t(c), &dt, dateFormats[c]));
                    break;
                }
                case QMetaType::QString: {
                    const QByteArray bytes = cellText(v.toString());
                    check(worksheet_write_string(sheet, row, lxw_col_t(c), bytes.constData(),
                                                 cellFormats[c]));
                    break;
                }
                // An invalid QVariant from an empty text ends here, and the cell stays blank.
                default:
                    break;
                }
            }
            // Long exports keep the window painted; the user cannot act meanwhile.
            if ((r & 0x3fff) == 0x3fff)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // Stores the full number of rows, not the number written; rowLimitText names both to the
        // user.
        if (written < rows)
            result.truncatedRows << rows;
    }
    // workbook_close frees the book even when it fails, so the guard must let go first or the book
    // would be closed twice.
    guard.book = nullptr;
    const lxw_error closed = workbook_close(book);
    // With the guard released, a file left by a failed close has to be removed here.
    if (closed != LXW_NO_ERROR) {
        QFile::remove(path);
        fail(reason(closed));
    }
    return result;
}

// Returns the path of the opened workbook, or an empty string when nothing was exported or opened.
// The wait cursor is restored on each way out, and before any box is shown, so that the user does
// not answer it under an hourglass.
QString ExportGridsToExcel(const QList<Grid>& grids)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!DesktopApps::hasHandlerFor(DesktopApps::xlsxMimeType())) {
        QApplication::restoreOverrideCursor();
        Dialogs::warning(notInstalledText());
        return QString();
    }
    // writeXlsx would write no file in this case, so there would be nothing to open.
    if (grids.isEmpty() || grids.first().closed) {
        QApplication::restoreOverrideCursor();
        return QString();
    }
    const QString folder = !g_outputFolder.isEmpty()
                               ? g_outputFolder
                               : QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
                                     QStringLiteral("/Kestro26");
    QDir().mkpath(folder);
    // The milliseconds give quick repeats their own files, so a workbook still open in Excel is
    // not written over.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    // sheetName also replaces slashes, so a grid's name cannot add a folder to the path.
    const QString path = folder + QLatin1Char('/') + sheetName(grids.first().name, 0) +
                         QLatin1Char('_') + stamp + QStringLiteral(".xlsx");
    WriteResult written;
    try {
        written = writeXlsx(grids, path);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        // Both values go in with a single arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        Dialogs::error(QStringLiteral("Az Excel munkafüzet nem írható: %1\n%2")
                           .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
        return QString();
    }
    QApplication::restoreOverrideCursor();
    // One warning for each shortened sheet, shown before the workbook opens.
    for (qint64 rows : written.truncatedRows)
        Dialogs::warning(rowLimitText(rows));
    // If opening fails the written file stays in the folder, but the caller gets an empty string.
    if (!DesktopApps::openFile(path)) {
        Dialogs::warning(notInstalledText());
        return QString();
    }
    return path;
}

} // namespace ExcelExport
