#pragma once
#include "platform/sheet/Workbook.h"

#include <QString>

// Workbooks exchanged with Excel. Output is a genuine .xlsx (values, formulas with
// their last results, number formats, protection flags, sheet names, widths, heights,
// frozen rows and print settings). Input reads .xlsx with values and formulas and
// legacy .xls with values. Every failure raises SheetError naming the file; a reader
// returns a whole new book, so a failed read never touches the book in memory.
namespace ExcelFiles {

void writeXlsx(const Workbook& book, const QString& path);
Workbook readXlsx(const QString& path);
Workbook readXls(const QString& path);
// Reads either kind, chosen by the file's first bytes (zip or compound document).
Workbook readExcel(const QString& path);

// "foo.xls" -> "foo.xlsx"; other names unchanged apart from a missing extension.
QString xlsxName(const QString& path);

} // namespace ExcelFiles
