// Helper of kill_loop.sh (edit mode): keeps rewriting rows that cross a 4 KiB
// page of the file, each post giving every field of the row one letter, so a
// kill lands inside a row write; the check reads the table through our engine
// (which puts back what a killed writer left half written) and counts the rows
// whose fields disagree.
//
//   dbf_edit_loop prepare <folder> make the table
//   dbf_edit_loop loop <folder>    rewrite until killed
//   dbf_edit_loop check <folder>   exit 0 when no row is torn, 1 when one is
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFields = 12;
constexpr int kWidth = 250;
constexpr int kRows = 64;
constexpr int kPage = 4096;

QList<FieldDef> layout()
{
    QList<FieldDef> fields;
    for (int i = 0; i < kFields; ++i)
        fields << FieldDef{QStringLiteral("F%1").arg(i), FieldType::Character, kWidth, 0};
    return fields;
}

void setRow(DbfTable& t, QChar letter)
{
    const QString text(kWidth, letter);
    for (int i = 0; i < kFields; ++i)
        t.fieldByName(QStringLiteral("F%1").arg(i)).setAsString(text);
}

// the rows whose bytes in the file cross a page boundary
std::vector<int> crossingRows(int headerLength)
{
    const int length = 1 + kFields * kWidth;
    std::vector<int> rows;
    for (int r = 0; r < kRows; ++r) {
        const qint64 at = headerLength + qint64(r) * length;
        if (at / kPage != (at + length - 1) / kPage)
            rows.push_back(r + 1);
    }
    return rows;
}

int check(const QString& path)
{
    DbfTable t;
    t.setTableName(path);
    t.open();
    int rows = 0, torn = 0;
    for (t.first(); !t.eof(); t.next(), ++rows) {
        const QString first = t.fieldByName(QStringLiteral("F0")).asString();
        bool same = first.size() == kWidth && first == QString(kWidth, first.at(0));
        for (int i = 1; i < kFields && same; ++i)
            same = t.fieldByName(QStringLiteral("F%1").arg(i)).asString() == first;
        if (!same)
            ++torn;
    }
    std::printf("%d rows, %d torn\n", rows, torn);
    return torn == 0 && rows == kRows ? 0 : 1;
}

void prepare(const QString& path)
{
    DbfTable::createTable(path, layout());
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (int r = 0; r < kRows; ++r) {
        t.append();
        setRow(t, QLatin1Char('A'));
        t.post();
    }
}

void loop(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbfError(QStringLiteral("nem olvasható"), path);
    const QByteArray head = f.read(12);
    const int headerLength = static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9]) << 8;
    const std::vector<int> rows = crossingRows(headerLength);
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (unsigned round = 0;; ++round) {
        t.setRecNo(rows[round % rows.size()]);
        t.edit();
        setRow(t, QLatin1Char(char('A' + round % 26)));
        t.post();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: dbf_edit_loop prepare|loop|check <folder>\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/edit.dbf");
    try {
        if (mode == QLatin1String("check"))
            return check(path);
        if (mode == QLatin1String("prepare")) {
            prepare(path);
            return 0;
        }
        loop(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dbf_edit_loop: %s\n", e.what());
        return 2;
    }
    return 0;
}
