#pragma once
#include "platform/sheet/Formula.h"
#include "platform/sheet/Value.h"

#include <QDate>

class Workbook;

// Computes one formula from the current values of the cells it reads. The caller
// (Workbook::recalc) makes sure those cells were computed first.
class Evaluator
{
public:
    Evaluator(const Workbook& book, int sheet, int row, int col)
        : m_book(book), m_sheet(sheet), m_row(row), m_col(col)
    {
    }
    Value evaluate(const FormulaNode& node);

    // Whether the engine computes the function (upper-case name).
    static bool knows(const QString& function);
    // Whether every function and name of the formula is one the engine computes.
    static bool computes(const FormulaNode& node);
    // What TODAY() gives; the real date unless set (an invalid date restores it).
    static void setToday(const QDate& date);

    // The sheet a reference points at: its own or a named one; 0 when the name is unknown.
    int targetSheet(const FormulaNode& ref) const;

private:
    const Workbook& m_book;
    int m_sheet, m_row, m_col;

    const FormulaNode* m_top = nullptr; // the formula's outermost operation

    Value cellValue(int sheet, int row, int col) const;
    Value callMore(const FormulaNode& node);
    Value call(const FormulaNode& node);
    Value binary(const FormulaNode& node);

    // Feeds every value an argument stands for: each cell of a reference (fromRef
    // true) or the argument's own value. Returns false when f asks to stop.
    template <typename F>
    void eachValue(const FormulaNode& arg, F&& f);
};
