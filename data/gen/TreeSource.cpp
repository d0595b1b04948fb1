/*
 * Reads the shared outline into rows for one method and writes such rows out as a table. read
 * keeps the lines meant for the letter, checks them and names each value by its table field; write
 * uses those names to fill one record per row. Callers may change the rows in between, since
 * nothing is kept here from one call to the next.
 */
#include "data/gen/TreeSource.h"
#include "data/gen/GenError.h"

#include "core/TableLayouts.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include <QFile>
#include <QStringList>

namespace {

// Follows the order of the columns in a line. ColumnCount stays last: it comes to 10, the number
// of columns each line must have.
enum Column { Id, Level, Type, Short, Text, Name, SheetNo, Print, Flags, Methods, ColumnCount };

} // namespace

namespace TreeSource {

QList<Row> read(const QString& path, QChar letter)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw GenError(QStringLiteral("cannot read ") + path);
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QList<Row> rows;
    QString lastId;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto fail = [&](const QString& what) {
            throw GenError(path + QStringLiteral(":%1: ").arg(n + 1) + what);
        };
        QStringList c = line.split('|');
        // Checked before the method filter, so a line with a wrong column count fails for every
        // letter. The ID, TYPE and PRINT checks below see only lines kept for this letter.
        if (c.size() != ColumnCount)
            fail(QStringLiteral("%1 columns instead of %2").arg(c.size()).arg(ColumnCount));
        for (QString& s : c)
            s = s.trimmed();
        const QString methods = c[Methods];
        if (methods != QLatin1String("*") && !methods.contains(letter))
            continue;
        // "00120" passes; "120" is too short and "00000" is not above zero. The equal length lets
        // the next check compare IDs as text, and its <= refuses duplicates as well.
        if (c[Id].size() != 5 || c[Id].toInt() <= 0)
            fail(QStringLiteral("the ID must be five digits"));
        // The loader relies on the file order being the ID order.
        if (!lastId.isEmpty() && c[Id] <= lastId)
            fail(QStringLiteral("IDs must ascend (") + c[Id] + QStringLiteral(" after ") + lastId
                 + ')');
        lastId = c[Id];
        // The length test is needed because contains() looks for a substring: "56" or an empty
        // TYPE would pass it.
        if (!QStringLiteral("0156789").contains(c[Type]) || c[Type].size() != 1)
            fail(QStringLiteral("unknown TYPE ") + c[Type]);

        Row r;
        r[QStringLiteral("ID")] = c[Id];
        r[QStringLiteral("LEVEL")] = c[Level];
        r[QStringLiteral("TYPE")] = c[Type];
        r[QStringLiteral("SHORT")] = c[Short];
        r[QStringLiteral("TEXT")] = c[Text];
        r[QStringLiteral("NAME")] = c[Name];
        r[QStringLiteral("SHEET")] = c[SheetNo].isEmpty() ? QStringLiteral("0") : c[SheetNo];
        // Split at spaces, so none of the four items can hold one; "-" stands for an empty item.
        // If the column is empty, the four fields are missing from the row and write does not set
        // them.
        const QStringList print = c[Print].split(' ', Qt::SkipEmptyParts);
        if (!print.isEmpty()) {
            if (print.size() != 4)
                fail(QStringLiteral("PRINT needs HEADLINE ORIENT FROW LASTCOL"));
            const auto item = [](const QString& s) {
                return s == QLatin1String("-") ? QString() : s;
            };
            r[QStringLiteral("HEADLINE")] = item(print[0]);
            r[QStringLiteral("PAGEORIENT")] = item(print[1]);
            r[QStringLiteral("PAGE_FROW")] = item(print[2]);
            r[QStringLiteral("LAST_COL")] = item(print[3]);
        }
        const QString flags = c[Flags];
        r[QStringLiteral("READONLY")] = flags.contains('R') ? QStringLiteral("1")
                                                            : QStringLiteral("0");
        if (flags.contains('U'))
            r[QStringLiteral("USER")] = QStringLiteral("1");
        if (flags.contains('C'))
            r[QStringLiteral("CHECKED")] = QStringLiteral("1");
        r[QStringLiteral("ZOOM")] = QStringLiteral("0");
        rows << r;
    }
    return rows;
}

void write(const QList<Row>& rows, const QString& dbfPath)
{
    DbfTable::createTable(dbfPath, TableLayouts::tree());
    DbfTable t;
    t.setTableName(dbfPath);
    t.open();
    for (const Row& r : rows) {
        t.append();
        for (auto it = r.begin(); it != r.end(); ++it)
            t.fieldByName(it.key()).setAsString(it.value());
        t.post();
    }
    t.close();
}

} // namespace TreeSource
