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
// Whether the format shows numbers as dates or times ("yyyy.mm.dd", "h:mm"): Excel's
// date codes, which the local form keeps as they are.
bool isDateFormat(const QString& localFormat);
// A date serial number of the 1900 date system (1 = 1900-01-01, 60 = the 29 February
// 1900 that system counts) and back; false / -1 outside the years 1900-9999.
bool dateParts(double serial, int& year, int& month, int& day);
double dateSerial(int year, int month, int day);
// Reads a number typed in local form ("1 234,5", "-3", "12%"); false when not a number.
bool parseLocal(const QString& text, double& out);

// Excel's stored (English) format code and back: "# ##0,00" <-> "#,##0.00".
QString localToExcel(const QString& localFormat);
QString excelToLocal(const QString& excelFormat);

} // namespace NumberFormat
