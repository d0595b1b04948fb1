#pragma once
#include "platform/sheet/Value.h"

#include <QString>
#include <functional>
#include <vector>

// One corner of a reference as written: where it points and which parts carry "$".
struct RefPoint
{
    int row = 0;
    int col = 0;
    bool absRow = false;
    bool absCol = false;
};

// A parsed formula. References hold absolute positions (the cell they point at now),
// so moving cells only rewrites positions; copying shifts the relative parts.
struct FormulaNode
{
    // Verbatim: another program's formula in a syntax we do not read, kept as its text.
    enum Kind : quint8 { Number, Text, Bool, Error, Ref, Range, Name, Unary, Binary, Percent, Call, Paren, Verbatim };
    Kind kind = Number;
    double number = 0;
    bool boolean = false;
    ErrorCode error = ErrorCode::None;
    QString text;        // Text literal, Name, function name (upper case), operator, Verbatim
    QString sheet;       // Ref/Range: target sheet name; empty = the formula's own sheet
    RefPoint a, b;       // Ref uses a; Range uses a and b
    // A Range of whole columns ("D:D": rows 1 to the last) or whole rows ("1:1").
    enum Span : quint8 { Cells, Columns, Rows };
    Span span = Cells;
    std::vector<FormulaNode> args;

    bool hasSheet() const { return !sheet.isEmpty(); }
};

class FormulaSyntaxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace Formula {

// Parses a formula with or without the leading "=". Arguments may be separated by
// "," or ";"; sheets are named unquoted ("II.B1.1!C38") or quoted ("'Munka 1'!A1").
FormulaNode parse(const QString& text);

enum class Style { Program, Excel };
// The formula's text without "=". Program style writes names as the user typed them;
// Excel style quotes every sheet name that is not a plain word and uses "," only.
QString print(const FormulaNode& node, Style style = Style::Program);

// Calls f for every Ref and Range node (mutable, so callers can adjust them).
void forEachReference(FormulaNode& node, const std::function<void(FormulaNode&)>& f);
void forEachReference(const FormulaNode& node, const std::function<void(const FormulaNode&)>& f);

// Turns a reference node into the #REF! error in place.
void makeRefError(FormulaNode& node);

// Shifts the relative parts of every reference by (dRow, dCol), as copying a formula
// does; a reference pushed off the sheet becomes #REF!.
void shiftRelative(FormulaNode& node, int dRow, int dCol);

} // namespace Formula
