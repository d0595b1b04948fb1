#pragma once
#include "platform/sheet/Workbook.h"

#include <QByteArray>
#include <QString>

// The program's own workbook file (".vts"). Everything a Workbook holds survives a
// write and a read: cells with formulas, results, formats and protection flags, sheet
// names and order, frozen rows, active cells, column widths, row heights, print
// settings, the protection switch and the display switches.
//
// Layout, all integers big-endian:
//   bytes 0-3   magic "KVTS"
//   bytes 4-5   format version (1)
//   bytes 6-9   length of the uncompressed body
//   bytes 10-13 CRC-32 of the uncompressed body
//   bytes 14-   the body, compressed with zlib (RFC 1950)
// Body (QDataStream, Qt 6.0 encoding):
//   quint8 protection, showGridLines, showZeroValues; quint32 sheet count; per sheet:
//     QString name; qint32 fixedRow, fixedRows, activeRow, activeCol;
//     QString printArea, printTitles; quint8 printLandscape; qint32 printScale;
//     quint8 printGridLines;
//     quint32 n, n x (qint32 column, double width in characters);
//     quint32 n, n x (qint32 row, double height in points);
//     quint32 n, n x cell: qint32 row, column; quint8 flags (1 locked, 2 hidden,
//       4 formula); QString format; quint8 value kind (0 empty, 1 number, 2 text,
//       3 logical, 4 error) followed by double (number, logical) or QString (text)
//       or quint8 error code (error); for a formula the QString formula text.
// A file that fails any check is refused whole; the book in memory is never touched.
namespace VtsFile {

constexpr quint16 kVersion = 1;

QByteArray encode(const Workbook& book);
// fileName only names the file in the error message.
Workbook decode(const QByteArray& bytes, const QString& fileName);

Workbook read(const QString& path);            // throws SheetError naming the file
// Through a temporary file beside it (ReplaceFileLocked: a hidden name of ours, locked
// while it lives) renamed over it; the temporaries of killed writes in the same folder
// go first.
void write(const Workbook& book, const QString& path);

} // namespace VtsFile
