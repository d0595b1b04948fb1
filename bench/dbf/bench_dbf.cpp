// Table engine throughput on a ledger-sized table: appends, full-field scans
// in tag order and record order, keyed searches; the same work done by
// Debian's python3-dbf on the same file, for comparison.
//
//   bench_dbf [rows] [folder]     (default 200000 rows, a temporary folder)
#include "platform/dbf/DbfTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

QList<FieldDef> ledgerLayout()
{
    auto c = [](const char* n, int len) { return FieldDef{QString::fromLatin1(n), FieldType::Character, len, 0}; };
    auto n = [](const char* n) { return FieldDef{QString::fromLatin1(n), FieldType::Numeric, 12, 2}; };
    return {c("BIZONY_AZ", 10), c("NAPLO_AZ", 10), c("NAPLO", 20),      c("BIZONYSZAM", 15), c("GE_DATUM", 10),
            c("IDOSZ_AZ", 10),  c("IDOSZAK", 20),  c("TETEL_AZ", 10),   c("SZOVEG", 50),     c("T_SZAMLA", 10),
            c("TSZAMLA", 10),   c("T_MEGNEV", 50), c("K_SZAMLA", 10),   c("KSZAMLA", 10),    c("K_MEGNEV", 50),
            n("OSSZEG"),        n("OSSZEG_DEV"),   c("DEVIZANE", 7),    n("AFA_ALAP"),       c("AFA_KULCS", 20),
            c("PARTN_KOD", 10), c("PARTN_MNEV", 50), c("PENZ_U_AZ", 20), c("TELJ_DATUM", 10), c("FIZHAT_IDO", 10),
            c("SZT_TETEL", 1),  c("SZT_TETELA", 10), c("ROGZ_KOD", 5),  c("ROGZITO", 50),    c("ROGZITVE", 16)};
}

QString voucher(int i)
{
    return QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'));
}

const char* kPython = R"PY(
import sys, json, time, random
try:
    import dbf
except ImportError:
    print(json.dumps({'missing': True})); sys.exit(0)
ours, scratch, appends, searches = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
out = {}
src = dbf.Table(ours); src.open(mode=dbf.READ_ONLY)
spec = '; '.join(src.structure())
t0 = time.perf_counter(); n = 0
for rec in src:
    vals = tuple(rec); n += 1
out['scan_rows'] = n; out['scan_s'] = time.perf_counter() - t0
t0 = time.perf_counter()
idx = src.create_index(lambda rec: rec.bizonyszam.strip())
out['index_s'] = time.perf_counter() - t0
keys = ['B%07d' % random.randrange(n) for _ in range(searches)]
t0 = time.perf_counter(); found = 0
for k in keys:
    if idx.search(match=(k,)):
        found += 1
out['search_n'] = searches; out['search_found'] = found; out['search_s'] = time.perf_counter() - t0
sample = [tuple(r) for r in src[:appends]]
src.close()
dst = dbf.Table(scratch, spec, codepage='cp1250'); dst.open(mode=dbf.READ_WRITE)
t0 = time.perf_counter()
for r in sample:
    dst.append(r)
dst.close()
out['append_rows'] = len(sample); out['append_s'] = time.perf_counter() - t0
print(json.dumps(out))
)PY";

void row(const char* what, double count, double seconds, const char* unit, double pyCount = -1, double pySeconds = -1)
{
    const double rate = count / std::max(seconds, 1e-9);
    if (pyCount > 0 && pySeconds > 0) {
        const double pyRate = pyCount / std::max(pySeconds, 1e-9);
        std::printf("%-34s %12.0f %s/s   python3-dbf %10.0f %s/s   x%.1f\n", what, rate, unit, pyRate, unit, rate / pyRate);
    } else {
        std::printf("%-34s %12.0f %s/s\n", what, rate, unit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    const QString path = folder + QStringLiteral("/fokarton.dbf");
    const QList<FieldDef> layout = ledgerLayout();

    try {
        DbfTable::createTable(path, layout,
                              {IndexDef{QStringLiteral("i_bizonyszam"), {QStringLiteral("BIZONYSZAM")}, IndexDef::NoOption}});
        std::mt19937 rnd(26);
        std::vector<int> order(rows);
        for (int i = 0; i < rows; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rnd);

        // the values are made before the clock starts, as python's are
        QStringList texts;
        for (int i = 0; i < 977; ++i)
            texts << QStringLiteral("érték %1 ő").arg(i);
        QStringList vouchers;
        for (int i = 0; i < rows; ++i)
            vouchers << voucher(order[i]);

        // appends, each posted to the file at once
        DbfTable t;
        t.setTableName(path);
        t.open();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rows; ++i) {
            t.append();
            for (int f = 0; f < layout.size(); ++f) {
                DbfField& fld = t.field(f);
                if (layout[f].type == FieldType::Numeric)
                    fld.setAsFloat(double((order[i] * 37) % 1000000) / 100.0);
                else if (f == 3)
                    fld.setAsString(vouchers[i]);
                else
                    fld.setAsString(texts[(i + f) % 977]);
            }
            t.post();
        }
        const double appendSeconds = timer.nsecsElapsed() / 1e9;
        t.close();
        const double fileBytes = double(QFileInfo(path).size());

        // full-field scans
        auto scan = [&](const QString& tag, double* seconds) {
            DbfTable s;
            s.setTableName(path);
            if (!tag.isEmpty()) {
                s.setIndexFile(folder + QStringLiteral("/fokarton.mdx"));
                s.setIndexName(tag);
            }
            timer.restart();
            s.open();
            qint64 chars = 0;
            int n = 0;
            const int fc = s.fieldCount();
            for (s.first(); !s.eof(); s.next()) {
                for (int f = 0; f < fc; ++f)
                    chars += s.field(f).asString().size();
                ++n;
            }
            *seconds = timer.nsecsElapsed() / 1e9;
            return chars > 0 ? n : 0;
        };
        double tagSeconds = 0, naturalSeconds = 0;
        const int tagRows = scan(QStringLiteral("i_bizonyszam"), &tagSeconds);
        const int naturalRows = scan(QString(), &naturalSeconds);

        // keyed searches
        DbfTable k;
        k.setTableName(path);
        k.setIndexFile(folder + QStringLiteral("/fokarton.mdx"));
        k.setIndexName(QStringLiteral("i_bizonyszam"));
        k.open();
        const int searches = 100000;
        int found = 0;
        timer.restart();
        for (int i = 0; i < searches; ++i)
            found += k.findKey({voucher(int(rnd() % unsigned(rows)))}) ? 1 : 0;
        const double searchSeconds = timer.nsecsElapsed() / 1e9;
        k.close();

        // the same work in python3-dbf
        QProcess py;
        const int pyAppends = std::min(rows, 20000);
        const int pySearches = 2000;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kPython), path, folder + QStringLiteral("/python.dbf"),
                  QString::number(pyAppends), QString::number(pySearches)});
        QJsonObject pyOut;
        if (py.waitForStarted(10000) && py.waitForFinished(30 * 60 * 1000))
            pyOut = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        const bool havePy = !pyOut.isEmpty() && !pyOut.contains(QStringLiteral("missing"));

        std::printf("bench_dbf: %d rows x %d fields, table file %.1f MB\n", rows, int(layout.size()), fileBytes / 1e6);
        if (!havePy)
            std::printf("(python3-dbf not available: comparison column skipped)\n");
        row("append + post", rows, appendSeconds, "rows",
            havePy ? pyOut["append_rows"].toDouble() : -1, havePy ? pyOut["append_s"].toDouble() : -1);
        row("full-field scan, tag order", tagRows, tagSeconds, "rows");
        row("full-field scan, record order", naturalRows, naturalSeconds, "rows",
            havePy ? pyOut["scan_rows"].toDouble() : -1, havePy ? pyOut["scan_s"].toDouble() : -1);
        row("table file scanned, record order", fileBytes / 1e6, naturalSeconds, "MB");
        row("table file scanned, tag order", fileBytes / 1e6, tagSeconds, "MB");
        row("findKey on the tag", searches, searchSeconds, "keys",
            havePy ? pyOut["search_n"].toDouble() : -1, havePy ? pyOut["search_s"].toDouble() : -1);
        if (havePy)
            std::printf("python3-dbf: appends measured on %d rows, searches on %d keys after building its index in %.2f s\n",
                        pyAppends, pySearches, pyOut["index_s"].toDouble());
        std::printf("keys found: %d of %d\n", found, searches);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dbf: %s\n", e.what());
        return 1;
    }
    return 0;
}
