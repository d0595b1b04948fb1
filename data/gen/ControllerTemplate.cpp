/*
 * Turns a text chart of accounts and the lead sheets of two summary workbooks into a set of DBF
 * tables and packs them into one archive. build drives it: readChart and leadSheets parse and
 * check the sources, templateTree joins their results, writeTables puts them into a temporary
 * folder, and PackFolder archives that folder. The steps share no state beyond the lists they pass
 * on. templateTree relies on the prefix check made in readChart, so a chart from elsewhere must
 * keep the same rule.
 */
#include "data/gen/ControllerTemplate.h"
#include "data/gen/GenError.h"

#include "core/TableLayouts.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/VtsFile.h"
#include "platform/sheet/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

namespace ControllerTemplate {

namespace {

// Sheets are numbered from 1, so this is both the last sheet read and the fewest a workbook may
// have.
constexpr int kLastLeadSheet = 18;
constexpr int kNameWidth = 50;   // MEGNEVEZES of "foktorzs.dbf"
constexpr int kNumberWidth = 10; // FOKSZAM
constexpr int kTextWidth = 200;  // TEXT of the tree

void createEmpty(const QString& path, const QList<FieldDef>& fields,
                 const QList<IndexDef>& tags = {})
{
    DbfTable::createTable(path, fields, tags);
}

} // namespace

// Checks each line by itself first, then the accounts against one another once the whole file is
// read, because they may stand in any order. The result keeps the order of the file, and
// templateTree lists the accounts in that order.
QList<Account> readChart(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw GenError(QStringLiteral("cannot read ") + path);
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression place(QStringLiteral("^([0-9]+)\\.([0-9]+)$"));
    QList<Account> out;
    QSet<QString> seen;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        const QString where = path + QStringLiteral(":%1: ").arg(lineNo);
        // A # opens a comment only in the first column; behind leading blanks the line is parsed
        // as an entry.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split('|');
        if (parts.size() < 2 || parts.size() > 3)
            throw GenError(where + QStringLiteral("expected \"number | name | sheet.row\""));
        Account a;
        a.number = parts[0].trimmed();
        a.name = parts[1].trimmed();
        if (!number.match(a.number).hasMatch() || a.number.size() > kNumberWidth)
            throw GenError(where + QStringLiteral("bad account number ") + a.number);
        if (a.name.isEmpty() || a.name.size() > kNameWidth)
            throw GenError(where + QStringLiteral("the name must have 1 to %1 characters")
                                       .arg(kNameWidth));
        if (seen.contains(a.number))
            throw GenError(where + QStringLiteral("account listed twice: ") + a.number);
        seen.insert(a.number);
        // An absent or blank third column leaves sheet and row at 0, which the later code reads as
        // no row. A column holding 12.7 gives sheet 12 and row 7.
        if (parts.size() == 3 && !parts[2].trimmed().isEmpty()) {
            const auto m = place.match(parts[2].trimmed());
            if (!m.hasMatch())
                throw GenError(where + QStringLiteral("the row must be written as sheet.row"));
            a.sheet = m.captured(1).toInt();
            a.row = m.captured(2).toInt();
            // A one-digit number stands for a whole class, and a row for it would claim every
            // account beginning with that digit.
            if (a.number.size() < 2)
                throw GenError(where + QStringLiteral("an account class feeds no row"));
        }
        out << a;
    }
    for (const Account& a : out) {
        if (a.sheet == 0)
            continue;
        // With 31 on one row and 311 on another, a is 31, b is 311 and the prefix test throws. A
        // 311 without a row passes, since templateTree then shows it under 31. The address test
        // keeps an account from being compared with itself.
        for (const Account& b : out)
            if (b.sheet != 0 && &a != &b && b.number.startsWith(a.number))
                throw GenError(path + QStringLiteral(": account %1 has a row and begins with %2, "
                                                     "which has one as well")
                                          .arg(b.number, a.number));
    }
    return out;
}

QList<TreeRow> leadSheets(const Workbook& book)
{
    QList<TreeRow> out;
    if (book.sheetCount() < kLastLeadSheet)
        throw GenError(QStringLiteral("the summary workbook has fewer than %1 sheets")
                           .arg(kLastLeadSheet));
    for (int s = 1; s <= kLastLeadSheet; ++s) {
        const Sheet& sheet = book.sheet(s);
        int caption = 0;
        // The first row whose column A holds exactly this caption, outer blanks aside, ends the
        // search; 0 means not found, as rows start at 1.
        for (int r = 1; r <= sheet.lastRow() && caption == 0; ++r)
            if (book.plainText(s, r, 1).trimmed() == QStringLiteral("Megnevezés"))
                caption = r;
        if (caption == 0)
            throw GenError(QStringLiteral("lead sheet %1 has no caption row").arg(s));
        int total = 0;
        // The first formula in column D below the caption marks the total, so the rows in between
        // hold none. With the caption in row 7 and the total in row 15, rows 8 to 14 are looked
        // at.
        for (int r = caption + 1; r <= sheet.lastRow() && total == 0; ++r) {
            const Cell* d = sheet.find(r, 4);
            if (d && d->isFormula())
                total = r;
        }
        if (total == 0)
            throw GenError(QStringLiteral("lead sheet %1 has no total row").arg(s));
        // The heading comes from cell A3, or from the sheet's own name when that cell is blank.
        QString heading = book.plainText(s, 3, 1).trimmed();
        if (heading.isEmpty())
            heading = sheet.name;
        out << TreeRow{1, heading, s, 0};
        for (int r = caption + 1; r < total; ++r) {
            const QString text = book.plainText(s, r, 1).trimmed();
            const Cell* d = sheet.find(r, 4);
            if (text.isEmpty() || !d || d->locked)
                continue;
            out << TreeRow{2, text, s, r};
        }
    }
    // Runs over headings and rows alike. Account entries join the tree later and fit the column
    // anyway: at most 10 digits, a space and 50 characters make 61.
    for (const TreeRow& r : out) {
        // A caption beginning with a digit would pass for an account number when a new
        // controller builds its tree, and a "*" for the mark of an account with postings.
        if (r.text.isEmpty() || r.text.at(0).isDigit() || r.text.contains('*')
            || r.text.size() > kTextWidth)
            throw GenError(QStringLiteral("lead sheet %1: unusable caption \"%2\"")
                               .arg(r.sheet)
                               .arg(r.text));
    }
    return out;
}

QList<TreeRow> templateTree(const QList<TreeRow>& sheets, const QList<Account>& chart)
{
    // Serves as a set of the sheet and row pairs an account may name. Level 1 headings stay out,
    // so an account cannot be hung on a whole sheet.
    QMap<QPair<int, int>, bool> rows;
    for (const TreeRow& r : sheets)
        if (r.level == 2)
            rows.insert({r.sheet, r.row}, true);
    for (const Account& a : chart)
        if (a.sheet != 0 && !rows.contains({a.sheet, a.row}))
            throw GenError(QStringLiteral("account %1: %2.%3 is no lead-sheet row that takes a "
                                          "ledger figure")
                               .arg(a.number)
                               .arg(a.sheet)
                               .arg(a.row));
    QList<TreeRow> out;
    for (const TreeRow& r : sheets) {
        out << r;
        if (r.level != 2)
            continue;
        // An account's sub-accounts follow it as rows of their own, so the template shows
        // every chart account a row takes; a new controller hangs them under the row
        // through their parent anyway.
        for (const Account& a : chart) {
            if (a.sheet != r.sheet || a.row != r.row)
                continue;
            // startsWith is also true for the account itself, so it gets an entry here like its
            // sub-accounts. With 31 placed at 3.8 and 311 and 312 without a place, all three
            // become level 3 entries carrying sheet 3, row 8. None appears twice, because
            // readChart refuses two placed accounts where one number begins the other.
            for (const Account& sub : chart)
                if (sub.number.startsWith(a.number))
                    out << TreeRow{3, sub.number + ' ' + sub.name, r.sheet, r.row};
        }
    }
    return out;
}

// The folder must exist already; build hands over its temporary one. Each account is appended and
// posted as a record of its own, in chart order.
void writeTables(const QString& folder, const QList<Account>& chart, const QList<TreeRow>& tree)
{
    const QString chartPath = folder + QStringLiteral("/foktorzs.dbf");
    DbfTable::createTable(chartPath, TableLayouts::foktorzs(), TableLayouts::foktorzsTags());
    DbfTable t;
    t.setTableName(chartPath);
    t.open();
    for (const Account& a : chart) {
        t.append();
        t.fieldByName(QStringLiteral("FOKSZAM")).setAsString(a.number);
        t.fieldByName(QStringLiteral("MEGNEVEZES")).setAsString(a.name);
        t.post();
    }
    t.close();
    ControllerFiles::WriteTree(folder + QStringLiteral("/treeorig.dbf"), tree);
    createEmpty(folder + QStringLiteral("/treeures.dbf"), TableLayouts::controllerTree());
    createEmpty(folder + QStringLiteral("/fokadat.dbf"), TableLayouts::fokadat());
    createEmpty(folder + QStringLiteral("/fokjel.dbf"), TableLayouts::fokjel(),
                TableLayouts::fokjelTags());
    createEmpty(folder + QStringLiteral("/xml_info.dbf"), TableLayouts::xmlInfo());
}

void build(const QString& sourceDir, const QString& dataDir)
{
    const QList<Account> chart = readChart(sourceDir + QStringLiteral("/controller/foktorzs.txt"));
    QList<TreeRow> sheets;
    // One tree serves both methods, so their lead sheets must not have drifted apart.
    for (const char* letter : {"O", "F"}) {
        const QString path = dataDir + QStringLiteral("/Orig/%1/osszes.vts").arg(QLatin1String(letter));
        QList<TreeRow> these;
        // The messages of leadSheets name only the sheet, so the workbook's path is put in front
        // here to tell the two methods apart.
        try {
            these = leadSheets(VtsFile::read(path));
        } catch (const SheetError& e) {
            throw GenError(path + QStringLiteral(": ") + e.message());
        } catch (const GenError& e) {
            throw GenError(path + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        // leadSheets returns at least one heading per sheet, so the list is empty only on the pass
        // for O, which sets the rows that F is compared with.
        if (sheets.isEmpty()) {
            sheets = these;
            continue;
        }
        // The sizes are compared first, so that i stays a valid index in both lists.
        bool same = sheets.size() == these.size();
        for (int i = 0; same && i < sheets.size(); ++i)
            same = sheets[i].level == these[i].level && sheets[i].text == these[i].text
                   && sheets[i].sheet == these[i].sheet && sheets[i].row == these[i].row;
        if (!same)
            throw GenError(QStringLiteral("the lead sheets of methods O and F differ; one "
                                          "controller tree cannot serve both"));
    }
    const QList<TreeRow> tree = templateTree(sheets, chart);

    // QTemporaryDir replaces the X's to get a unique name and removes the folder when build ends,
    // by return or by exception.
    QTemporaryDir work(dataDir + QStringLiteral("/.orig_sema_XXXXXX"));
    if (!work.isValid())
        throw GenError(QStringLiteral("cannot make a work folder in ") + dataDir);
    writeTables(work.path(), chart, tree);
    QStringList members = TableLayouts::controllerFiles();
    // The position is looked up by name, so controllerFiles must list xml_info.dbf.
    members.insert(members.indexOf(QStringLiteral("xml_info.dbf")), QStringLiteral("treeures.dbf"));
    QDir().mkpath(dataDir + QStringLiteral("/Save"));
    // Failure is reported through the returned text; an empty one means success.
    const QString problem =
        ControllerFiles::PackFolder(dataDir + QStringLiteral("/Save/orig_sema.7z"), work.path(), members);
    if (!problem.isEmpty())
        throw GenError(QStringLiteral("cannot pack the controller template: ") + problem);
}

} // namespace ControllerTemplate
