// Grid exports read back by openpyxl: what type each cell arrives as in Excel, the
// closed-dataset rule, the row limit and a failing write.
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "core/DbGrid.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/ExcelExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// Every cell of every sheet: {"Sheet!A1": "n:12.5" | "s:text" | "d:2026-01-31"}, plus
// "Sheet!A1#fmt" for the number format and "#sheets" for the sheet names.
QJsonObject readBack(const QString& path)
{
    // Python's bool is a kind of int, so it has to be tested before the numbers. Numbers go
    // through float, which is why a whole 3 reads back as n:3.0. Empty cells are left out, so
    // looking one up in the result gives an empty string.
    const QString script = QStringLiteral(
        "import sys, json, datetime, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "out = {'#sheets': wb.sheetnames}\n"
        "for ws in wb.worksheets:\n"
        "    out[ws.title + '#rows'] = ws.max_row\n"
        "    for row in ws.iter_rows():\n"
        "        for c in row:\n"
        "            v = c.value\n"
        "            if v is None: continue\n"
        "            k = ws.title + '!' + c.coordinate\n"
        "            if isinstance(v, datetime.datetime): out[k] = 'd:' + v.date().isoformat()\n"
        "            elif isinstance(v, bool): out[k] = 'b:' + str(v)\n"
        "            elif isinstance(v, (int, float)): out[k] = 'n:' + repr(float(v))\n"
        "            else: out[k] = 's:' + v\n"
        "            out[k + '#fmt'] = c.number_format\n"
        "            out[k + '#bold'] = bool(c.font.b)\n"
        "print(json.dumps(out))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // Starting Python and loading openpyxl can be slow, so the wait is two minutes rather than the
    // default 30 seconds.
    p.waitForFinished(120000);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // If the script prints no JSON, the object comes back empty and the caller's comparisons fail
    // as well.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The parent owns the model, so the caller keeps a QObject alive for as long as the grid is used.
QStandardItemModel* textModel(const QStringList& titles, const QList<QStringList>& rows,
                              QObject* parent)
{
    auto* m = new QStandardItemModel(int(rows.size()), int(titles.size()), parent);
    m->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            m->setItem(r, c, new QStandardItem(rows[r][c]));
    return m;
}

// A desktop that has a spreadsheet program and records what it was asked to open.
class Desktop
{
public:
    Desktop()
    {
        // The entry claims the xlsx MIME type, so a search of the applications folder finds a
        // program for workbooks. Its command, true, does nothing.
        m_xdg.write(QStringLiteral("applications/kestro-test-sheet.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Sheet\nExec=true %f\n"
                    "MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
        m_oldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_xdg.path().toUtf8());
        // The lambda holds this object's address, so the destructor has to remove it before the
        // object goes. Returning true reports that the file was opened.
        DesktopApps::setOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    ~Desktop()
    {
        DesktopApps::setOpener(nullptr);
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing, so each state is restored as it was.
        if (m_oldXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldXdg);
        // Exports made through ExportGridsToExcel are not written to a test's own TempDir, so the
        // files that were opened are deleted here.
        for (const QString& f : opened)
            QFile::remove(f);
    }
    QStringList opened;

private:
    TempDir m_xdg;
    QByteArray m_oldXdg;
};

bool havePython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3"));
}

} // namespace

TEST(ExcelExport, TextCellsBecomeWhatExcelWouldReadThemAs)
{
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    // The model holds bare text with no field type behind it, so the wording of each cell alone
    // decides its type. A comma is the decimal sign and a dot is not: 1234,5 becomes a number
    // while 1.2 stays text. A leading zero is accepted only when it is the whole integer part, as
    // in 0 or 0,25.
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1234", "n:1234.0"},
        {"-17", "n:-17.0"},
        {"0", "n:0.0"},
        {"1234,5", "n:1234.5"},
        {"0,25", "n:0.25"},
        {"007", "s:007"},          // a code keeps its leading zero
        {"01", "s:01"},
        {"-007", "s:-007"},
        {"123456789012345", "n:123456789012345.0"},   // 15 digits still fit
        {"1234567890123456", "s:1234567890123456"},  // 16 do not
        {"123456789012345678901234", "s:123456789012345678901234"},
        {"2026-03-31", "d:2026-03-31"},
        {"2026.03.31.", "d:2026-03-31"},
        {"2026.02.30.", "s:2026.02.30."},   // no such day
        {"2026.03.31", "s:2026.03.31"},     // the dotted form ends with a dot
        {"1.2", "s:1.2"},                   // a reference code, not a decimal
        {"2026.01", "s:2026.01"},
        {"12 500", "s:12 500"},
        {"1e5", "s:1e5"},
        {"II/B5.1", "s:II/B5.1"},
        {" 12", "s: 12"},
    };
    QList<QStringList> rows;
    for (const Case& c : cases)
        rows << QStringList{QString::fromUtf8(c.text)};
    QObject owner;
    ExcelExport::Grid grid;
    grid.name = QStringLiteral("dbgrd1");
    grid.model = textModel({QStringLiteral("Érték")}, rows, &owner);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("t.xlsx"));
    ExcelExport::writeXlsx({grid}, path);
    const QJsonObject cells = readBack(path);
    // The title row goes through as bold text.
    EXPECT_EQ(cells.value("dbgrd1!A1").toString(), "s:Érték");
    EXPECT_TRUE(cells.value("dbgrd1!A1#bold").toBool());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text);
        // Row 1 holds the title and i starts at 0, so cases[0] is in A2.
        const QString key = QStringLiteral("dbgrd1!A%1").arg(i + 2);
        EXPECT_EQ(cells.value(key).toString(), QString::fromUtf8(cases[i].expected));
        // A date is stored as a number in the workbook; this format makes Excel show it in the
        // dotted Hungarian form.
        if (QString::fromUtf8(cases[i].expected).startsWith("d:")) {
            EXPECT_EQ(cells.value(key + "#fmt").toString(), "yyyy.mm.dd.");
        }
    }
}

TEST(ExcelExport, TwoGridsOfOneNameAndATextPastACellsLimitStillGiveAWorkbook)
{
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    QObject owner;
    ExcelExport::Grid grid;
    grid.name = QStringLiteral("dbgrid4");
    // Excel holds at most 32,767 characters in a cell, so 40,000 must be cut.
    grid.model = textModel({QStringLiteral("A")}, {{QString(40000, QLatin1Char('x'))}}, &owner);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("t.xlsx"));
    // The same grid twice. Sheet names must be unique within a workbook, so the second one gets a
    // number added.
    ExcelExport::writeXlsx({grid, grid}, path);
    const QJsonObject c = readBack(path);
    EXPECT_EQ(c.value("#sheets").toArray(), (QJsonArray{"dbgrid4", "dbgrid4 (2)"}));
    EXPECT_EQ(c.value("dbgrid4 (2)!A2").toString(), "s:" + QString(32767, QLatin1Char('x')));
}

// Three rows in a real table, shown by a DbGrid through a data source. Between them the rows cover
// filled and blank values, codes with leading zeros, negative amounts and a number too long for
// Excel to hold exactly.
class ExcelExportOfTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.file(QStringLiteral("karton.dbf"));
        DbfTable::createTable(path, {{"BIZONYSZAM", FieldType::Character, 15, 0},
                                     {"GE_DATUM", FieldType::Character, 11, 0},
                                     {"KELT", FieldType::Date, 8, 0},
                                     {"OSSZEG_T", FieldType::Numeric, 15, 2},
                                     {"DARAB", FieldType::Integer, 4, 0},
                                     {"SZAMLA", FieldType::Character, 30, 0},
                                     {"RENDBEN", FieldType::Logical, 1, 0},
                                     {"MEGJ", FieldType::Memo, 10, 0},
                                     {"KOD", FieldType::Character, 5, 0}});
        table.setTableName(path);
        table.open();
        // The first row pairs values that look alike but must differ on export: SZAMLA 38411
        // becomes a number, while the memo text 12 and the code 0012 stay text.
        add("007", "2026-01-15", QDate(2026, 1, 15), 1234.5, 3, "38411", true, "12", "0012");
        add("B-2", "", QDate(), 0, 0, "0011", false, "", "45");
        add("100", "2026.12.31.", QDate(2026, 12, 31), -98765432.1, -4, "123456789012345678901234",
            false, "szöveg", "0");
        table.first();
        // Exporting has to walk all the rows, so the table is left on a row that is neither first
        // nor last; a cursor that was not put back would show.
        table.next();   // the grid's current row: the second
        source.setDataset(&table);
        grid.setObjectName(QStringLiteral("dbgrid4"));
        grid.setDataSource(&source);
        grid.setColumns({{"BIZONYSZAM", "Biz.szám"},
                         {"GE_DATUM", "Dátum", 64, Qt::AlignHCenter},
                         {"KELT", "Kelt"},
                         {"OSSZEG_T", "T.érték", 64, Qt::AlignRight},
                         {"DARAB", "Db"},
                         {"SZAMLA", "Számla"},
                         {"RENDBEN", "Rendben"},
                         {"MEGJ", "Megjegyzés"},
                         {"KOD", "Kód"}});
    }
    void add(const char* biz, const char* geDatum, QDate kelt, double osszeg, int darab,
             const char* szamla, bool rendben, const char* megj, const char* kod)
    {
        table.append();
        table.fieldByName("BIZONYSZAM").setAsString(QString::fromUtf8(biz));
        table.fieldByName("GE_DATUM").setAsString(QString::fromUtf8(geDatum));
        // An invalid date and a zero amount are not assigned, so the fields stay blank and their
        // cells must be empty. DARAB is assigned even when 0, so the second row's count must
        // arrive as n:0.0.
        if (kelt.isValid())
            table.fieldByName("KELT").setAsDate(kelt);
        if (osszeg != 0)
            table.fieldByName("OSSZEG_T").setAsFloat(osszeg);
        table.fieldByName("DARAB").setAsInteger(darab);
        table.fieldByName("SZAMLA").setAsString(QString::fromUtf8(szamla));
        table.fieldByName("RENDBEN").setAsBoolean(rendben);
        table.fieldByName("MEGJ").setAsString(QString::fromUtf8(megj));
        table.fieldByName("KOD").setAsString(QString::fromUtf8(kod));
        table.post();
    }

    // Destruction runs in reverse: the grid goes before its source, the source before its table,
    // and the folder with the file last.
    TempDir dir;
    QString path;
    DbfTable table;
    DbfDataSource source;
    DbGrid grid;
};

TEST_F(ExcelExportOfTables, FieldTypesDecideNumbersDatesAndTexts)
{
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    const QString out = dir.file(QStringLiteral("k.xlsx"));
    ExcelExport::writeXlsx({ExcelGridOf(grid)}, out);
    const QJsonObject c = readBack(out);
    // Character columns are judged cell by cell, so KOD gives text for 0012 but a number for 45,
    // and GE_DATUM gives dates. Memo and logical fields are always text: 12 stays s:12, and True
    // arrives as a string, not as a Boolean. An empty string here means that the cell is absent.
    const QStringList expected[] = {
        {"s:Biz.szám", "s:Dátum", "s:Kelt", "s:T.érték", "s:Db", "s:Számla", "s:Rendben",
         "s:Megjegyzés", "s:Kód"},
        {"s:007", "d:2026-01-15", "d:2026-01-15", "n:1234.5", "n:3.0", "n:38411.0", "s:True",
         "s:12", "s:0012"},
        {"s:B-2", "", "", "", "n:0.0", "s:0011", "s:False", "", "n:45.0"},
        {"n:100.0", "d:2026-12-31", "d:2026-12-31", "n:-98765432.1", "n:-4.0",
         "s:123456789012345678901234", "s:False", "s:szöveg", "n:0.0"},
    };
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 9; ++col) {
            // Column 0 is A and row 0 is the title row, so col 3, r 1 is D2, the first amount.
            const QString key = QStringLiteral("dbgrid4!%1%2").arg(QChar('A' + col)).arg(r + 1);
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(c.value(key).toString(), expected[r][col]);
        }
    EXPECT_EQ(c.value("dbgrid4!C2#fmt").toString(), "yyyy.mm.dd.");
    // The grid still shows the row that was current.
    EXPECT_EQ(table.recNo(), 2);
}

TEST_F(ExcelExportOfTables, AColumnWhoseFieldHasTag9IsTextThroughout)
{
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    // The tag belongs to the table's field, not to the grid column. It is set before ExcelGridOf
    // is called on the grid.
    table.fieldByName("SZAMLA").Tag = 9;
    table.fieldByName("OSSZEG_T").Tag = 9;
    const QString out = dir.file(QStringLiteral("k.xlsx"));
    ExcelExport::writeXlsx({ExcelGridOf(grid)}, out);
    const QJsonObject c = readBack(out);
    EXPECT_EQ(c.value("dbgrid4!F2").toString(), "s:38411");
    // The at sign is Excel's text format. With it the cell stays text even if the user edits it.
    EXPECT_EQ(c.value("dbgrid4!F2#fmt").toString(), "@");
    // The text as the grid shows it, with the decimal comma.
    EXPECT_EQ(c.value("dbgrid4!D2").toString(), "s:1234,5");
    // The fourth sheet row is the third record; a large negative amount is also written as its
    // displayed text.
    EXPECT_EQ(c.value("dbgrid4!D4").toString(), "s:-98765432,1");
    EXPECT_EQ(c.value("dbgrid4!E2").toString(), "n:3.0");   // other columns unchanged
}

TEST_F(ExcelExportOfTables, AnEmptyDatasetGivesTheHeaderRowOnly)
{
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    table.emptyTable();
    const QString out = dir.file(QStringLiteral("k.xlsx"));
    ExcelExport::writeXlsx({ExcelGridOf(grid)}, out);
    const QJsonObject c = readBack(out);
    // The row count alone could hide missing titles, so the last of the nine columns is checked as
    // well.
    EXPECT_EQ(c.value("dbgrid4#rows").toInt(), 1);
    EXPECT_EQ(c.value("dbgrid4!I1").toString(), "s:Kód");
}

TEST_F(ExcelExportOfTables, AClosedDatasetEndsTheExportAtItsGrid)
{
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    Desktop desktop;
    ScriptedDialogs dialogs;
    QObject owner;
    ExcelExport::Grid first;
    first.name = QStringLiteral("elso");
    first.model = textModel({QStringLiteral("A")}, {{QStringLiteral("1")}}, &owner);
    // The copy shares the model with the first grid, so only the sheet name tells the two apart.
    ExcelExport::Grid after = first;
    after.name = QStringLiteral("utana");

    // Closing the table leaves the grid and its columns in place, so ExcelGridOf still gets a
    // complete grid whose dataset is closed.
    table.close();
    // The closed grid first: nothing is written or opened.
    EXPECT_TRUE(ExcelExport::ExportGridsToExcel({ExcelGridOf(grid), first}).isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
    // After another grid: the sheets before it are opened, nothing after it.
    const QString file = ExcelExport::ExportGridsToExcel({first, ExcelGridOf(grid), after});
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(desktop.opened, QStringList{file});
    const QJsonObject c = readBack(file);
    // Only elso is there: the closed grid leaves no empty sheet, and utana is dropped although its
    // own model could be exported.
    EXPECT_EQ(c.value("#sheets").toArray(), QJsonArray{"elso"});
    EXPECT_EQ(c.value("elso!A2").toString(), "n:1.0");
    // A closed dataset ends the export silently; no message is shown in either call.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(ExcelExport, RowsPastTheLimitAreReportedAfterTheRowsThatFit)
{
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    Desktop desktop;
    ScriptedDialogs dialogs;
    QObject owner;
    QList<QStringList> rows;
    for (int i = 1; i <= 7; ++i)
        rows << QStringList{QString::number(i)};
    ExcelExport::Grid grid;
    grid.name = QStringLiteral("dbgrid4");
    grid.model = textModel({QStringLiteral("Sor")}, rows, &owner);

    // The limit counts data rows without the title and holds for the whole process. The message
    // text is also built from it, so rowLimitText(7) is called before the limit goes back. Setting
    // 0 restores Excel's own limit, and it is done ahead of the assertions so that a failing one
    // cannot leave 5 in force.
    ExcelExport::setRowLimit(5);
    const QString file = ExcelExport::ExportGridsToExcel({grid});
    const QString text = ExcelExport::rowLimitText(7);
    ExcelExport::setRowLimit(0);

    ASSERT_FALSE(file.isEmpty());
    // One message for the export, not one for each dropped row. last() below relies on there being
    // one.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.last().text, "Az Excel munkalapra csak az első 5 sor fért rá (összesen 7 sor).");
    EXPECT_EQ(text, dialogs.last().text);
    const QJsonObject c = readBack(file);
    // Five data rows and the title make six, so the number 5 is in A6 and rows 6 and 7 are
    // missing.
    EXPECT_EQ(c.value("dbgrid4#rows").toInt(), 6);
    EXPECT_EQ(c.value("dbgrid4!A6").toString(), "n:5.0");
    // Rows over the limit give a warning, not a failure: the shortened workbook is still opened.
    EXPECT_EQ(desktop.opened, QStringList{file});
    // Excel's own limit, as the user reads it.
    EXPECT_EQ(ExcelExport::rowLimitText(1200000),
              "Az Excel munkalapra csak az első 1 048 575 sor fért rá (összesen 1 200 000 sor).");
}

TEST(ExcelExport, AFailedWriteShowsHibaWithTheFileAndOpensNothing)
{
    // Nothing is read back here, so this test runs without Python.
    Desktop desktop;
    ScriptedDialogs dialogs;
    QObject owner;
    ExcelExport::Grid grid;
    grid.name = QStringLiteral("dbgrid4");
    grid.model = textModel({QStringLiteral("A")}, {{QStringLiteral("1")}}, &owner);
    // A folder under a file: nothing can be written there.
    ExcelExport::setOutputFolder(QStringLiteral("/dev/null/kestro"));
    const QString file = ExcelExport::ExportGridsToExcel({grid});
    // The output folder is also process-wide and is reset before anything can end the test early.
    ExcelExport::setOutputFolder(QString());
    EXPECT_TRUE(file.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    // The file name is generated, so only the text before it and, below, its extension and the
    // reason on the next line are compared.
    EXPECT_TRUE(dialogs.last().text.startsWith("Az Excel munkafüzet nem írható: /dev/null/kestro/"))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(".xlsx\na fájl nem hozható létre"))
        << dialogs.last().text.toStdString();
}
