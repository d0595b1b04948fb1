/*
 * Assembles a controller in a work folder and swaps it over the working tables as the last act.
 * NewController fixes the order: the header and ledger lines are written first, the account list
 * is read back from those lines and the chart, the tree is filled from the list, and the marks
 * record what the tree holds. Positions in `groups` and `disabled` index the finished list, so it
 * must not be reordered once they exist. AccountsOf makes the same list from tables that already
 * stand in a folder.
 */
#include "ControllerBuild.h"

#include "ControllerLedgerReader.h"
#include "LedgerTables.h"
#include "core/AppPaths.h"
#include "core/TableLayouts.h"
#include "platform/dbf/DbfField.h"

#include <QFile>

namespace ControllerBuild {

using namespace ControllerAccounts;
using ControllerFiles::TreeRow;

namespace {

void openTable(DbfTable& t, const QString& path)
{
    t.setTableName(path);
    t.open();
}

void step(const std::function<void(qint64, qint64)>& progress, qint64 position)
{
    // Calling an empty std::function throws, and `progress` is empty by default.
    if (progress)
        progress(position, 5);
}

} // namespace

void AddLedgerAccounts(DbfTable& lines, ListBuilder& list)
{
    DbfField& tNum = lines.fieldByName(QStringLiteral("T_SZAMLA"));
    DbfField& tName = lines.fieldByName(QStringLiteral("T_MEGNEV"));
    DbfField& kNum = lines.fieldByName(QStringLiteral("K_SZAMLA"));
    DbfField& kName = lines.fieldByName(QStringLiteral("K_MEGNEV"));
    // The same pair of number and name is decoded once.
    QSet<QByteArray> seen;
    // The key is the raw bytes of both fields with byte 1 between them, so number "31" with name
    // "1A" and number "311" with name "A" stay apart. ListBuilder would drop equal texts anyway;
    // this filter spares the decoding of accounts that recur from line to line.
    auto add = [&](DbfField& num, DbfField& name) {
        const QByteArrayView n = num.rawBytes();
        QByteArray key(n.data(), n.size());
        key += '\x01';
        const QByteArrayView m = name.rawBytes();
        key.append(m.data(), m.size());
        if (seen.contains(key))
            return;
        seen.insert(key);
        const QString number = num.asString().trimmed();
        // A line without an account number names no account.
        if (!number.isEmpty())
            list.add(PostingsEntry(number, name.asString()));
    };
    for (lines.first(); !lines.eof(); lines.next()) {
        add(tNum, tName);
        add(kNum, kName);
    }
}

void AddChartAccounts(const QString& folder, ListBuilder& list)
{
    DbfTable chart;
    chart.setTableName(folder + QStringLiteral("/foktorzs.dbf"));
    chart.setIndexFile(folder + QStringLiteral("/foktorzs.mdx"));
    chart.setIndexDefs(TableLayouts::foktorzsTags());
    // ListBuilder sorts again by its own order. The order of this walk still decides which of two
    // chart entries that differ only in case survives, because the first one added is kept.
    chart.setIndexName(QStringLiteral("iFOKSZAM"));
    chart.open();
    DbfField& num = chart.fieldByName(QStringLiteral("FOKSZAM"));
    DbfField& name = chart.fieldByName(QStringLiteral("MEGNEVEZES"));
    for (chart.first(); !chart.eof(); chart.next()) {
        const QString number = num.asString().trimmed();
        if (!number.isEmpty())
            list.add(ChartEntry(number, name.asString()));
    }
    chart.close();
}

// Lines and chart may both name an account: with "311*Vevők" from the lines and "311 Vevők" from
// the chart, finish() leaves only "311*Vevők".
QStringList AccountsOf(const QString& folder)
{
    ListBuilder builder;
    DbfTable lines;
    openTable(lines, folder + QStringLiteral("/fokadat.dbf"));
    AddLedgerAccounts(lines, builder);
    lines.close();
    AddChartAccounts(folder, builder);
    return builder.finish();
}

// The order of the template rows matters. With "311*Vevők" and "312 Belföld" in the list, a row
// "31 …" becomes two level 3 rows; a later row "311 …" is then dropped, because a placed entry
// begins with 311. This check also keeps an entry from being hung under two template rows. A row
// whose number begins no account disappears from the tree.
QList<TreeRow> PlaceAccounts(const QList<TreeRow>& templateRows, const QStringList& list,
                             QSet<int>* placed)
{
    QList<TreeRow> rows;
    QStringList accountsPlaced;
    for (const TreeRow& r : templateRows) {
        if (r.level == 1 || r.level == 2) {
            rows << r;
            continue;
        }
        const QString trimmed = r.text.trimmed();
        const qsizetype blank = trimmed.indexOf(u' ');
        const QString n = blank >= 0 ? trimmed.left(blank) : trimmed;
        // Each text begins with an empty string, so a row without a number would otherwise match
        // the whole account list.
        if (n.isEmpty())
            continue;
        bool covered = false;
        for (const QString& a : accountsPlaced)
            if (a.startsWith(n)) {
                covered = true;
                break;
            }
        if (covered)
            continue;
        for (int j = 0; j < list.size(); ++j) {
            const QString entry = list[j].trimmed();
            // Classes have no menu item and are not accounts to place.
            if (!entry.startsWith(n) || !IsAccountItem(entry))
                continue;
            // The accounts inherit the sheet and row of the template row they replace, so several
            // of them can point at the same place.
            rows << TreeRow{3, entry, r.sheet, r.row};
            accountsPlaced << entry;
            if (placed)
                placed->insert(j);
        }
    }
    return rows;
}

// Test `error` before using the folder: Unpack also returns a folder when members in it are
// missing or damaged.
ControllerFiles::Unpacked UnpackTemplate(const QString& failure)
{
    return ControllerFiles::Unpack(AppPaths::path(ControllerFiles::TemplateArchive()),
                                   ControllerFiles::TemplateMembers(), failure);
}

Built NewController(const QString& stage, const QString& createdText, const QString& companyName,
                    const QString& taxNumber,
                    const std::function<void(qint64 position, qint64 maximum)>& progress)
{
    const auto member = [&](const QString& name) {
        // The template may spell a member in another case.
        const QString found = ControllerFiles::FindIgnoringCase(stage, name);
        return found.isEmpty() ? stage + u'/' + name : found;
    };
    Built b;
    // The header of the controller.
    Header& info = b.header;
    info.idopont = createdText;
    info.cegnev = companyName.trimmed();
    info.adoszam = taxNumber;
    {
        DbfTable ceg;
        openTable(ceg, AppPaths::path(LedgerTables::xmlFolder() + QStringLiteral("Cegadatok.dbf")));
        ceg.first();
        // With no company record the period stays empty and the build goes on.
        if (!ceg.eof()) {
            info.tol = ControllerLedger::dayText(ceg.fieldByName(QStringLiteral("tol")).asString());
            info.ig = ControllerLedger::dayText(ceg.fieldByName(QStringLiteral("ig")).asString());
        }
        ceg.close();
    }
    {
        DbfTable xi;
        openTable(xi, member(QStringLiteral("xml_info.dbf")));
        xi.emptyTable();
        xi.append();
        xi.fieldByName(QStringLiteral("IDOPONT")).setAsString(info.idopont);
        xi.fieldByName(QStringLiteral("CEGNEV")).setAsString(info.cegnev);
        xi.fieldByName(QStringLiteral("ADOSZAM")).setAsString(info.adoszam);
        xi.fieldByName(QStringLiteral("TOL")).setAsString(info.tol);
        xi.fieldByName(QStringLiteral("IG")).setAsString(info.ig);
        xi.post();
        xi.close();
    }

    // The ledger lines, field by field from the joined items.
    ListBuilder builder;
    {
        DbfTable items;
        openTable(items, AppPaths::path(LedgerTables::xmlFolder() + QStringLiteral("fokarton.dbf")));
        // The template's table may be older and narrower: the lines get the import's layout.
        const QString linesPath = stage + QStringLiteral("/fokadat.dbf");
        // Deleted under the spelling found: where file names are case-sensitive, a "FOKADAT.DBF"
        // would stay beside the new table and could be found in its place.
        DbfTable::deleteTable(member(QStringLiteral("fokadat.dbf")));
        DbfTable::createTable(linesPath, TableLayouts::fokadat());
        DbfTable lines;
        lines.setTableName(linesPath);
        lines.setExclusive(true);
        lines.open();
        struct Pair { DbfField* to; DbfField* from; bool amount; };
        QList<Pair> pairs;
        for (int k = 0; k < lines.fieldCount(); ++k) {
            DbfField& to = lines.field(k);
            QString source = to.fieldName();
            if (source == QLatin1String("T_SZAMLA"))
                source = QStringLiteral("TSZAMLA");
            else if (source == QLatin1String("K_SZAMLA"))
                source = QStringLiteral("KSZAMLA");
            // Fields are matched by name once, before the loop. A field without a counterpart in
            // the joined items gets no pair and stays as append() leaves it. The pointers belong
            // to `lines` and `items`, which must stay open while the pairs are used.
            if (DbfField* from = items.findField(source))
                pairs << Pair{&to, from, to.type() == FieldType::Numeric};
        }
        const qint64 total = items.recordCount();
        lines.beginBatch();
        qint64 done = 0;
        for (items.first(); !items.eof(); items.next()) {
            lines.append();
            for (const Pair& pr : pairs) {
                // Amounts travel as whole hundredths, 1234.56 as 123456, without a detour through
                // text.
                if (pr.amount)
                    pr.to->setAsHundredths(pr.from->asHundredths());
                else
                    pr.to->setAsString(pr.from->asString());
            }
            lines.post();
            // Copying fills the first fifth of the progress: 40000 of 100000 lines give 40000 of
            // 500000, or 8 percent, and step 1 of 5 follows at 20 percent.
            if (++done % 20000 == 0 && progress)
                progress(done, total * 5);
        }
        lines.commitBatch();
        items.close();
        AddLedgerAccounts(lines, builder);
        lines.close();
    }
    AddChartAccounts(stage, builder);
    b.list = builder.finish();
    // Without `everyClass`, classes 6 and 7 get no group, and so no class record among the marks
    // below.
    b.groups = MenuLayout(b.list);
    step(progress, 1);

    // The new tree: the template's headings and rows, each template account row replaced
    // by the accounts of the list that begin with its number. What hangs in the tree is
    // what is assigned: its menu items are disabled and its marks say so, so that the
    // posting counts every account the tree shows and a reopened controller offers none
    // of them again.
    const QList<TreeRow> templateRows = ControllerFiles::ReadTree(member(QStringLiteral("treeorig.dbf")));
    const QList<TreeRow> rows = PlaceAccounts(templateRows, b.list, &b.disabled);
    QSet<QString> assigned;
    // The marks table holds numbers, not list positions, so "311*Vevők" is entered here as "311".
    for (int j : std::as_const(b.disabled))
        assigned.insert(AccountNumber(b.list[j]));
    step(progress, 2);

    // One marks record per account item and per class group.
    {
        DbfTable marks;
        openTable(marks, member(QStringLiteral("fokjel.dbf")));
        marks.emptyTable();
        marks.beginBatch();
        auto append = [&](const QString& number, const QString& type, const QString& mark) {
            marks.append();
            marks.fieldByName(QStringLiteral("FOKSZAM")).setAsString(number);
            marks.fieldByName(QStringLiteral("TIPUS")).setAsString(type);
            marks.fieldByName(QStringLiteral("JELOLVE")).setAsString(mark);
            marks.post();
        };
        for (const MenuGroup& g : std::as_const(b.groups)) {
            // The catch-all group has no class entry; its -1 must not be used as an index.
            if (g.classEntry >= 0)
                append(b.list[g.classEntry].trimmed().left(1), {}, {});
            for (int j : g.accounts) {
                const QString entry = b.list[j].trimmed();
                const QString number = AccountNumber(entry);
                // A placed "311*Vevők" gives 311, "s", "1"; an unplaced "312 Belföld" gives 312
                // with both other fields empty.
                append(number, entry.contains(u'*') ? QStringLiteral("s") : QString(),
                       assigned.contains(number) ? QStringLiteral("1") : QString());
            }
        }
        marks.commitBatch();
        marks.close();
    }
    // The template's index catalogue is rebuilt for the new records.
    {
        // This handle opens the table exclusively, so the one that wrote the records has to be
        // closed first.
        DbfTable marks;
        marks.setTableName(member(QStringLiteral("fokjel.dbf")));
        marks.setIndexFile(stage + QStringLiteral("/fokjel.mdx"));
        marks.setIndexDefs(TableLayouts::fokjelTags());
        marks.setExclusive(true);
        marks.open();
        marks.regenerateIndexes();
        marks.close();
    }
    step(progress, 3);

    const QString newTree = stage + QStringLiteral("/treeures.dbf");
    DbfTable::deleteTable(member(QStringLiteral("treeures.dbf")));
    ControllerFiles::WriteTree(newTree, rows);
    // QFile::rename does not overwrite, so the old tree has to go first. Its rows were read
    // before, and it stays until WriteTree has finished the new one.
    DbfTable::deleteTable(member(QStringLiteral("treeorig.dbf")));
    QFile::rename(newTree, stage + QStringLiteral("/treeorig.dbf"));
    step(progress, 4);

    // Everything in place at once; the tree under construction is gone with it.
    ControllerFiles::ReplaceTables(stage, ControllerFiles::Members(), {QStringLiteral("treeures.dbf")});
    return b;
}

} // namespace ControllerBuild
