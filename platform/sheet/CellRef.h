#pragma once
#include <QString>
#include <QtGlobal>

// Rows and columns count from 1, as the program's callers use them.
namespace CellRef {

// The grid every file of ours can hold.
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;
inline bool inGrid(int row, int col)
{
    return row >= 1 && row <= kMaxRow && col >= 1 && col <= kMaxCol;
}

// Key of a cell in a sheet's ordered map: row-major order.
inline quint64 key(int row, int col)
{
    return (quint64(quint32(row)) << 20) | quint32(col);
}
inline int rowOf(quint64 key) { return int(key >> 20); }
inline int colOf(quint64 key) { return int(key & 0xFFFFF); }

// 1 -> "A", 27 -> "AA".
QString columnName(int col);
// "A" -> 1, "iv" -> 256; 0 when not a column name.
int columnNumber(const QString& letters);
// "B12" -> "B12" with $ where absolute.
QString a1(int row, int col, bool absRow = false, bool absCol = false);

struct Parsed
{
    int row = 0;
    int col = 0;
    bool absRow = false;
    bool absCol = false;
};
// Parses "A1", "$B$3"; false when text is not a single cell reference.
bool parse(const QString& text, Parsed& out);

struct Range
{
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool isValid() const { return row1 > 0 && col1 > 0 && row2 >= row1 && col2 >= col1; }
};
// "A1:H50" or "B3" (also with $); false when not a range.
bool parseRange(const QString& text, Range& out);
// "A1:H50;A51:H100" -> the ranges; ranges that do not parse are skipped.
QList<Range> parseRangeList(const QString& text);

} // namespace CellRef
