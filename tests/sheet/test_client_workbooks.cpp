/*
 * Checks that formulas, results, types and date formats survive when workbooks pass between the
 * sheet engine and other programs. Python plays the other program: clientWorkbook rewrites parts
 * of an engine-made file to imitate a foreign one, and openpyxlCells reports how openpyxl sees a
 * file the engine wrote. The first test reads such a foreign book, recalculates, edits and writes
 * it; the second builds a book in memory, writes it and reads it back. Both are skipped where
 * /usr/bin/python3 does not exist.
 */
#include "common/TempDir.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/NumberFormat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The arguments reach the script from sys.argv[1] on, and input arrives on its stdin. A non-zero
// exit is recorded as a test failure with the script's stderr, but the output is still returned
// and the caller goes on.
QByteArray runPython(const QString& script, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", script} + args);
    p.write(input);
    // A script that reads stdin to its end waits until this side is closed.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// A workbook as another spreadsheet program leaves it: our own file with the first
// sheet's cells and the book's defined names replaced.
QString clientWorkbook(TempDir& dir, const QByteArray& cells, const QByteArray& names)
{
    // Starting from a file the engine wrote supplies the other parts of the package. The sheet
    // must be called Munka1 because the defined names refer to it; the number set here vanishes
    // when the script replaces the sheet's data.
    Workbook base;
    base.renameSheet(1, "Munka1");
    base.setNumber(1, 1, 1, 1);
    const QString good = dir.file("alap.xlsx");
    ExcelFiles::writeXlsx(base, good);
    const QString path = dir.file("ugyfel.xlsx");
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "cells, names = sys.stdin.read().split('\\0')\n"
        "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
        "for i in src.infolist():\n"
        "    data = src.read(i.filename)\n"
        "    if i.filename == 'xl/worksheets/sheet1.xml':\n"
        "        data = ('<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">'\n"
        "                '<sheetData>' + cells + '</sheetData></worksheet>').encode()\n"
        "    if i.filename == 'xl/workbook.xml':\n"
        "        data = data.replace(b'</sheets>', b'</sheets><definedNames>' + names.encode() + b'</definedNames>')\n"
        "    dst.writestr(i.filename, data)\n"
        "dst.close()\n");
    // NUL cannot occur in XML, so it divides the two fragments without doubt; the script expects
    // exactly two parts.
    runPython(script, {good, path}, cells + '\0' + names);
    return path;
}

// Every cell of the first sheet as openpyxl reads it: formula (or value), the stored
// result, its data type, whether it is a date, and its number format.
QHash<QString, QJsonObject> openpyxlCells(const QString& path)
{
    // openpyxl gives either a cell's formula or its stored result, depending on data_only, so the
    // file is loaded twice and the two sheets are read side by side. Values pass through str(), so
    // a logical arrives as "True" or "False".
    const QString script = QStringLiteral(
        "import sys, json, openpyxl\n"
        "f = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "v = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]\n"
        "for row in f.iter_rows():\n"
        "    for c in row:\n"
        "        if c.value is None: continue\n"
        "        d = v[c.coordinate]\n"
        "        print(json.dumps({'cell': c.coordinate, 'formula': str(c.value), 'value': str(d.value),\n"
        "                          'type': d.data_type, 'date': d.is_date, 'format': d.number_format}))\n");
    QHash<QString, QJsonObject> out;
    for (const QByteArray& line : runPython(script, {path}).split('\n'))
        if (!line.isEmpty()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            out.insert(o.value("cell").toString(), o);
        }
    return out;
}

TEST(ClientWorkbooks, FormulasTheEngineCannotComputeKeepTheirStoredResultsAndText)
{
    // The skip looks at the interpreter alone; where it exists, openpyxl must be installed for it
    // as well.
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    TempDir dir;
    // The stored results of A4, A5, A8 and A11 are wrong on purpose: a right value after
    // recalculation can only have been computed. A2, A3 and A6 hold results that must be kept.
    const QByteArray cells =
        "<row r=\"1\"><c r=\"A1\"><v>5</v></c><c r=\"B1\"><v>1</v></c><c r=\"C1\"><v>42</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>_xlfn.XLOOKUP(A1,B1:B2,C1:C2)</f><v>42</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f>Ismeretlen*2</f><v>14</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><f>Kulcs*2</f><v>0</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><f>SUM(Tartomany)</f><v>0</v></c></row>"
        "<row r=\"6\"><c r=\"A6\"><f>SUM({1,2})</f><v>3</v></c></row>"
        "<row r=\"7\"><c r=\"A7\" t=\"b\"><f>TRUE()</f><v>1</v></c></row>"
        "<row r=\"8\"><c r=\"A8\"><f>A1+1</f><v>99</v></c></row>"
        "<row r=\"9\"><c r=\"A9\" t=\"e\"><f>_xlfn.NEWFN()</f><v>#N/A</v></c></row>"
        "<row r=\"10\"><c r=\"A10\" t=\"str\"><f>_xlfn.TEXTJOIN(\",\",TRUE,\"a\",\"b\")</f><v>a,b</v></c></row>"
        "<row r=\"11\"><c r=\"A11\"><f>SUM(D:D)+COUNT(1:1)</f><v>0</v></c></row>";
    // Allando names a constant instead of a cell, and no formula here uses it; the book still has
    // to load with it.
    const QByteArray names = "<definedName name=\"Kulcs\">Munka1!$A$1</definedName>"
                             "<definedName name=\"Tartomany\">Munka1!$A$1:$A$2</definedName>"
                             "<definedName name=\"Allando\">0.27</definedName>";
    Workbook book = ExcelFiles::readXlsx(clientWorkbook(dir, cells, names));
    book.recalc();
    // With A1 = 5, A4 gives 5*2 = 10 and A8 gives 5+1 = 6. A5 adds A1 and the kept result of A2,
    // 5+42 = 47, so kept results feed other formulas. A11 adds the empty column D, 0, to the count
    // of the three numbers in row 1.
    const struct
    {
        int row;
        Value value;
    } expected[] = {
        {2, Value::num(42)},                   // unknown function: the stored result
        {3, Value::num(14)},                   // unknown name: the stored result
        {4, Value::num(10)},                   // a name of a cell: computed
        {5, Value::num(47)},                   // a name of a block: computed
        {6, Value::num(3)},                    // a syntax we do not read: the stored result
        {7, Value::boolean(true)},
        {8, Value::num(6)},                    // computed again, not the stale 99
        {9, Value::err(ErrorCode::NA)},
        {10, Value::str("a,b")},
        {11, Value::num(3)},                   // whole columns and rows
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(book.value(1, e.row, 1), e.value);
        EXPECT_LT(book.typeCode(1, e.row, 1), 0); // still a formula
    }
    EXPECT_EQ(book.formulaText(1, 2, 1), "_xlfn.XLOOKUP(A1,B1:B2,C1:C2)");
    EXPECT_EQ(book.formulaText(1, 6, 1), "SUM({1,2})");

    // An edit recalculates what the engine computes and leaves the kept results alone.
    book.setNumber(1, 1, 1, 6);
    book.recalcChanged();
    // A4 follows the new A1, 6*2 = 12. A2 refers to A1 as well, yet keeps 42 because its function
    // is unknown to the engine.
    EXPECT_EQ(book.value(1, 4, 1), Value::num(12));
    EXPECT_EQ(book.value(1, 2, 1), Value::num(42));

    const QString out = dir.file("vissza.xlsx");
    ExcelFiles::writeXlsx(book, out);
    const auto cellsBack = openpyxlCells(out);
    // A4 comes back with the cell address in place of the name Kulcs, while formulas the engine
    // cannot compute keep their text word for word.
    const struct
    {
        const char* cell;
        const char* formula;
        const char* value;
        const char* type;
    } back[] = {
        {"A2", "=_xlfn.XLOOKUP(A1,B1:B2,C1:C2)", "42", "n"},
        {"A3", "=Ismeretlen*2", "14", "n"},
        {"A4", "=Munka1!$A$1*2", "12", "n"},
        {"A6", "=SUM({1,2})", "3", "n"},
        {"A7", "=TRUE()", "True", "b"},
        {"A9", "=_xlfn.NEWFN()", "#N/A", "e"},
        {"A10", "=_xlfn.TEXTJOIN(\",\",TRUE,\"a\",\"b\")", "a,b", "s"},
        {"A11", "=SUM(D:D)+COUNT(1:1)", "3", "n"},
    };
    for (const auto& b : back) {
        SCOPED_TRACE(b.cell);
        // A cell absent from the file yields an empty object, whose empty strings then fail the
        // comparisons.
        const QJsonObject o = cellsBack.value(b.cell);
        EXPECT_EQ(o.value("formula").toString(), b.formula);
        EXPECT_EQ(o.value("value").toString(), b.value);
        EXPECT_EQ(o.value("type").toString(), b.type);
    }
}

TEST(ClientWorkbooks, LogicalsErrorsAndDatesAreWrittenAsWhatTheyAre)
{
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    TempDir dir;
    Workbook book;
    book.renameSheet(1, "Munka1");
    book.setBool(1, 1, 1, true);
    book.setFormula(1, 2, 1, "1/0");
    book.setFormula(1, 3, 1, "A1=TRUE()");
    // The error is put straight into the cell's value, so there is no formula behind it, unlike
    // the NA() in A8.
    book.sheet(1).at(4, 1).value = Value::err(ErrorCode::NA);
    book.setFormula(1, 5, 1, "1>2");
    // 45657 is the day number of 2024-12-31; only the format set on the next line makes it a date.
    book.setNumber(1, 6, 1, 45657);
    book.setFormat(1, 6, 1, "yyyy.mm.dd");
    book.setFormula(1, 7, 1, "DATE(2025,1,15)");
    book.setFormat(1, 7, 1, "yyyy-mm-dd");
    book.setFormula(1, 8, 1, "NA()");
    book.setFormula(1, 9, 1, "\"igen\"");
    book.recalc();
    const QString path = dir.file("tipusok.xlsx");
    ExcelFiles::writeXlsx(book, path);

    const auto cells = openpyxlCells(path);
    // For a constant, the formula column holds the value itself. In A3 the first equals sign marks
    // the formula and the second is the comparison.
    const struct
    {
        const char* cell;
        const char* formula;
        const char* value;
        const char* type;
        bool date;
    } expected[] = {
        {"A1", "True", "True", "b", false},
        {"A2", "=1/0", "#DIV/0!", "e", false},
        {"A3", "=A1=TRUE()", "True", "b", false},
        {"A4", "#N/A", "#N/A", "e", false}, // an error constant, not a formula
        {"A5", "=1>2", "False", "b", false},
        {"A6", "2024-12-31 00:00:00", "2024-12-31 00:00:00", "d", true},
        {"A7", "=DATE(2025,1,15)", "2025-01-15 00:00:00", "d", true},
        {"A8", "=NA()", "#N/A", "e", false},
        {"A9", "=\"igen\"", "igen", "s", false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.cell);
        const QJsonObject o = cells.value(e.cell);
        EXPECT_EQ(o.value("formula").toString(), e.formula);
        EXPECT_EQ(o.value("value").toString(), e.value);
        EXPECT_EQ(o.value("type").toString(), e.type);
        EXPECT_EQ(o.value("date").toBool(), e.date);
    }

    // And back in: the same values, the dates shown as dates.
    Workbook again = ExcelFiles::readXlsx(path);
    again.recalc();
    EXPECT_EQ(again.value(1, 1, 1), Value::boolean(true));
    EXPECT_EQ(again.value(1, 2, 1), Value::err(ErrorCode::Div0));
    EXPECT_EQ(again.value(1, 4, 1), Value::err(ErrorCode::NA));
    EXPECT_EQ(again.value(1, 5, 1), Value::boolean(false));
    // The shown text is compared, not the number, because a lost format would leave the number
    // unchanged. The dots here and the dashes in A7 show that each cell kept its own format.
    EXPECT_EQ(again.displayText(1, 6, 1), "2024.12.31");
    EXPECT_EQ(again.displayText(1, 7, 1), "2025-01-15");
}

} // namespace
