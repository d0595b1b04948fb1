#pragma once
// Grids to a new Excel workbook: one sheet per grid, named after the grid, the column
// titles in bold and centred in row 1, then every row of the grid's model from the first.
// Each cell becomes what Excel would read the grid's text as, so amounts and dates arrive
// as numbers and dates, while codes such as "01" stay text. The workbook is a genuine
// .xlsx written into a fresh file under the temporary folder and opened with the
// desktop's spreadsheet program, which stands for a new unsaved Excel workbook.
#include <QList>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

namespace ExcelExport {

// What a column's field is; decides how its texts become cells.
enum class CellKind {
    Text,    // character field, or any cell of an item model: judged by what it looks like
    Number,  // numeric field: a number
    Date,    // date field: an Excel date
    Plain,   // logical, memo: the text as it stands
};

struct Grid
{
    QString name;                          // sheet name (the grid's component name)
    const QAbstractItemModel* model = nullptr;
    // Column alignment (left, right, centred); empty: the model's alignment of each column.
    QList<Qt::Alignment> alignments;
    QList<CellKind> kinds;                 // per column; a column not listed is Text
    QList<int> textColumns;                // columns formatted as text ("@"), text throughout
    bool closed = false;                   // the grid's dataset is closed
};

// One cell as written: an empty QVariant (no cell), a double, a QDate or a QString.
QVariant cellValue(CellKind kind, const QString& text);

// The message shown when no spreadsheet program is there.
QString notInstalledText();
// The warning when a grid had more data rows than a sheet holds.
QString rowLimitText(qint64 rows);

// Data rows a sheet holds below its header row. Tests lower it (0 restores Excel's).
int rowLimit();
void setRowLimit(int rows);

// Folder the workbooks are written into; empty: "Kestro26" under the temporary folder.
// Tests point it elsewhere.
void setOutputFolder(const QString& folder);

struct WriteResult
{
    int sheets = 0;                        // sheets written (grids before a closed one)
    QList<qint64> truncatedRows;           // per truncated grid: its number of rows
};

// Writes the grids into an .xlsx file, up to the first closed one; throws
// std::runtime_error with the reason on any failure of the writer (the file is then
// removed).
WriteResult writeXlsx(const QList<Grid>& grids, const QString& path);

// The whole command: checks that a spreadsheet program is registered for .xlsx (else the
// warning "A Microsoft Excel nincs feltelepítve…" and nothing else), writes the workbook
// under the temporary folder and opens it. A failure to write shows "Hiba" with the file
// and the reason. Returns the file opened, empty when nothing was opened.
QString ExportGridsToExcel(const QList<Grid>& grids);

} // namespace ExcelExport
