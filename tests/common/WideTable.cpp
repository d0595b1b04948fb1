#include "common/WideTable.h"

#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include <QFile>

namespace WideTable {

namespace {

QString name(int i)
{
    return QStringLiteral("F%1").arg(i);
}

} // namespace

void fill(const QString& path)
{
    QList<FieldDef> fields;
    for (int i = 0; i < kFields; ++i)
        fields << FieldDef{name(i), FieldType::Character, kWidth, 0};
    DbfTable::createTable(path, fields);
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (int r = 0; r < kRows; ++r) {
        t.append();
        for (int i = 0; i < kFields; ++i)
            t.fieldByName(name(i)).setAsString(QString(kWidth, QLatin1Char('a' + r)));
        t.post();
    }
    t.close();
}

void setRow(DbfTable& t, int recNo, QChar letter)
{
    t.setRecNo(recNo);
    t.edit();
    for (int i = 0; i < kFields; ++i)
        t.fieldByName(name(i)).setAsString(QString(kWidth, letter));
    t.post();
}

QStringList rows(const QString& path, bool readOnly)
{
    DbfTable t;
    t.setTableName(path);
    t.setReadOnly(readOnly);
    t.open();
    QStringList result;
    for (t.first(); !t.eof(); t.next()) {
        QString row;
        for (int i = 0; i < kFields; ++i)
            row += t.fieldByName(name(i)).asString();
        result << row;
    }
    t.close();
    return result;
}

int crossingRow(const QString& path, qint64* offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray b = f.read(12);
    if (b.size() < 12)
        return 0;
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    const int rl = quint8(b[10]) | quint8(b[11]) << 8;
    for (int r = 0; r < kRows; ++r) {
        const qint64 at = hl + qint64(r) * rl;
        if (at / 4096 != (at + rl - 1) / 4096) {
            *offset = at;
            return r + 1;
        }
    }
    return 0;
}

} // namespace WideTable
