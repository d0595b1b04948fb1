// The lead-sheet controller's installed data: the empty template "Save/orig_sema.7z" and
// the sample controller "Save/demo.zs", checked in a fresh installation against the
// summary workbooks of the two controlled methods.
#include "common/ArchiveMembers.h"
#include "common/TempDir.h"
#include "data/gen/ControllerTemplate.h"
#include "data/gen/GenError.h"

#include "core/AppPaths.h"
#include "ledger/ControllerFiles.h"
#include "ledger/ControllerPosting.h"

#include "platform/archive/ServiceArchive.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/VtsFile.h"
#include "platform/sheet/Workbook.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>

namespace {

const QString kData = QStringLiteral(KESTRO_DATA_DIR);

using Row = QMap<QString, QString>;

struct Table
{
    QList<FieldDef> fields;
    QList<Row> rows;
};

Table readTable(const QString& path, const QString& tag = QString())
{
    Table out;
    DbfTable t;
    t.setTableName(path);
    if (!tag.isEmpty())
        t.setIndexName(tag);
    t.open();
    out.fields = t.fieldDefs();
    for (t.first(); !t.eof(); t.next()) {
        Row r;
        for (const FieldDef& f : out.fields)
            r.insert(f.name, t.fieldByName(f.name).asString());
        out.rows << r;
    }
    t.close();
    return out;
}

// A fresh installation: the program's Data folder as the installer lays it down.
QString install(TempDir& dir)
{
    const QString target = dir.file(QStringLiteral("Data"));
    QProcess p;
    p.start(QStringLiteral(KESTRO_DATAGEN), {QStringLiteral("install"), kData, target});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return target;
}

QString unpack(const QString& archive, TempDir& dir, const QString& name)
{
    const QString target = dir.file(name);
    const ArchiveResult r = Extract7zArchive(archive, target);
    EXPECT_TRUE(r.ok()) << r.text.toStdString();
    return target;
}

QString layoutText(const QList<FieldDef>& fields)
{
    QString s;
    for (const FieldDef& f : fields)
        s += QStringLiteral("%1 %2 %3,%4; ").arg(f.name).arg(QChar(char(f.type))).arg(f.length).arg(f.decimals);
    return s;
}

// The account number of a tree text: up to a "*" when there is one, else up to a blank.
QString accountOf(const QString& text)
{
    const QString t = text.trimmed();
    const int star = t.indexOf('*');
    return (star >= 0 ? t.left(star) : t.section(' ', 0, 0)).trimmed();
}

// The rows of a lead sheet whose column D the ledger feeds, read from the workbook's own
// total: the rows its "=SUM(D…:D…)" adds up that carry a caption and take an entry.
QMap<int, QString> itemRows(const Workbook& book, int sheet)
{
    static const QRegularExpression sum(QStringLiteral("^SUM\\(D(\\d+):D(\\d+)\\)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QMap<int, QString> out;
    const Sheet& s = book.sheet(sheet);
    for (int r = 1; r <= s.lastRow(); ++r) {
        if (!book.plainText(sheet, r, 1).startsWith(QStringLiteral("Összesen")))
            continue;
        const auto m = sum.match(book.formulaText(sheet, r, 4));
        EXPECT_TRUE(m.hasMatch()) << "sheet " << sheet << " row " << r;
        for (int i = m.captured(1).toInt(); i <= m.captured(2).toInt(); ++i) {
            const QString caption = book.plainText(sheet, i, 1).trimmed();
            if (!caption.isEmpty() && book.formulaText(sheet, i, 4).isEmpty()
                && book.editable(sheet, i, 4))
                out.insert(i, caption);
        }
        break;
    }
    return out;
}

const QList<FieldDef> kTreeLayout = {{"ID", FieldType::Character, 5, 0},
                                     {"LEVEL", FieldType::Integer, 4, 0},
                                     {"TEXT", FieldType::Character, 200, 0},
                                     {"SHEET", FieldType::Integer, 4, 0},
                                     {"ROW", FieldType::Integer, 4, 0},
                                     {"USER", FieldType::Character, 1, 0}};

const QStringList kControllerMembers = {"fokadat.dbf", "foktorzs.dbf", "foktorzs.mdx", "fokjel.dbf",
                                        "fokjel.mdx",  "treeorig.dbf", "xml_info.dbf"};

} // namespace

TEST(ControllerData, TemplateUnpacksInAFreshInstallationWithEveryTableAndLayout)
{
    TempDir dir;
    const QString data = install(dir);
    const QString archive = data + "/Save/orig_sema.7z";
    QStringList expected = kControllerMembers;
    expected << "treeures.dbf";
    QStringList got = archiveMembers(archive, FixedArchivePassword);
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);

    const QString t = unpack(archive, dir, "t");
    const auto C = [](const char* n, int w) { return FieldDef{n, FieldType::Character, w, 0}; };
    const auto N = [](const char* n) { return FieldDef{n, FieldType::Numeric, 17, 2}; };
    const QList<FieldDef> fokadat = {
        C("BIZONY_AZ", 10), C("NAPLO_AZ", 10),  C("NAPLO", 20),      C("BIZONYSZAM", 15),
        C("GE_DATUM", 10),  C("IDOSZ_AZ", 10),  C("IDOSZAK", 20),    C("TETEL_AZ", 10),
        C("SZOVEG", 50),    C("T_SZAMLA", 10),  C("T_MEGNEV", 50),   C("K_SZAMLA", 10),
        C("K_MEGNEV", 50),  N("OSSZEG"),        N("OSSZEG_DEV"),     C("DEVIZANE", 7),
        N("AFA_ALAP"),      C("AFA_KULCS", 20), C("PARTN_KOD", 10),  C("PARTN_MNEV", 50),
        C("PENZ_U_AZ", 20), C("TELJ_DATUM", 10), C("FIZHAT_IDO", 10), C("SZT_TETEL", 1),
        C("SZT_TETELA", 10), C("ROGZ_KOD", 5),  C("ROGZITO", 50),    C("ROGZITVE", 16)};
    const struct
    {
        const char* file;
        QList<FieldDef> layout;
        bool empty;
    } tables[] = {
        {"fokadat.dbf", fokadat, true},
        {"foktorzs.dbf", {C("FOKSZAM", 10), C("MEGNEVEZES", 50)}, false},
        {"fokjel.dbf", {C("FOKSZAM", 10), C("TIPUS", 1), C("JELOLVE", 1), N("OSSZEG")}, true},
        {"treeorig.dbf", kTreeLayout, false},
        {"treeures.dbf", kTreeLayout, true},
        {"xml_info.dbf",
         {C("IDOPONT", 19), C("CEGNEV", 100), C("ADOSZAM", 13), C("TOL", 10), C("IG", 10)},
         true},
    };
    for (const auto& tc : tables) {
        SCOPED_TRACE(tc.file);
        const Table table = readTable(t + '/' + tc.file);
        EXPECT_EQ(layoutText(table.fields), layoutText(tc.layout));
        EXPECT_EQ(table.rows.isEmpty(), tc.empty);
    }

    // The two tags the controller searches by.
    DbfTable chart;
    chart.setTableName(t + "/foktorzs.dbf");
    chart.setIndexName("iFOKSZAM");
    chart.open();
    ASSERT_TRUE(chart.findKey({QStringLiteral("454")}));
    EXPECT_EQ(chart.fieldByName("MEGNEVEZES").asString(), "Szállítók");
    chart.close();
    DbfTable marks;
    marks.setTableName(t + "/fokjel.dbf");
    marks.setIndexName("FOKSZAM");
    marks.open();
    marks.append();
    marks.fieldByName("FOKSZAM").setAsString("384");
    marks.post();
    EXPECT_TRUE(marks.findKey({QStringLiteral("384")}));
    marks.close();
}

TEST(ControllerData, ChartFollowsTheStandardChartOfAccounts)
{
    TempDir dir;
    const Table chart =
        readTable(unpack(kData + "/Save/orig_sema.7z", dir, "t") + "/foktorzs.dbf", "iFOKSZAM");
    QMap<QString, QString> names;
    QString previous;
    for (const Row& r : chart.rows) {
        const QString n = r["FOKSZAM"];
        EXPECT_LT(previous, n) << "the tag orders by number";
        previous = n;
        names.insert(n, r["MEGNEVEZES"]);
    }
    // Every class, and every account under its group and class.
    for (char c = '1'; c <= '9'; ++c)
        EXPECT_TRUE(names.contains(QString(QChar(c)))) << c;
    for (auto it = names.begin(); it != names.end(); ++it) {
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
        if (it.key().size() > 1)
            EXPECT_TRUE(names.contains(it.key().chopped(1))) << "no parent of " << it.key().toStdString();
    }
    // The accounts every Hungarian ledger has, accents kept.
    const std::map<QString, QString> known = {
        {"311", "Belföldi követelések (forintban)"}, {"384", "Elszámolási betétszámla"},
        {"411", "Jegyzett tőke"},                      {"454", "Szállítók"},
        {"466", "Előzetesen felszámított általános forgalmi adó"},
        {"467", "Fizetendő általános forgalmi adó"},   {"511", "Vásárolt anyagok költségei"},
        {"541", "Bérköltség"},                         {"814", "Eladott áruk beszerzési értéke"},
        {"911", "Belföldi termékértékesítés árbevétele"}};
    for (const auto& [number, name] : known)
        EXPECT_EQ(names.value(number), name) << number.toStdString();
}

TEST(ControllerData, TreeRowsPointAtTheLeadSheetRowsOfBothMethods)
{
    TempDir dir;
    const QString t = unpack(kData + "/Save/orig_sema.7z", dir, "t");
    const QList<Row> tree = readTable(t + "/treeorig.dbf").rows;
    QSet<QString> chart;
    for (const Row& r : readTable(t + "/foktorzs.dbf").rows)
        chart.insert(r["FOKSZAM"]);

    // Shape: numbered in order, nothing hidden, a heading per sheet, rows under it, accounts
    // under a row carrying its place.
    std::map<int, QMap<int, QString>> rowsOf; // sheet -> row -> caption
    std::map<std::pair<int, int>, QStringList> accountsOf;
    int sheet = 0, row = 0, level = 0;
    QList<int> headings;
    for (int i = 0; i < tree.size(); ++i) {
        const Row& r = tree[i];
        SCOPED_TRACE(r["TEXT"].toStdString());
        EXPECT_EQ(r["ID"], QString::number(10000 + 10 * i));
        EXPECT_EQ(r["USER"], "");
        EXPECT_FALSE(r["TEXT"].contains('*'));
        const int l = r["LEVEL"].toInt();
        EXPECT_LE(l, level + 1) << "a level skipped";
        level = l;
        if (l == 1) {
            sheet = r["SHEET"].toInt();
            headings << sheet;
            EXPECT_EQ(r["ROW"], "0");
        } else if (l == 2) {
            EXPECT_EQ(r["SHEET"].toInt(), sheet);
            row = r["ROW"].toInt();
            EXPECT_FALSE(r["TEXT"].at(0).isDigit());
            rowsOf[sheet].insert(row, r["TEXT"]);
        } else {
            ASSERT_EQ(l, 3);
            EXPECT_EQ(r["SHEET"].toInt(), sheet);
            EXPECT_EQ(r["ROW"].toInt(), row);
            const QString n = accountOf(r["TEXT"]);
            EXPECT_TRUE(chart.contains(n));
            accountsOf[{sheet, row}] << n;
        }
    }
    QList<int> sheets;
    for (int s = 1; s <= 18; ++s)
        sheets << s;
    EXPECT_EQ(headings, sheets);

    // Each row is an item row of the lead sheet, in both methods' workbooks, and no item
    // row is missing; a figure written where the tree points reaches the sheet's total.
    for (const char* letter : {"O", "F"}) {
        SCOPED_TRACE(letter);
        Workbook book = VtsFile::read(kData + "/Orig/" + letter + "/osszes.vts");
        for (int s = 1; s <= 18; ++s) {
            SCOPED_TRACE(s);
            const QMap<int, QString> items = itemRows(book, s);
            EXPECT_FALSE(items.isEmpty());
            EXPECT_EQ(rowsOf[s], items);
            double sum = 0;
            for (int r : items.keys()) {
                EXPECT_TRUE(book.setNumber(s, r, 4, 1000.0 * r));
                sum += 1000.0 * r;
            }
            book.recalc();
            const int total = items.lastKey() + 1;
            EXPECT_EQ(book.value(s, total, 4).number, sum);
        }
    }

    // A new controller hangs every ledger account that begins with a listed number under
    // that number's row: so the listed numbers of two rows never nest, and an account's
    // sub-accounts of the chart stand under the same row.
    QMap<QString, std::pair<int, int>> placeOf;
    for (const auto& [place, accounts] : accountsOf)
        for (const QString& n : accounts)
            placeOf.insert(n, place);
    for (auto a = placeOf.begin(); a != placeOf.end(); ++a) {
        for (auto b = placeOf.begin(); b != placeOf.end(); ++b)
            if (b.key().startsWith(a.key()))
                EXPECT_EQ(b.value(), a.value()) << a.key().toStdString() << " " << b.key().toStdString();
        for (const QString& n : chart)
            if (n.startsWith(a.key()))
                EXPECT_TRUE(placeOf.contains(n)) << n.toStdString() << " missing under " << a.key().toStdString();
    }
    // The accounts of the common balance sheet and profit and loss rows are there.
    const std::map<QString, std::pair<int, int>> expected = {
        {"381", {7, 6}},   {"384", {7, 7}},   {"311", {5, 6}},  {"454", {11, 22}},
        {"467", {11, 27}}, {"411", {9, 6}},   {"511", {14, 6}}, {"814", {14, 9}},
        {"911", {13, 6}},  {"873", {15, 13}}, {"891", {16, 6}}, {"123", {2, 6}}};
    for (const auto& [n, place] : expected)
        EXPECT_EQ(placeOf.value(n), place) << n.toStdString();
}

TEST(ControllerData, TemplateAndSampleAreInstalledOnlyWhenMissing)
{
    TempDir dir;
    const QString data = install(dir);
    for (const char* name : {"/Save/orig_sema.7z", "/Save/demo.zs"}) {
        QFile shipped(kData + name), installed(data + name);
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly) && installed.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(shipped.readAll(), installed.readAll()) << name;
    }
    // A user's own demo.zs (saved over it) survives the next installation.
    {
        QFile f(data + "/Save/demo.zs");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a felhasználó vezérlője");
    }
    install(dir);
    QFile f(data + "/Save/demo.zs");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a felhasználó vezérlője"));
}

namespace {

// The sample controller opened as the open command does it: the archive unpacked over
// the working tables.
struct OpenedSample
{
    Table tree, marks, lines, info;
};

OpenedSample openSample(TempDir& dir, const QString& data)
{
    const QString t = unpack(data + "/Save/demo.zs", dir, "demo");
    return {readTable(t + "/treeorig.dbf"), readTable(t + "/fokjel.dbf", "FOKSZAM"),
            readTable(t + "/fokadat.dbf"), readTable(t + "/xml_info.dbf")};
}

} // namespace

TEST(ControllerData, SampleControllerHoldsTheSampleClientsLedgerHungUnderTheLeadSheets)
{
    TempDir dir;
    const QString data = install(dir);
    EXPECT_EQ(archiveMembers(data + "/Save/demo.zs", FixedArchivePassword), kControllerMembers);
    const OpenedSample demo = openSample(dir, data);

    ASSERT_EQ(demo.info.rows.size(), 1);
    const Row info = demo.info.rows[0];
    EXPECT_EQ(info["CEGNEV"], "Halvorn Számítástechnikai Kft.");
    EXPECT_EQ(info["ADOSZAM"], "12345678-2-41");
    EXPECT_EQ(info["TOL"], "2026.01.01");
    EXPECT_EQ(info["IG"], "2026.12.31");
    EXPECT_EQ(info["IDOPONT"], "2027-01-20T09:30:00");
    EXPECT_EQ(demo.lines.rows.size(), 47);
    EXPECT_EQ(layoutText(demo.tree.fields), layoutText(kTreeLayout));

    // The template's sheets and rows, numbered as a saved controller is.
    TempDir tdir;
    QList<Row> templateRows;
    for (const Row& r : readTable(unpack(kData + "/Save/orig_sema.7z", tdir, "t") + "/treeorig.dbf").rows)
        if (r["LEVEL"] != "3")
            templateRows << r;
    QList<Row> headingsAndRows;
    for (int i = 0; i < demo.tree.rows.size(); ++i) {
        const Row& r = demo.tree.rows[i];
        EXPECT_EQ(r["ID"], QString::number(10000 + 10 * i));
        if (r["LEVEL"] != "3")
            headingsAndRows << r;
    }
    ASSERT_EQ(headingsAndRows.size(), templateRows.size());
    for (int i = 0; i < templateRows.size(); ++i)
        for (const char* f : {"LEVEL", "TEXT", "SHEET", "ROW"})
            EXPECT_EQ(headingsAndRows[i][f], templateRows[i][f]);

    // What the tree shows under the rows is exactly what the marks call assigned, and the
    // accounts with postings stand with their "*".
    QSet<QString> inTree, marked, withPostings;
    QSet<std::pair<int, int>> rowsWithPostings;
    for (const Row& r : demo.tree.rows)
        if (r["LEVEL"] == "3") {
            inTree.insert(accountOf(r["TEXT"]));
            if (r["TEXT"].contains('*'))
                rowsWithPostings.insert({r["SHEET"].toInt(), r["ROW"].toInt()});
        }
    for (const Row& m : demo.marks.rows) {
        if (m["JELOLVE"] == "1")
            marked.insert(m["FOKSZAM"]);
        if (m["TIPUS"] == "s")
            withPostings.insert(m["FOKSZAM"]);
    }
    EXPECT_EQ(inTree, marked);
    EXPECT_GE(rowsWithPostings.size(), 20);
    // The analytic accounts of the ledger joined their chart account's row; the opening
    // balance, cost-centre and transfer accounts stay out.
    for (const char* n : {"3111", "4541", "4551"})
        EXPECT_TRUE(marked.contains(n)) << n;
    for (const char* n : {"491", "591", "611"}) {
        EXPECT_TRUE(withPostings.contains(n)) << n;
        EXPECT_FALSE(marked.contains(n)) << n;
    }
}

TEST(ControllerData, SampleControllerPostsIntoADossierOfTheTotalCostMethod)
{
    TempDir dir;
    const QString data = install(dir);
    // The fresh installation is the program folder; the sample is opened into its working
    // tables as "Megnyitás" does it.
    const QString previousProgram = AppPaths::programFolder();
    AppPaths::setProgramFolder(dir.path());
    struct Restore
    {
        QString folder;
        ~Restore() { AppPaths::setProgramFolder(folder); }
    } restore{previousProgram};
    ASSERT_EQ(ControllerFiles::ReplaceFromArchive(data + "/Save/demo.zs", ControllerFiles::Members(),
                                                  "demo.zs"),
              QString());

    // A method "05" dossier's summary workbook, as a new dossier copies it, posted as
    // "Feldolgozás" posts it (no rounding to thousands).
    const QString dossier = dir.file("dossier");
    QDir().mkpath(dossier);
    ASSERT_TRUE(QFile::copy(data + "/Orig/O/osszes.vts", dossier + "/osszes.vts"));
    const QList<ControllerPosting::Cell> cells = ControllerPosting::RowCells(
        ControllerFiles::ReadTree(data + "/treeorig.dbf"), ControllerPosting::SumAccounts(data),
        false);
    ASSERT_EQ(ControllerPosting::PostIntoWorkbook(dossier + "/osszes.vts", cells), QString());
    const Workbook posted = VtsFile::read(dossier + "/osszes.vts");

    // Figures reckoned by hand from the sample ledger.
    const struct
    {
        int sheet, row;
        double value;
    } expected[] = {
        {7, 6, 630000},       // cash: opening 350 000, +400 000 withdrawn, -120 000 spent
        {7, 7, 32769000},     // bank
        {7, 8, 33399000},     // the sheet's total
        {2, 6, 37500000},     // building 45 000 000 less 7 500 000 depreciation
        {5, 6, 18192000},     // customers, the exporter's invoice settled
        {9, 9, 65000000},     // retained earnings
        {11, 22, 7051000},    // suppliers and the investment supplier
        {11, 27, 8419000},    // taxes and payroll, input VAT netted against output VAT
        {13, 6, 29600000},    // domestic sales of products and goods
        {13, 7, 9500000},     // export
        {13, 10, 500000},     // subsidy
        {14, 6, 7020000},     // materials
        {14, 15, 410000},     // local business tax
        {16, 6, 380000},      // corporate tax
        {13, 8, 0},           // a row without accounts
    };
    for (const auto& c : expected)
        EXPECT_EQ(posted.value(c.sheet, c.row, 4).number, c.value) << c.sheet << "." << c.row;
}

// The chart source is checked when the template is built: a mistake in it stops the build
// instead of shipping a controller that posts to the wrong place or cuts names.
TEST(ControllerData, ChartSourceMistakesStopTheBuild)
{
    const Workbook book = VtsFile::read(kData + "/Orig/O/osszes.vts");
    const QList<ControllerTemplate::TreeRow> sheets = ControllerTemplate::leadSheets(book);
    const struct
    {
        const char* how;
        QString source;
        const char* message; // part of the error; nullptr: accepted
    } cases[] = {
        {"a good chart", "3 | KÖVETELÉSEK\n31 | VEVŐK\n311 | Belföldi vevők | 5.6\n3111 | Forint | \n", nullptr},
        {"the caption row", "311 | Belföldi vevők | 5.5\n", "is no lead-sheet row"},
        {"the total row", "311 | Belföldi vevők | 5.14\n", "is no lead-sheet row"},
        {"a row past the sheet", "311 | Belföldi vevők | 5.40\n", "is no lead-sheet row"},
        {"a sheet that is no lead sheet", "311 | Belföldi vevők | 19.6\n", "is no lead-sheet row"},
        {"nested accounts on two rows", "311 | Vevők | 5.6\n3119 | Értékvesztés | 5.11\n", "begins with"},
        {"a class with a row", "3 | KÖVETELÉSEK | 5.6\n", "class"},
        {"a name the table would cut", "311 | " + QString(51, QChar(0x151)) + "\n", "1 to 50"},
        {"a number twice", "311 | Vevők\n311 | Vevők\n", "twice"},
        {"a malformed row", "311 | Vevők | 5,6\n", "sheet.row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        const QString path = dir.file("foktorzs.txt");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(("# forrás\n" + c.source).toUtf8());
        }
        try {
            const QList<ControllerTemplate::TreeRow> tree =
                ControllerTemplate::templateTree(sheets, ControllerTemplate::readChart(path));
            EXPECT_EQ(c.message, nullptr);
            // The account and its sub-account under the customers' row, nowhere else.
            QStringList under;
            for (const auto& r : tree)
                if (r.level == 3)
                    under << QStringLiteral("%1.%2 %3").arg(r.sheet).arg(r.row).arg(r.text);
            EXPECT_EQ(under, QStringList({"5.6 311 Belföldi vevők", "5.6 3111 Forint"}));
        } catch (const GenError& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}
