// Helper of kill_loop.sh: keeps rewriting a table with memos (pack, empty,
// add a field) so that a kill lands inside a rewrite, and checks afterwards
// that every row still reads its own memo.
//
//   dbf_pack_loop loop <folder>    rewrite until killed
//   dbf_pack_loop check <folder>   exit 0 when the table is whole, 1 when not
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

// Depends on the id alone, so a later check process can rebuild the expected text without any
// record of what was written. The hash also varies the size, from 1 to 60 copies of the phrase.
QString memoFor(const QString& id)
{
    return QStringLiteral("%1 jegyzete ő ").arg(id).repeated(1 + qHash(id) % 60);
}

void addRows(DbfTable& t, int from, int count)
{
    for (int i = from; i < from + count; ++i) {
        const QString id = QString::number(i);
        t.append();
        t.fieldByName(QStringLiteral("ID")).setAsString(id);
        t.fieldByName(QStringLiteral("MEGJ")).setAsString(memoFor(id));
        t.post();
    }
}

// The row count is only printed: a kill can land in any round, even just after the table was
// emptied, so zero rows also pass.
int check(const QString& path)
{
    DbfTable t;
    t.setTableName(path);
    t.open();
    int rows = 0, bad = 0;
    for (t.first(); !t.eof(); t.next(), ++rows) {
        const QString id = t.fieldByName(QStringLiteral("ID")).asString();
        if (t.fieldByName(QStringLiteral("MEGJ")).asString() != memoFor(id))
            ++bad;
    }
    std::printf("%d rows, %d with a wrong memo\n", rows, bad);
    return bad == 0 ? 0 : 1;
}

// A table left by a killed run is carried on with. Rounds restart at 0, so ids can repeat, which
// check tolerates because it compares each row only with its own ID.
void loop(const QString& path)
{
    if (!QFileInfo::exists(path))
        DbfTable::createTable(path, {FieldDef{QStringLiteral("ID"), FieldType::Character, 8, 0},
                                     FieldDef{QStringLiteral("MEGJ"), FieldType::Memo, 10, 0}});
    for (int round = 0;; ++round) {
        DbfTable t;
        t.setTableName(path);
        t.setExclusive(true);
        t.open();
        // One run adds at most two fields between these resets (rounds 6, 13, 20), reaching four;
        // the field count catches a table that earlier killed runs left wider.
        if (t.fieldCount() > 4 || round % 7 == 6) {
            t.emptyTable();
            t.close();
            DbfTable::createTable(path, {FieldDef{QStringLiteral("ID"), FieldType::Character, 8, 0},
                                         FieldDef{QStringLiteral("MEGJ"), FieldType::Memo, 10, 0}});
            continue;
        }
        addRows(t, round * 1000, 200);
        int n = 0;
        // Steps 0, 3, 6 and so on delete, the others move on. Survivors of earlier rounds are
        // thinned again too, which keeps the table from growing without end.
        for (t.first(); !t.eof(); ++n) {
            if (n % 3 == 0)
                t.deleteRecord();
            else
                t.next();
        }
        t.pack();
        t.close();
        // Rounds 4, 9, 14 and so on widen the table by path, after the exclusive handle is closed.
        if (round % 5 == 4)
            DbfTable::addField(path, FieldDef{QStringLiteral("F%1").arg(round), FieldType::Character, 2, 0});
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: dbf_pack_loop loop|check <folder>\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/pack.dbf");
    try {
        if (mode == QLatin1String("check"))
            return check(path);
        // Every mode but check lands here; only a kill or an exception ends it.
        loop(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dbf_pack_loop: %s\n", e.what());
        return 2;
    }
    return 0;
}
