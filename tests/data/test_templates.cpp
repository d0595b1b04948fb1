// The installed Data folder as the build generates it: method templates, reference
// documents, the Excel templates and the sample dossier of client "00" must hold what the
// program reads from them.
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/CellRef.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/VtsFile.h"
#include "platform/text/TextDocumentFile.h"
#include "platform/text/TextFields.h"
#include "platform/text/TextStreamFormat.h"

#include <QDir>
#include <QProcess>
#include <algorithm>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "common/TempDir.h"

namespace {

const QString kData = QStringLiteral(KESTRO_DATA_DIR);
const QString kLetters = QStringLiteral("MKPTOF");
const QString kSample = kData + QStringLiteral("/Save/00_2026.01_2026.12_02");

using Row = QMap<QString, QString>;

QList<Row> readTable(const QString& path)
{
    QList<Row> rows;
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        Row r;
        for (const char* f : {"ID", "LEVEL", "TYPE", "SHORT", "TEXT", "NAME", "SHEET", "USER",
                              "READONLY", "PAGE_FROW", "CHECKED", "STATUS"})
            r[QString::fromLatin1(f)] = t.fieldByName(QString::fromLatin1(f)).asString().trimmed();
        rows << r;
    }
    t.close();
    return rows;
}

QString folderOf(QChar letter)
{
    return kData + QStringLiteral("/Orig/") + letter;
}

const QStringList kProgrammes = {
    "III.A1.vts", "III.A2.vts", "III.A3.vts", "III.B1.vts", "III.B2.vts", "III.B3.vts",
    "III.B4.vts", "III.C.vts",  "III.D.vts",  "III.E.vts",  "III.F1-2.vts", "III.F3.vts",
    "III.G.vts",  "III.H1-7.vts", "III.H8-9.vts", "III.H12.vts"};

// The rows as the tree loader shows them: every USER "1" row is left out.
QList<Row> shownRows(const QList<Row>& rows)
{
    QList<Row> out;
    for (const Row& r : rows)
        if (r["USER"] != "1")
            out << r;
    return out;
}

// Every document a node opens exists where the program looks for it, every TYPE and
// level occurs, and the IDs leave room for attachments after each document.
void checkTree(const QString& folder, const QList<Row>& rows, bool isSample)
{
    QSet<QString> types;
    QSet<QString> levels;
    int lastId = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(("row " + r["ID"] + " " + r["TEXT"]).toStdString());
        const int id = r["ID"].toInt();
        EXPECT_EQ(r["ID"].size(), 5);
        EXPECT_GT(id, lastId) << "the rows must stand in ID order";
        lastId = id;
        types << r["TYPE"];
        levels << r["LEVEL"];
        const QString type = r["TYPE"];
        if (type == "7") {
            EXPECT_NE(id % 100, 0);
            continue;
        }
        // An attachment takes the first three digits of its document and a counter; a
        // second row with the same three digits would catch it.
        EXPECT_EQ(id % 100, 0) << "each row owns a hundred of IDs";
        if (id >= 12000 && id <= 12100) {
            EXPECT_EQ(type, "0") << "the work area stays hidden on these IDs";
        }
        if (type == "0")
            continue;
        EXPECT_FALSE(r["NAME"].isEmpty());
        if (r["SHORT"] == "I/F.") {
            // Opened in Excel from the small-enterprise folder, whatever the method.
            EXPECT_TRUE(QFileInfo::exists(folderOf('K') + '/' + r["NAME"]));
        } else if (type == "8" || type == "9") {
            EXPECT_TRUE(QFileInfo::exists(kData + "/Misc/" + r["NAME"]));
        } else if (type == "5" || type == "6") {
            EXPECT_TRUE(QFileInfo::exists(folder + '/' + r["NAME"]));
            EXPECT_GE(r["SHEET"].toInt(), 1);
        } else if (type == "1") {
            // Text documents are taken from the template the first time they are opened.
            const QString templ = isSample ? folderOf('K') : folder;
            EXPECT_TRUE(QFileInfo::exists(templ + '/' + r["NAME"]));
        }
        if (type == "6") {
            EXPECT_TRUE(kProgrammes.contains(r["NAME"]) || r["SHORT"] == "II/B5.1"
                        || r["SHORT"] == "II/B5.")
                << "a TYPE 6 node gets header figures only as a programme or as II/B5";
        }
    }
    for (const char* t : {"0", "1", "5", "6", "8", "9"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(t))) << "no TYPE " << t;
    EXPECT_EQ(types.contains("7"), isSample) << "an empty template has no attachment";
    EXPECT_EQ(levels, (QSet<QString>{"1", "2", "3", "4"})) << "four levels";
    // Hidden rows, two of them in a row, the second deeper than the shown row before them.
    bool hiddenRun = false;
    for (int i = 1; i + 1 < rows.size(); ++i)
        hiddenRun |= rows[i]["USER"] == "1" && rows[i + 1]["USER"] == "1"
                     && rows[i + 1]["LEVEL"].toInt() > rows[i - 1]["LEVEL"].toInt();
    EXPECT_TRUE(hiddenRun);

    // Nesting as the loader builds it: a shown row goes at most one level deeper.
    int previous = 0;
    for (const Row& r : shownRows(rows)) {
        const int level = r["LEVEL"].toInt();
        EXPECT_LE(level, previous + 1) << r["ID"].toStdString();
        previous = level;
    }
}

} // namespace

TEST(InstalledData, MethodTemplatesHaveCompleteTrees)
{
    for (const QChar letter : kLetters) {
        SCOPED_TRACE(QString(letter).toStdString());
        const QString folder = folderOf(letter);
        const QList<Row> rows = readTable(folder + "/tree.dbf");
        ASSERT_GT(rows.size(), 50);
        checkTree(folder, rows, false);

        QMap<QString, Row> byShort;
        QMap<QString, Row> byId;
        for (const Row& r : rows) {
            byShort[r["SHORT"]] = r;
            byId[r["ID"]] = r;
        }
        EXPECT_TRUE(byShort.contains("I/F."));
        EXPECT_EQ(byShort["H.I-VII.A."]["SHEET"], "14");
        EXPECT_EQ(byShort["II/B1.2"]["SHEET"], "62");
        EXPECT_EQ(byId["15700"]["NAME"], "II.B5_kieg.vts");
        EXPECT_EQ(byId["15700"]["TYPE"], "6");
        EXPECT_EQ(byId["15800"]["USER"], "1");
        EXPECT_EQ(byId["12300"]["TYPE"], "5");
        EXPECT_EQ(byId["18500"]["TEXT"], "II/E. JELENTÉSEK 2023.01. hónaptól");
        EXPECT_EQ(byId["18600"]["TEXT"], "II.E1.0 Független, MELLÉKLETES  könyvvizsgálói jelentés(ek)");
        int narrowed = 0;
        for (const Row& r : rows)
            narrowed += r["READONLY"] == "1";
        EXPECT_GT(narrowed, 0);
        EXPECT_LT(narrowed, rows.size());
        for (const QString& p : kProgrammes)
            EXPECT_TRUE(QFileInfo::exists(folder + '/' + p)) << p.toStdString();

        // The attachment table a new dossier copies: its four fields and the memo file.
        EXPECT_TRUE(QFileInfo::exists(folder + "/kapcsol.dbt"));
        DbfTable k;
        k.setTableName(folder + "/kapcsol.dbf");
        k.open();
        for (const char* f : {"ID", "TYPE", "NAME", "UTVONAL"})
            EXPECT_NO_THROW(k.fieldByName(QString::fromLatin1(f))) << f;
        EXPECT_TRUE(k.eof());
        k.close();
    }
    // The small-enterprise method colours these two captions, so they are spelt exactly.
    QStringList texts;
    for (const Row& r : readTable(folderOf('K') + "/tree.dbf"))
        texts << r["TEXT"];
    EXPECT_TRUE(texts.contains("Egyszerűsített mérleg \"A\" változat"));
    EXPECT_TRUE(texts.contains(
        "Összköltség eljárással készített egyszerűsített eredménykimutatás \"A\" változat"));
}

namespace {

QStringList filesUnder(const QString& folder, const QString& pattern)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& n : dir.entryList({pattern}, QDir::Files, QDir::Name))
        out << dir.filePath(n);
    return out;
}

QStringList allWorkbooks()
{
    QStringList out;
    for (const QChar letter : kLetters)
        out << filesUnder(folderOf(letter), "*.vts");
    out << filesUnder(kData + "/Misc", "*.vts") << filesUnder(kSample, "*.vts");
    return out;
}

bool unlockedA(const Workbook& book, int sheet, int row)
{
    const Cell* c = book.sheet(sheet).find(row, 1);
    return c && !c->locked;
}

} // namespace

// Every workbook reads back, calculates without an error value, and its growable tables
// (runs of unlocked column-A cells) are at least three rows long, so that the row
// commands can both insert and delete in them.
TEST(InstalledData, WorkbooksCalculateAndTheirTablesCanGrowAndShrink)
{
    QSet<QString> markers;
    const QStringList books = allWorkbooks();
    ASSERT_GT(books.size(), 6 * 25);
    for (const QString& path : books) {
        SCOPED_TRACE(path.toStdString());
        Workbook book;
        ASSERT_NO_THROW(book = VtsFile::read(path));
        book.recalc();
        for (int s = 1; s <= book.sheetCount(); ++s) {
            const Sheet& sheet = book.sheet(s);
            for (const auto& [key, cell] : sheet.cells) {
                EXPECT_FALSE(cell.value.isError())
                    << sheet.name.toStdString() << "!"
                    << CellRef::a1(CellRef::rowOf(key), CellRef::colOf(key)).toStdString();
                if (cell.value.kind == ValueKind::Text)
                    for (const char* m : {"~FORDULONAP~", "~FORDDATUM~", "~DATUM~", "~UGYFELNEV~",
                                          "~KESZITETTE~"})
                        if (cell.value.text.contains(QString::fromLatin1(m)))
                            markers << QString::fromLatin1(m);
            }
            for (int row = 1; row <= sheet.lastRow(); ++row) {
                if (!unlockedA(book, s, row) || unlockedA(book, s, row - 1))
                    continue;
                int end = row;
                while (unlockedA(book, s, end + 1))
                    ++end;
                EXPECT_GE(end - row + 1, 3) << sheet.name.toStdString() << " rows " << row << "-" << end;
            }
        }
        if (!path.startsWith(kSample) && !path.contains("/Misc/")) {
            EXPECT_TRUE(book.protection);
            EXPECT_TRUE(book.sheet(1).find(1, 1)
                        && book.plainText(1, 1, 1).startsWith("Ügyfél neve:"))
                << "header block on the first sheet";
        }
    }
    EXPECT_EQ(markers.size(), 5) << "every worksheet placeholder is used somewhere";

    for (const char* name : {"PMT Ügyfél- értékelő lap.xlsx", "kestro_egyszerűsített_mérleg.xlsx",
                             "kestro_egyszerűsített_eredmény.xlsx", "kestro_mutatószámok_dinamikája.xlsx"}) {
        const QString path = folderOf('K') + '/' + QString::fromUtf8(name);
        EXPECT_NO_THROW(ExcelFiles::readXlsx(path)) << name;
    }
}

// The cells and sheets of the summary workbook that the program reads or writes by
// number, for each method.
TEST(InstalledData, SummaryWorkbookHasTheFixedSheetsAndCells)
{
    for (const QChar letter : kLetters) {
        SCOPED_TRACE(QString(letter).toStdString());
        const QString folder = folderOf(letter);
        const Workbook book = VtsFile::read(folder + "/osszes.vts");
        const bool financial = letter == 'P' || letter == 'T';
        EXPECT_GE(book.sheetCount(), financial ? 91 : 66);
        EXPECT_EQ(book.sheet(3).name, "A.III");
        EXPECT_EQ(book.sheet(21).name, "A.III.20");
        EXPECT_GT(book.sheetIndex("II.B1.1"), 0);

        // Materiality: the reset writes these formulas; the date cells are unlocked; the
        // opening refuses a workbook whose A8 holds the old layout's caption.
        EXPECT_EQ(book.formulaText(62, 9, 2), "II.B1.1!C38");
        EXPECT_EQ(book.formulaText(62, 13, 2), "II.B1.1!C39");
        EXPECT_NE(book.plainText(62, 8, 1).trimmed(), "Adózás előtti eredmény");
        EXPECT_FALSE(book.sheet(62).find(5, 2)->locked);
        EXPECT_FALSE(book.sheet(62).find(25, 2)->locked);
        EXPECT_EQ(book.formulaText(62, 20, 6), "(E18*E20/100)");
        // Audit-programme figures: column E the change in percent.
        EXPECT_EQ(book.formulaText(66, 6, 5), "IF(B6=0,0,((C6-B6)/B6)*100)");
        EXPECT_EQ(book.typeCode(66, 38, 3), -1);
        // Indicators for the stamp menu: names from A1 down, values beside them.
        int indicators = 0;
        while (!book.plainText(55, indicators + 1, 1).isEmpty()) {
            EXPECT_EQ(book.value(55, indicators + 1, 2).kind, ValueKind::Number);
            ++indicators;
        }
        EXPECT_GE(indicators, 5);
        // Lead sheets: the controlled methods post the ledger sums into column D, so
        // there every item row takes a number; the others link A.III to its detail table.
        for (int s = 1; s <= 18; ++s)
            if (letter == 'O' || letter == 'F' || s != 3) {
                EXPECT_FALSE(book.sheet(s).find(6, 4)->locked) << "sheet " << s;
            }
        // The controller posts in forints, or in thousands with its rounding tick on (the
        // default): the note under the title names both units, never forints alone.
        for (int s = 1; s <= 18; ++s) {
            const QString note = book.plainText(s, 4, 1);
            EXPECT_TRUE(note.startsWith("Adatok forintban") && note.contains("ezer forintban")
                        && note.contains("D oszlop") && note.contains("ezres kerekítés"))
                << "sheet " << s << ": " << note.toStdString();
        }
        // The shareholding command counts the subtotal formulas in column B of A.III.20
        // and extends the grand total on the last row but one.
        const int last = book.sheet(21).lastRow();
        EXPECT_TRUE(book.formulaText(21, last - 1, 2).contains(")=0"));
        int subtotals = 0;
        for (int r = 7; r < last - 1; ++r)
            subtotals += book.typeCode(21, r, 2) == -1;
        EXPECT_GE(subtotals, 3);
        // The opening copies the closing impairment from H of the fourth row below.
        if (!financial && letter != 'O' && letter != 'F') {
            int r = 5;
            while (r <= book.sheet(25).lastRow() && book.plainText(25, r, 1) != "Értékvesztés nyitó értéke")
                ++r;
            EXPECT_EQ(book.typeCode(25, r + 4, 8), -1);
        }

        // Numbered detail tables: column A is ROW()-11 from the table's first row.
        const QList<int> numbered = financial ? QList<int>{56, 60} : QList<int>{23, 24, 26, 31, 38};
        if (letter != 'O' && letter != 'F')
            for (int s : numbered) {
                EXPECT_EQ(book.formulaText(s, 12, 1), "ROW()-11") << "sheet " << s;
            }

        // Every node that opens the workbook names a sheet it has, and a detail table's
        // PAGE_FROW is the first row of its growable table.
        for (const Row& r : readTable(folder + "/tree.dbf")) {
            if (r["NAME"] != "osszes.vts")
                continue;
            const int sheet = r["SHEET"].toInt();
            ASSERT_LE(sheet, book.sheetCount()) << r["ID"].toStdString();
            EXPECT_FALSE(book.sheet(sheet).name.startsWith("Munka")) << r["ID"].toStdString();
            const int frow = r["PAGE_FROW"].toInt();
            const bool detailTable = (sheet >= 19 && sheet <= 44) || (sheet >= 56 && sheet <= 60)
                                     || (sheet >= 63 && sheet <= 65) || sheet >= 67;
            if (detailTable) {
                EXPECT_TRUE(unlockedA(book, sheet, frow)) << r["ID"].toStdString();
                EXPECT_FALSE(unlockedA(book, sheet, frow - 1)) << r["ID"].toStdString();
            }
        }
    }
}

// The worksheet a workbook node shows carries the header block: the labels that the save
// step rewrites in rows 1 and 2 and the worksheet placeholders that the opening fills, so
// both have something to work on. Only the indicator sheet, whose names start in A1 for
// the stamp menu, has none.
TEST(InstalledData, ShownWorksheetsCarryTheHeaderBlock)
{
    for (const QChar letter : kLetters) {
        SCOPED_TRACE(QString(letter).toStdString());
        const QString folder = folderOf(letter);
        QMap<QString, Workbook> books;
        for (const Row& r : readTable(folder + "/tree.dbf")) {
            if ((r["TYPE"] != "5" && r["TYPE"] != "6") || r["SHORT"] == "I/F.")
                continue;
            const int sheet = r["SHEET"].toInt();
            if (r["NAME"] == "osszes.vts" && sheet == 55)
                continue;
            SCOPED_TRACE((r["ID"] + " " + r["NAME"]).toStdString());
            if (!books.contains(r["NAME"]))
                books.insert(r["NAME"], VtsFile::read(folder + '/' + r["NAME"]));
            const Workbook& book = books[r["NAME"]];
            ASSERT_LE(sheet, book.sheetCount());
            QStringList row1, row2;
            for (int col = 1; col <= 6; ++col) {
                row1 << book.plainText(sheet, 1, col).trimmed();
                row2 << book.plainText(sheet, 2, col).trimmed();
            }
            const auto has = [](const QStringList& cells, const QString& text) {
                return std::any_of(cells.begin(), cells.end(),
                                   [&](const QString& c) { return c.startsWith(text); });
            };
            EXPECT_TRUE(has(row1, "Ügyfél neve: ~UGYFELNEV~"));
            EXPECT_TRUE(has(row1, "Dátum: ~DATUM~"));
            EXPECT_TRUE(has(row2, "Fordulónap: ~FORDULONAP~"));
            EXPECT_TRUE(has(row2, "Készítette: ~KESZITETTE~"));
        }
    }
}

// Text documents: each opens, carries the header block whose date line the save step
// renews, and together they use every text placeholder.
TEST(InstalledData, TextDocumentsCarryThePlaceholders)
{
    const QStringList all = {"~FejUgyfel~", "~FejDatum~", "~FejForduloNap~", "~Kv_AdóazonosítóJel~",
                             "~FejKeszitette~", "~Kv_Nev~", "~Kv_Cim~", "~Kv_KamaraiBej~",
                             "~Ugyfel_Nev~", "~Ugyfel_Cim~", "~Ugyfel_CegBejSzam~", "~KvCeg_Nev~",
                             "~KvCeg_Cim~", "~KvCeg_CegBej~", "~KvCeg_Kamaraibej~",
                             "~Fordulonap_Datum~", "~Fordulonap_Ev~", "~Fordulonap_ElozoEv~",
                             "~Fordulonap_KovetoEv~", "~Fordulonap_KovEv~"};
    for (const QChar letter : kLetters) {
        SCOPED_TRACE(QString(letter).toStdString());
        QSet<QString> used;
        int fields = 0;
        const QStringList docs = filesUnder(folderOf(letter), "*.doc");
        ASSERT_GE(docs.size(), 10);
        for (const QString& path : docs) {
            SCOPED_TRACE(path.toStdString());
            QTextDocument doc;
            ASSERT_NO_THROW(TextDocumentFile::load(doc, path, WordDocumentFormat));
            const QString text = doc.toPlainText();
            for (const QString& m : all)
                if (text.contains(m))
                    used << m;
            for (const char* m : {"~FejUgyfel~", "~FejDatum~", "~FejForduloNap~", "~FejKeszitette~"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(m))) << m;
            fields += TextFields::list(&doc).size();
        }
        EXPECT_EQ(used.size(), all.size());
        EXPECT_GT(fields, 20) << "fill-in places are text fields";
    }
    for (const QString& path : filesUnder(kData + "/Misc", "*.doc") + QStringList{kData + "/ujdonságok.doc"}) {
        QTextDocument doc;
        EXPECT_NO_THROW(TextDocumentFile::load(doc, path, WordDocumentFormat)) << path.toStdString();
        EXPECT_FALSE(doc.toPlainText().trimmed().isEmpty()) << path.toStdString();
    }
}

// The sample dossier: registered, a full copy of the small-enterprise template's tables
// and workbooks, with filled texts, an attachment node whose file is there, and figures
// that balance through the formulas across the summary workbook's sheets.
TEST(InstalledData, SampleDossierIsAWorkedSmallEnterpriseDossier)
{
    int registered = 0;
    DbfTable save;
    save.setTableName(kData + "/save.dbf");
    save.open();
    for (save.first(); !save.eof(); save.next())
        registered += save.fieldByName("ID").asString() == "00"
                      && save.fieldByName("TOL").asString() == "2026.01"
                      && save.fieldByName("IG").asString() == "2026.12"
                      && save.fieldByName("MODSZER").asString() == "02"
                      && save.fieldByName("HOL_VAN").asString() == "N";
    save.close();
    EXPECT_EQ(registered, 1);

    for (const QString& mask : {QStringLiteral("*.dbf"), QStringLiteral("*.dbt"), QStringLiteral("*.vts")})
        for (const QString& f : filesUnder(folderOf('K'), mask))
            EXPECT_TRUE(QFileInfo::exists(kSample + '/' + QFileInfo(f).fileName())) << f.toStdString();

    const QList<Row> rows = readTable(kSample + "/tree.dbf");
    checkTree(kSample, rows, true);
    QString attachmentId;
    for (const Row& r : rows)
        if (r["TYPE"] == "7")
            attachmentId = r["ID"];
    DbfTable k;
    k.setTableName(kSample + "/kapcsol.dbf");
    k.open();
    ASSERT_FALSE(k.eof());
    EXPECT_EQ(k.fieldByName("ID").asString().trimmed(), attachmentId);
    EXPECT_EQ(k.fieldByName("TYPE").asString(), "0");
    EXPECT_TRUE(QFileInfo::exists(kSample + '/' + k.fieldByName("NAME").asString().trimmed()));
    k.close();

    for (const QString& path : filesUnder(kSample, "*.doc")) {
        QTextDocument doc;
        TextDocumentFile::load(doc, path, WordDocumentFormat);
        EXPECT_FALSE(doc.toPlainText().contains('~')) << path.toStdString();
        EXPECT_TRUE(doc.toPlainText().contains("Dátum: 2026.")) << path.toStdString();
    }

    Workbook book = VtsFile::read(kSample + "/osszes.vts");
    book.recalc();
    const double assets = book.value(book.sheetIndex("Eszk2"), 39, 5).number;
    EXPECT_GT(assets, 100e6);
    EXPECT_DOUBLE_EQ(assets, book.value(book.sheetIndex("Forr2"), 35, 5).number) << "the balance sheet balances";
    EXPECT_DOUBLE_EQ(book.value(66, 16, 3).number, assets);
    EXPECT_DOUBLE_EQ(book.value(52, 18, 5).number, assets);
    EXPECT_DOUBLE_EQ(book.value(book.sheetIndex("Eredm2"), 32, 5).number,
                     book.value(book.sheetIndex("D.ST"), 12, 6).number)
        << "the profit for the year agrees with equity";
    EXPECT_GT(book.value(62, 18, 5).number, 0) << "materiality is computed";
    EXPECT_EQ(book.plainText(1, 1, 1), "Ügyfél neve: Halvorn Számítástechnikai Kft.");
}

namespace {

void install(const QString& target)
{
    QProcess p;
    p.start(QStringLiteral(KESTRO_DATAGEN), {"install", kData, target});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QDateTime modified(const QString& path)
{
    return QFileInfo(path).lastModified();
}

void setModified(const QString& path, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

// Opening a text compares the dossier's copy with its template by time, so installing
// the Data folder must not make an unchanged template look newer: not the sample
// dossier's texts at the first install, nor a user's texts at every later one.
TEST(InstalledData, InstallingKeepsTextsNoOlderThanUnchangedTemplates)
{
    TempDir dir;
    const QString target = dir.file("Data");
    const QString sample = target + "/Save/00_2026.01_2026.12_02";
    const QStringList texts = filesUnder(kSample, "*.doc");
    ASSERT_FALSE(texts.isEmpty());
    install(target);
    for (const QString& t : texts) {
        const QString name = QFileInfo(t).fileName();
        EXPECT_GE(modified(sample + '/' + name), modified(target + "/Orig/K/" + name))
            << name.toStdString();
    }

    // At a later install an unchanged template is not touched, its time included; one
    // whose content is old is replaced by the fresh one, with its time; a user's text stays.
    const QString unchanged = target + "/Orig/K/I.A1.doc";
    const QString old = target + "/Orig/K/I.A2.doc";
    const QString users = sample + "/I.A1.doc";
    const QDateTime earlier(QDate(2026, 1, 2), QTime(9, 0, 0));
    setModified(unchanged, earlier);
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html>régi sablon</html>");
    }
    {
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html>a felhasználó szövege</html>");
    }
    install(target);
    EXPECT_EQ(modified(unchanged), earlier);
    EXPECT_EQ(modified(old), modified(kData + "/Orig/K/I.A2.doc"));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("régi sablon"));
    QFile u(users);
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    EXPECT_TRUE(u.readAll().contains("a felhasználó szövege"));
}
