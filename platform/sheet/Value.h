#pragma once
#include <QString>

// What a cell holds or a formula gives: nothing, a number, a text, a logical or an error.
enum class ValueKind : quint8 { Empty = 0, Number = 1, Text = 2, Bool = 3, Error = 4 };

// Circular is our own: a formula that depends on itself gets it instead of looping.
enum class ErrorCode : quint8 { None = 0, Div0, Ref, Value, Name, NA, Num, Circular };

struct Value
{
    ValueKind kind = ValueKind::Empty;
    double number = 0;   // Number, and Bool as 0/1
    QString text;        // Text
    ErrorCode error = ErrorCode::None;

    static Value empty() { return {}; }
    static Value num(double d) { Value v; v.kind = ValueKind::Number; v.number = d; return v; }
    static Value str(const QString& s) { Value v; v.kind = ValueKind::Text; v.text = s; return v; }
    static Value boolean(bool b) { Value v; v.kind = ValueKind::Bool; v.number = b ? 1 : 0; return v; }
    static Value err(ErrorCode e) { Value v; v.kind = ValueKind::Error; v.error = e; return v; }

    bool isEmpty() const { return kind == ValueKind::Empty; }
    bool isError() const { return kind == ValueKind::Error; }
    bool operator==(const Value& o) const
    {
        return kind == o.kind && number == o.number && text == o.text && error == o.error;
    }
};

// "#DIV/0!" and the like; empty for ErrorCode::None.
QString errorText(ErrorCode e);
// The code for "#REF!" and the like; None when the text is no error name.
ErrorCode errorFromText(const QString& text);

// A count, a position or an index from a number: cut to whole units and kept in lo..hi
// (NaN gives lo), so that ROUND(1,1E10), LEFT(A1,1E10) or a frozen pane of 1E+30 rows
// in a damaged file is an ordinary case and no undefined conversion.
int wholeNumber(double d, int lo, int hi);
