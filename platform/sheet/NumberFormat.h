#pragma once
#include <QString>

// Number formats in the Hungarian local form the program sets ("0", "0,0", "# ##0",
// "# ##0;(# ##0)", "0%", "@"): a comma is the decimal mark, a blank between digit
// placeholders groups thousands, a second section formats negatives (its own brackets
// and signs shown as written), a third formats zero.
namespace NumberFormat {

// The number as the format shows it. An empty format or "General" gives the plain form.
QString format(double value, const QString& localFormat);
// Shortest plain form with a decimal comma: 1234.5 -> "1234,5".
QString plain(double value);
// Reads a number typed in local form ("1 234,5", "-3", "12%"); false when not a number.
bool parseLocal(const QString& text, double& out);

// Excel's stored (English) format code and back: "# ##0,00" <-> "#,##0.00".
QString localToExcel(const QString& localFormat);
QString excelToLocal(const QString& excelFormat);

} // namespace NumberFormat
