/*
 * Checks that workbooks survive the way to Excel's formats and back. A sample workbook is built in
 * memory, written as xlsx and read again, by openpyxl in a Python process or by ExcelFiles itself,
 * and the result is compared with the book still in memory. Files made by openpyxl and xlwt test
 * reading alone, while damaged or extreme ones must be contained or refused with a SheetError that
 * names the file. Sheets, rows and columns count from 1, so (1, 38, 3) is C38 of the first sheet.
 */
#include "common/TempDir.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/SheetError.h"

#include "platform/sheet/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The results follow from C38 = 1500.25 and C39 = -20: B9 on sheet 2 is 3000.5, B10 is 1480.25,
// B11 is a text and B12 is 3000.5 / 3 rounded to 1000.17. Both ; and , appear as argument
// separators on purpose of coverage, since the parser has to take either.
Workbook sampleBook()
{
    Workbook book;
    book.renameSheet(1, "II.B1.1");
    book.addSheet("Lényegesség");
    book.setNumber(1, 38, 3, 1500.25);
    book.setFormat(1, 38, 3, "# ##0,00;(# ##0,00)");
    book.setText(1, 1, 1, "Árvíztűrő tükörfúrógép");
    book.setBool(1, 2, 1, true);
    book.setNumber(1, 39, 3, -20);
    book.setFormat(1, 39, 3, "# ##0,00;(# ##0,00)");
    book.setFormula(2, 9, 2, "II.B1.1!C38*2");
    book.setFormula(2, 10, 2, "IF(SUM(II.B1.1!C38:C39)=0;0;SUM(II.B1.1!C38:C39))");
    book.setFormula(2, 11, 2, "\"Össz: \"&B9");
    book.setFormula(2, 12, 2, "ROUND(B9/3,2)");
    // B5 gets no content, just its unlocked flag, so it shows whether a cell that holds nothing
    // else is still written.
    book.setProtection(2, 5, 2, false, false);
    book.sheet(2).colWidths[2] = 20;
    book.sheet(2).fixedRows = 3;
    book.sheet(2).printLandscape = true;
    book.sheet(2).printTitles = "A1:IV3";
    book.protection = true;
    // The formulas need their results before the book is written, because the tests compare the
    // results stored in the file with these.
    book.recalc();
    return book;
}

// Reads a workbook with Debian's openpyxl: one JSON array per cell that holds something,
// [sheet, cell, formula or value, cached value, number format, locked].
QList<QJsonArray> openpyxlDump(const QString& path)
{
    // openpyxl gives either the formulas or the stored results of a file, depending on data_only,
    // so the script loads it twice and pairs the cells by sheet title and coordinate.
    const QString script = QStringLiteral(
        "import sys, json, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "cached = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
        "for ws in wb.worksheets:\n"
        "    for row in ws.iter_rows():\n"
        "        for c in row:\n"
        "            if c.value is not None:\n"
        "                v = cached[ws.title][c.coordinate].value\n"
        "                print(json.dumps([ws.title, c.coordinate, c.value, v, c.number_format, c.protection.locked]))\n");
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QJsonArray> rows;
    // The script prints one JSON array per line, and the newline after the last one leaves an
    // empty piece that must be skipped. json.dumps escapes accented letters, so the output does
    // not depend on the locale of the Python process.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            rows << QJsonDocument::fromJson(line).array();
    return rows;
}

TEST(ExcelFiles, OpenpyxlReadsOurXlsxWithEqualValuesAndFormulas)
{
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    TempDir dir;
    const QString path = dir.file("proba.xlsx");
    const Workbook book = sampleBook();
    ExcelFiles::writeXlsx(book, path);
    const QList<QJsonArray> rows = openpyxlDump(path);

    // Cells with nothing but a format or a lock are left out, as openpyxl reports None for them
    // and the script drops those. The sample gives 8: four on each sheet, without B5 of the
    // second.
    int cellsWithContent = 0;
    for (int s = 1; s <= book.sheetCount(); ++s)
        for (const auto& [key, cell] : book.sheet(s).cells)
            if (!cell.value.isEmpty() || cell.isFormula())
                ++cellsWithContent;
    // The loop below walks the cells openpyxl found, so a cell lost in writing would go unnoticed
    // there; the equal count catches it.
    ASSERT_EQ(rows.size(), cellsWithContent);
    for (const QJsonArray& r : rows) {
        SCOPED_TRACE(QJsonDocument(r).toJson(QJsonDocument::Compact).toStdString());
        const int s = book.sheetIndex(r[0].toString());
        ASSERT_GT(s, 0);
        CellRef::Parsed at;
        ASSERT_TRUE(CellRef::parse(r[1].toString(), at));
        const Cell* cell = book.sheet(s).find(at.row, at.col);
        ASSERT_NE(cell, nullptr);
        if (cell->isFormula()) {
            // openpyxl hands a formula over with its leading =, which Formula::print does not add.
            EXPECT_EQ(r[2].toString(), '=' + Formula::print(*cell->formula, Formula::Style::Excel));
        }
        // For a formula, r[2] is its text and the result is in r[3]; a constant has its value in
        // r[2] already.
        const QJsonValue shown = cell->isFormula() ? r[3] : r[2];
        switch (cell->value.kind) {
        case ValueKind::Number: EXPECT_DOUBLE_EQ(shown.toDouble(), cell->value.number); break;
        case ValueKind::Text: EXPECT_EQ(shown.toString(), cell->value.text); break;
        // A logical keeps its state in the number field, where anything but 0 is true.
        case ValueKind::Bool: EXPECT_EQ(shown.toBool(), cell->value.number != 0); break;
        default: ADD_FAILURE() << "unexpected kind";
        }
        EXPECT_EQ(r[5].toBool(), cell->locked);
        // An empty format is not compared, because openpyxl names a default format for such a cell
        // instead of giving an empty text.
        if (!cell->format.isEmpty()) {
            EXPECT_EQ(r[4].toString(), NumberFormat::localToExcel(cell->format));
        }
    }
    // The dotted sheet name is quoted, so Excel cannot take it for anything else.
    EXPECT_EQ(Formula::print(*book.sheet(2).find(9, 2)->formula, Formula::Style::Excel),
              "'II.B1.1'!C38*2");
}

TEST(ExcelFiles, XlsxReadsBackValuesFormulasAndSettings)
{
    TempDir dir;
    const QString path = dir.file("vissza.xlsx");
    const Workbook book = sampleBook();
    ExcelFiles::writeXlsx(book, path);
    Workbook back = ExcelFiles::readXlsx(path);
    ASSERT_EQ(back.sheetCount(), 2);
    EXPECT_EQ(back.sheet(1).name, "II.B1.1");
    EXPECT_EQ(back.sheet(2).name, "Lényegesség");
    EXPECT_EQ(back.plainText(1, 1, 1), "Árvíztűrő tükörfúrógép");
    // 3 is the type code of a logical, so A2 has to come back as TRUE and not as the number 1.
    EXPECT_EQ(back.typeCode(1, 2, 1), 3);
    // The second section of the format is the one for negative numbers: it shows -20 in
    // parentheses, without a minus sign and with a decimal comma.
    EXPECT_EQ(back.displayText(1, 39, 3), "(20,00)");
    EXPECT_EQ(back.sheet(1).find(38, 3)->format, "# ##0,00;(# ##0,00)");
    // The values are compared before this test calls recalc() on the copy; the formula texts are
    // compared in the program's own form.
    for (int row = 9; row <= 12; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(back.formulaText(2, row, 2), book.formulaText(2, row, 2));
        EXPECT_EQ(back.value(2, row, 2), book.value(2, row, 2));
    }
    EXPECT_TRUE(back.protection);
    EXPECT_FALSE(back.sheet(2).find(5, 2)->locked);
    EXPECT_NEAR(back.sheet(2).colWidth(2), 20, 1e-9);
    EXPECT_EQ(back.sheet(2).fixedRows, 3);
    EXPECT_TRUE(back.sheet(2).printLandscape);
    EXPECT_EQ(back.sheet(2).printTitles, "A1:IV3");
    back.protection = false;
    // With C38 at 10, C38*2 must give 20 in place of the 3000.5 from the file, which proves that
    // the formula read back still computes.
    back.setNumber(1, 38, 3, 10);
    back.recalc();
    EXPECT_EQ(back.value(2, 9, 2), Value::num(20));
}

TEST(ExcelFiles, XlsxWrittenByOpenpyxlWithSharedFormulas)
{
    TempDir dir;
    const QString path = dir.file("kulso.xlsx");
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Adatok'\n"
        "ws['A1'] = 3; ws['A2'] = 4.5; ws['B1'] = '=A1*2'; ws['C1'] = 'szöveg'\n"
        "ws2 = wb.create_sheet('Második'); ws2['A1'] = '=SUM(Adatok!A1:A2)'\n"
        "wb.save(sys.argv[1])\n");
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    Workbook book = ExcelFiles::readExcel(path);
    ASSERT_EQ(book.sheetCount(), 2);
    // A1 = 3 and A2 = 4.5 make B1 = 3 * 2 = 6 and the sum on the second sheet 7.5; those two need
    // the recalc() below.
    EXPECT_EQ(book.value(1, 2, 1), Value::num(4.5));
    EXPECT_EQ(book.plainText(1, 1, 3), "szöveg");
    book.recalc(); // openpyxl stores no results
    EXPECT_EQ(book.value(1, 1, 2), Value::num(6));
    EXPECT_EQ(book.value(2, 1, 1), Value::num(7.5));
}

// Each case must end in a SheetError with the file's name in its message. Any other exception type
// passes the catch and fails the test as well.
TEST(ExcelFiles, DamagedOrForeignFilesRaiseErrorsNamingThem)
{
    TempDir dir;
    const QString good = dir.file("good.xlsx");
    ExcelFiles::writeXlsx(sampleBook(), good);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QByteArray corrupt = bytes;
    // The entry's name is 24 bytes long, so 40 bytes from its start lies 16 past its end. If the
    // name is not found, indexOf gives -1 and the sum is 39, which the assertion stops before the
    // loop writes anywhere.
    const int sheetData = int(bytes.indexOf("xl/worksheets/sheet1.xml")) + 40;
    ASSERT_GT(sheetData, 40);
    // XOR with a constant other than 0 changes every one of these 60 bytes, whatever it held, and
    // keeps the file's length.
    for (int i = sheetData; i < sheetData + 60; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x33);
    // A zip archive has its directory at the end, so the half kept in cut.xlsx is without it,
    // while corrupt.xlsx has its full length.
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"empty.xlsx", QByteArray()},
        {"text.xlsx", QByteArray("just some text that is no workbook")},
        {"cut.xlsx", bytes.left(bytes.size() / 2)},
        {"corrupt.xlsx", corrupt},
        {"fake.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 garbage")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(c.name, c.bytes);
        try {
            ExcelFiles::readExcel(path);
            ADD_FAILURE() << "accepted";
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.message().contains(c.name)) << e.what();
        }
    }
}

// Our own good file with its first sheet's XML replaced, through Debian's python3.
QString withSheetXml(TempDir& dir, const QString& name, const QByteArray& cells)
{
    const QString good = dir.file("base.xlsx");
    ExcelFiles::writeXlsx(sampleBook(), good);
    const QString path = dir.file(name);
    // The other entries are copied as they are, since the new sheet has to be found through the
    // workbook's own parts. The cells come in on standard input and are placed in row 1, so their
    // references must name that row.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
        "for i in src.infolist():\n"
        "    data = src.read(i.filename)\n"
        "    if i.filename == 'xl/worksheets/sheet1.xml':\n"
        "        data = ('<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">'\n"
        "                '<sheetData><row r=\"1\">' + sys.stdin.read() + '</row></sheetData></worksheet>').encode()\n"
        "    dst.writestr(i.filename, data)\n"
        "dst.close()\n");
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, good, path});
    p.write(cells);
    // sys.stdin.read() returns at the end of input only; with the channel left open the script
    // would wait until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return path;
}

TEST(ExcelFiles, HostileCellsNeitherCrashNorLeaveTheGrid)
{
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    TempDir dir;
    // A formula nested far beyond any real one: it is kept as its text with its last
    // result, never computed (so it cannot run the stack out), and never dropped.
    const QByteArray deep = "<c r=\"A1\"><f>" + QByteArray(4000, '(') + "1" + QByteArray(4000, ')')
        + "</f><v>1</v></c>";
    Workbook book = ExcelFiles::readXlsx(withSheetXml(dir, "mely.xlsx", deep));
    book.recalc();
    // The 1 comes from the <v> element and must outlast recalc().
    EXPECT_EQ(book.value(1, 1, 1), Value::num(1));
    EXPECT_EQ(book.typeCode(1, 1, 1), -1);
    // 4000 opening parentheses, the digit and 4000 closing ones make 8001 characters, so the text
    // is kept whole.
    EXPECT_EQ(book.formulaText(1, 1, 1).size(), 8001);

    // A cell past the last column would make the book unwritable: the file is refused.
    const QString wide = withSheetXml(dir, "szeles.xlsx", "<c r=\"ZZZ1\"><v>5</v></c>");
    // Column ZZZ is 26*676 + 26*26 + 26 = 18278, past the 16384 columns of an xlsx sheet.
    try {
        ExcelFiles::readXlsx(wide);
        ADD_FAILURE() << "accepted";
    } catch (const SheetError& e) {
        EXPECT_TRUE(e.message().contains("szeles.xlsx")) << e.what();
    }
}

TEST(ExcelFiles, LegacyXlsValuesThroughFreexl)
{
    // Debian's python3-xlwt writes a genuine Excel 97 file for us to read.
    TempDir dir;
    const QString path = dir.file("regi.xls");
    // xlwt counts rows and columns from 0: write(37, 2) fills C38, read below as row 38, column 3.
    const QString script = QStringLiteral(
        "import sys, xlwt\n"
        "wb = xlwt.Workbook(encoding='utf-8')\n"
        "ws = wb.add_sheet('II.B1.1'); ws.write(0, 0, 'Árvíztűrő'); ws.write(37, 2, 1500.25); ws.write(1, 1, 7)\n"
        "ws.write(2, 1, xlwt.Formula('B2*2'))\n"
        "wb.add_sheet('Második').write(0, 0, -3.5)\n"
        "wb.save(sys.argv[1])\n");
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() != 0)
        GTEST_SKIP() << "python3-xlwt is not installed: " << p.readAllStandardError().toStdString();
    const Workbook book = ExcelFiles::readExcel(path);
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheet(1).name, "II.B1.1");
    EXPECT_EQ(book.sheet(2).name, "Második");
    EXPECT_EQ(book.plainText(1, 1, 1), "Árvíztűrő");
    EXPECT_EQ(book.value(1, 38, 3), Value::num(1500.25));
    EXPECT_EQ(book.value(1, 2, 2), Value::num(7));
    EXPECT_EQ(book.value(2, 1, 1), Value::num(-3.5));
}

// An xls ending is replaced, an xlsx ending in any letter case stays as it is, and a name without
// an ending gets one.
TEST(ExcelFiles, XlsxNameTakesTheNewExtension)
{
    EXPECT_EQ(ExcelFiles::xlsxName("/a/proba.xls"), "/a/proba.xlsx");
    EXPECT_EQ(ExcelFiles::xlsxName("/a/proba.XLSX"), "/a/proba.XLSX");
    EXPECT_EQ(ExcelFiles::xlsxName("/a/tabla"), "/a/tabla.xlsx");
}

} // namespace
