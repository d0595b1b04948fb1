#pragma once
// Grids to a new Excel workbook: one sheet per grid, named after the grid, the column
// titles in bold and centred in row 1, then every row of the grid's model from the first,
// each cell as the text the grid shows. The workbook is a genuine .xlsx written into a
// fresh file under the temporary folder and opened with the desktop's spreadsheet
// program, which stands for a new unsaved Excel workbook.
#include <QList>
#include <QString>

class QAbstractItemModel;

namespace ExcelExport {

struct Grid
{
    QString name;                          // sheet name (the grid's component name)
    const QAbstractItemModel* model = nullptr;
    // Column alignment (left, right, centred); empty: the model's alignment of each column.
    QList<Qt::Alignment> alignments;
    QList<int> textColumns;                // columns formatted as text ("@")
};

// The message shown when no spreadsheet program is there.
QString notInstalledText();

// Writes the grids into an .xlsx file; throws std::runtime_error on failure.
void writeXlsx(const QList<Grid>& grids, const QString& path);

// The whole command: checks that a spreadsheet program is registered for .xlsx (else the
// warning "A Microsoft Excel nincs feltelepítve…" and nothing else), writes the workbook
// under the temporary folder and opens it. Returns the file written, empty when nothing
// was opened.
QString ExportGridsToExcel(const QList<Grid>& grids);

} // namespace ExcelExport
