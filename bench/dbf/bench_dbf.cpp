// Table engine throughput at ledger scale, with the peers in the same run:
// per-row append, bulk append (batch), full-field scan in record and tag
// order, open and tag build, keyed search; python3-dbf (Debian) and shapelib
// (libshp) do the same work on the same rows and file shape. Each phase also
// prints the peak resident memory of the process that ran it.
//
//   bench_dbf [--rows N] [--layout fokarton|ledger|both] [--folder DIR] [--keep]
//     --rows    rows of the generated tables (default 300000; 5000000 gives a
//               fokarton.dbf above 2 GiB)
//     --layout  the 30-field "fokarton.dbf" layout (541-byte rows, text and
//               amounts), a 30-field ledger layout with dates, logicals and
//               numbers, or both (default)
//     --folder  where the tables go (default a temporary folder)
//     --keep    leave the tables there
//     --python-searches N
//               keyed searches python3-dbf makes (default 2000); 0 leaves out
//               its index, which takes python3-dbf many minutes on millions of rows
//
// Phases that other parts add live in phase_*.cpp (see BenchPhase.h).
#include "BenchPhase.h"
#include "FokartonLayout.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <random>

#ifdef KESTRO_HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace {

// The list is a local static, so it is built on first use. Phases register from static
// initialisers in other source files, whose order is not fixed, and a plain global might not exist
// yet when the first one arrives.
std::vector<std::pair<QString, BenchPhase>>& phases()
{
    static std::vector<std::pair<QString, BenchPhase>> list;
    return list;
}

// Thirty fields again, but with real date and logical columns and numbers of several widths, so
// setRow() goes through each of its branches. BIZONYSZAM must be among them for the voucher
// column, the tag and python's index.
QList<FieldDef> ledgerLayout()
{
    auto c = [](const char* n, int len) { return FieldDef{QString::fromLatin1(n), FieldType::Character, len, 0}; };
    auto n = [](const char* n, int len, int dec) { return FieldDef{QString::fromLatin1(n), FieldType::Numeric, len, dec}; };
    auto d = [](const char* n) { return FieldDef{QString::fromLatin1(n), FieldType::Date, 8, 0}; };
    auto l = [](const char* n) { return FieldDef{QString::fromLatin1(n), FieldType::Logical, 1, 0}; };
    return {c("BIZ_AZ", 10),    c("NAPLO", 20),     c("BIZONYSZAM", 15), d("GE_DATUM"),       d("TELJ_DATUM"),
            d("FIZHAT"),        n("IDOSZ", 2, 0),   n("TETEL_AZ", 10, 0), c("SZOVEG", 50),    c("TSZAMLA", 10),
            c("T_MEGNEV", 50),  c("KSZAMLA", 10),   c("K_MEGNEV", 50),   n("OSSZEG", 14, 2),  n("OSSZEG_DEV", 14, 2),
            c("DEVIZANE", 3),   n("AFA_ALAP", 14, 2), n("AFA_KULCS", 5, 2), c("PARTN_KOD", 10), c("PARTN_MNEV", 50),
            c("PENZ_U_AZ", 20), l("SZT"),           n("SZT_TETELA", 10, 0), c("ROGZ_KOD", 5),  c("ROGZITO", 30),
            c("ROGZITVE", 16),  c("MEGJ", 40),      c("KTGHELY", 10),    c("PROJEKT", 10),    n("SORSZ", 10, 0)};
}

// Pads to seven digits: 42 becomes B0000042. Equal length makes text order the same as number
// order up to 9999999. The python script and shapelibAppend() format the same key themselves, so a
// change here has to be made there too.
QString voucher(int i)
{
    return QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'));
}

// The values of every row, made before any clock starts (as python's are).
struct RowSource
{
    QList<FieldDef> layout;
    int voucherField = -1;
    // A permutation of 0 to rows - 1, so each voucher number occurs exactly once and any number
    // below rows is a key that can be found.
    std::vector<int> order; // shuffled voucher numbers
    QStringList texts;
    QList<QByteArray> textBytes; // cp1250, for shapelib

    // Gives 0.00 to 9999.99. Number 30000 makes 1110000, the remainder is 110000, and the amount
    // 1100.00.
    double amount(int i) const { return double((order[i] * 37) % 1000000) / 100.0; }
    // The remainder keeps every date inside 2025, which has 365 days. Number 364 in column 3 gives
    // 367, remainder 2, so 2025-01-03.
    QDate day(int i, int f) const { return QDate(2025, 1, 1).addDays((order[i] + f) % 365); }
};

// Prepares all that the writers share, so that shuffling and text encoding stay outside their
// timings. It must run before resetPeak() of the first phase.
RowSource makeSource(const QList<FieldDef>& layout, int rows)
{
    RowSource s;
    s.layout = layout;
    for (int f = 0; f < layout.size(); ++f)
        if (layout[f].name == QLatin1String("BIZONYSZAM"))
            s.voucherField = f;
    // The fixed seed gives the same shuffle on each run with the same standard library, so figures
    // of two runs rest on the same rows.
    std::mt19937 rnd(26);
    s.order.resize(rows);
    for (int i = 0; i < rows; ++i)
        s.order[i] = i;
    std::shuffle(s.order.begin(), s.order.end(), rnd);
    // texts and textBytes are filled in step and read with the same index. Writers pick entry (row
    // + column) % 977, so neighbouring columns get different texts. The letter ő exists in cp1250
    // but not in Latin-1, so the text encoding is really exercised.
    for (int i = 0; i < 977; ++i) {
        s.texts << QStringLiteral("érték %1 ő").arg(i);
        s.textBytes << Cp1250::encode(s.texts.last());
    }
    return s; // voucher numbers are made as the rows are written, for every writer alike
}

// Fills the current record of an appended row; the caller does append() before and post() after.
// The values depend only on the row and column, and shapelibAppend() repeats the same rules, so
// both must be changed together.
void setRow(DbfTable& t, const RowSource& s, int i)
{
    for (int f = 0; f < s.layout.size(); ++f) {
        DbfField& fld = t.field(f);
        switch (s.layout[f].type) {
        case FieldType::Numeric:
            // Wide columns with decimals get the amount, the others a whole number from 1 to 27,
            // which fits even IDOSZ with its two digits and AFA_KULCS as 27.00. Number 100 in
            // column 6 gives 106 % 27 + 1 = 26.
            fld.setAsFloat(s.layout[f].decimals > 0 && s.layout[f].length >= 12 ? s.amount(i) : double((s.order[i] + f) % 27 + 1));
            break;
        case FieldType::Date: fld.setAsDate(s.day(i, f)); break;
        case FieldType::Logical: fld.setAsBoolean((i + f) % 5 == 0); break;
        default:
            if (f == s.voucherField)
                fld.setAsString(voucher(s.order[i]));
            else
                fld.setAsString(s.texts[(i + f) % 977]);
        }
    }
}

// One clock for all phases: resetPeak() restarts it and lap() reads it without stopping it, so
// each phase needs its own resetPeak().
QElapsedTimer g_timer;

void resetPeak()
{
    // The memory peak is reset first, so the time this takes does not count towards the phase.
    benchResetPeakRss();
    g_timer.restart();
}

double lap()
{
    return g_timer.nsecsElapsed() / 1e9;
}

// Result lines of the layout being run, in the order reported. runLayout() remembers lines by
// their position here, so an added or moved report() changes what those positions mean.
QList<BenchLine> g_lines;

// Callers pass lap() as an argument, so the time is taken before the memory reading below starts.
void report(const QString& phase, double count, double seconds, const QString& aim = QString())
{
    BenchLine l;
    l.phase = phase;
    l.count = count;
    l.seconds = seconds;
    l.peakRssMb = benchPeakRssMb();
    l.aim = aim;
    g_lines << l;
}

// Attaches to the last line reported, so it has to be called before the next report(). With no
// line yet it does nothing.
void peer(const QString& name, double count, double seconds, double rssMb)
{
    if (g_lines.isEmpty())
        return;
    BenchLine& l = g_lines.last();
    l.peer = name;
    l.peerCount = count;
    l.peerSeconds = seconds;
    l.peerRssMb = rssMb;
}

// The table is closed by leaving this function, before the caller reads the clock, so opening,
// writing and closing all count. With batch set, commitBatch() is needed before the table goes out
// of scope.
int appendRows(const QString& path, const RowSource& s, int rows, bool batch)
{
    DbfTable t;
    t.setTableName(path);
    t.open();
    if (batch)
        t.beginBatch();
    for (int i = 0; i < rows; ++i) {
        t.append();
        setRow(t, s, i);
        t.post();
    }
    if (batch)
        t.commitBatch();
    return rows;
}

// Every field of every row read as the hot path reads it (raw bytes), or as a
// window reads it (text).
qint64 scan(DbfTable& t, bool asText, int* rows)
{
    qint64 bytes = 0;
    int n = 0;
    const int fc = t.fieldCount();
    // Starts from first() itself, so an open table can be scanned repeatedly. The order is the
    // table's own: record order without a tag, key order when one was set before open().
    for (t.first(); !t.eof(); t.next(), ++n) {
        for (int f = 0; f < fc; ++f)
            bytes += asText ? t.field(f).asString().size() : t.field(f).rawBytes().size();
    }
    *rows = n;
    return bytes;
}

// Prints one JSON object that runLayout() reads by key name. The sample rows are read before the
// append clock starts, while closing the new table counts as part of appending. Building the index
// is timed apart from the searches and covers the whole table, not just the scanned rows. The
// memory figure is the peak of the whole script, so it cannot be split by phase.
const char* kPython = R"PY(
import sys, json, time, random, resource
try:
    import dbf
except ImportError:
    print(json.dumps({'missing': True})); sys.exit(0)
ours, scratch, appends, scanrows, searches = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
out = {}
src = dbf.Table(ours); src.open(mode=dbf.READ_ONLY)
spec = '; '.join(src.structure())
t0 = time.perf_counter(); n = 0
for rec in src:
    vals = tuple(rec); n += 1
    if n >= scanrows: break
out['scan_rows'] = n; out['scan_s'] = time.perf_counter() - t0
sample = [tuple(r) for r in src[:appends]]
dst = dbf.Table(scratch, spec, codepage='cp1250'); dst.open(mode=dbf.READ_WRITE)
t0 = time.perf_counter()
for r in sample:
    dst.append(r)
dst.close()
out['append_rows'] = len(sample); out['append_s'] = time.perf_counter() - t0
if searches > 0:
    t0 = time.perf_counter()
    idx = src.create_index(lambda rec: rec.bizonyszam.strip())
    out['index_s'] = time.perf_counter() - t0
    total = len(src)
    keys = ['B%07d' % random.randrange(total) for _ in range(searches)]
    t0 = time.perf_counter(); found = 0
    for k in keys:
        if idx.search(match=(k,)):
            found += 1
    out['search_n'] = searches; out['search_found'] = found; out['search_s'] = time.perf_counter() - t0
src.close()
out['rss_mb'] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
print(json.dumps(out))
)PY";

#ifdef KESTRO_HAVE_SHAPELIB
// Returns the seconds taken, or -1 if the file cannot be created, and then leaves rssMb as it was.
// Callers test for a positive result before using either.
double shapelibAppend(const QString& path, const RowSource& s, int rows, double* rssMb)
{
    resetPeak();
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/200");
    if (!h)
        return -1;
    for (const FieldDef& f : s.layout) {
        const QByteArray name = f.name.toLatin1();
        const char type = f.type == FieldType::Numeric ? 'N' : f.type == FieldType::Date ? 'D'
                        : f.type == FieldType::Logical ? 'L' : 'C';
        // The native type letter makes real D and L columns, so the file has the same row shape as
        // the engine's own table.
        DBFAddNativeFieldType(h, name.constData(), type, f.length, f.decimals);
    }
    for (int i = 0; i < rows; ++i) {
        for (int f = 0; f < s.layout.size(); ++f) {
            const FieldDef& d = s.layout[f];
            switch (d.type) {
            case FieldType::Numeric:
                // Same rule as in setRow(), so both files hold the same numbers.
                DBFWriteDoubleAttribute(h, i, f, d.decimals > 0 && d.length >= 12 ? s.amount(i) : double((s.order[i] + f) % 27 + 1));
                break;
            case FieldType::Date: {
                const QDate day = s.day(i, f);
                // Eight digits, as dBase stores a date, and the closing zero.
                char buf[9];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", day.year(), day.month(), day.day());
                DBFWriteStringAttribute(h, i, f, buf);
                break;
            }
            case FieldType::Logical: DBFWriteLogicalAttribute(h, i, f, (i + f) % 5 == 0 ? 'T' : 'F'); break;
            default:
                if (f == s.voucherField) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "B%07d", s.order[i]);
                    DBFWriteStringAttribute(h, i, f, buf);
                } else {
                    // Uses the bytes encoded in makeSource(), so shapelib's time holds no text
                    // conversion.
                    DBFWriteStringAttribute(h, i, f, s.textBytes[(i + f) % 977].constData());
                }
            }
        }
    }
    // Closing writes out the last record and the header, so it comes before the clock is read, as
    // the commit does in appendRows().
    DBFClose(h);
    const double seconds = lap();
    *rssMb = benchPeakRssMb();
    return seconds;
}

// Reads the file the table engine wrote, not shapelib's own. Returns -1 when it cannot be opened,
// with rows and rssMb untouched.
double shapelibScan(const QString& path, int* rows, double* rssMb)
{
    resetPeak();
    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    if (!h)
        return -1;
    const int n = DBFGetRecordCount(h);
    const int fc = DBFGetFieldCount(h);
    // The sum decides the row count handed back: a scan that found no text at all reports 0 rows.
    qint64 bytes = 0;
    for (int r = 0; r < n; ++r)
        for (int f = 0; f < fc; ++f)
            bytes += qint64(std::strlen(DBFReadStringAttribute(h, r, f)));
    DBFClose(h);
    const double seconds = lap();
    *rssMb = benchPeakRssMb();
    *rows = bytes > 0 ? n : 0;
    return seconds;
}
#endif

int g_pythonSearches = 2000;

// Runs all phases for one layout and prints its table. g_lines must be empty on entry, because the
// positions kept below count from its start. The bulk table is written once and then read by the
// scans, the searches, python and the added phases, so it has to be complete before any of them.
void runLayout(const QString& name, const QList<FieldDef>& layout, int rows, const QString& folder)
{
    std::printf("\n== %s layout: %d fields, %d rows\n", qPrintable(name), int(layout.size()), rows);
    std::fflush(stdout);
    const QString path = folder + QStringLiteral("/%1.dbf").arg(name);
    const QString perRowPath = folder + QStringLiteral("/%1_rows.dbf").arg(name);
    const QString mdx = folder + QStringLiteral("/%1.mdx").arg(name);
    const QString tag = QStringLiteral("i_bizonyszam");
    const IndexDef tagDef{tag, {QStringLiteral("BIZONYSZAM")}, IndexDef::NoOption};
    const RowSource source = makeSource(layout, rows);

    // per-row append: each post reaches the file at once
    const int perRow = std::min(rows, 300000);
    // Per-row appending stops at 300000 rows even when the table is to have 5000000, and goes to a
    // file of its own. Results are printed as rows per second, so the smaller count does not
    // distort them.
    DbfTable::createTable(perRowPath, layout, {tagDef});
    resetPeak();
    appendRows(perRowPath, source, perRow, false);
    report(QStringLiteral("append + post, per row"), perRow, lap(), QStringLiteral(">= 40x python3-dbf"));
    const int perRowLine = int(g_lines.size()) - 1;

    // bulk append: one batch, header and flush at commit
    DbfTable::createTable(path, layout, {tagDef});
    resetPeak();
    appendRows(path, source, rows, true);
    report(QStringLiteral("bulk append (batch)"), rows, lap(), QStringLiteral(">= 100x python3-dbf, >= 1.0x shapelib"));
    const int bulkLine = int(g_lines.size()) - 1;
#ifdef KESTRO_HAVE_SHAPELIB
    {
        double rss = 0;
        const double s = shapelibAppend(folder + QStringLiteral("/%1_shp.dbf").arg(name), source, rows, &rss);
        if (s > 0)
            peer(QStringLiteral("shapelib"), rows, s, rss);
        QFile::remove(folder + QStringLiteral("/%1_shp.dbf").arg(name));
    }
#endif
    const double fileMb = QFileInfo(path).size() / 1e6;

    // open without a tag, then the full-field scans
    {
        // Reset before the table object exists, so the figure covers setting it up as well as
        // opening it.
        resetPeak();
        DbfTable t;
        t.setTableName(path);
        t.open();
        report(QStringLiteral("open without a tag"), 1, lap(), QStringLiteral("<= 0.2 s at 5,000,000 rows"));
        int n = 0;
        resetPeak();
        scan(t, false, &n);
        report(QStringLiteral("full-field scan, record order (bytes)"), n, lap(), QStringLiteral(">= 1.0x shapelib"));
#ifdef KESTRO_HAVE_SHAPELIB
        int shpRows = 0;
        double rss = 0;
        const double s = shapelibScan(path, &shpRows, &rss);
        if (s > 0)
            peer(QStringLiteral("shapelib"), shpRows, s, rss);
#endif
        resetPeak();
        // This second pass over the same open table takes the text path, which decodes each field,
        // so comparing it with the byte scan shows the cost of that.
        scan(t, true, &n);
        report(QStringLiteral("full-field scan, record order (text)"), n, lap());
    }
    // The line before last is the byte scan in record order, as the text scan was reported after
    // it. The lower limit on the time avoids a division by zero on very short runs.
    const double naturalRate = g_lines[g_lines.size() - 2].count / std::max(g_lines[g_lines.size() - 2].seconds, 1e-9);

    // tag: build the ordered view, scan in its order, keyed searches
    {
        resetPeak();
        DbfTable t;
        t.setTableName(path);
        t.setIndexFile(mdx);
        // The index file and the tag are named before open(), so the ordered view is built inside
        // the timed step and the later scan follows the tag.
        t.setIndexName(tag);
        t.open();
        report(QStringLiteral("open with the tag (ordered view built)"), 1, lap(), QStringLiteral("<= 4 s at 5,000,000 rows"));
        int n = 0;
        resetPeak();
        scan(t, false, &n);
        // The time is kept in a variable because both the line and its ratio need the same value:
        // 300000 rows in 0.6 s against 600000 per second in record order gives 0.83x.
        const double s = lap();
        report(QStringLiteral("full-field scan, tag order (bytes)"), n, s,
               QStringLiteral("%1x of record order (aim >= 0.7x)").arg((n / std::max(s, 1e-9)) / naturalRate, 0, 'f', 2));
        std::mt19937 rnd(5);
        const int searches = 100000;
        int found = 0;
        resetPeak();
        // Each key drawn is below rows and so exists in the table. The count is checked afterwards
        // because a search that misses would make the speed meaningless.
        for (int i = 0; i < searches; ++i)
            found += t.findKey({voucher(int(rnd() % unsigned(rows)))}) ? 1 : 0;
        report(QStringLiteral("findKey on the tag"), searches, lap());
        if (found != searches)
            std::printf("(only %d of %d keys found)\n", found, searches);
    }
    const int searchLine = int(g_lines.size()) - 1;
    // Eight lines stand at this point, numbered 0 to 7: the search is 7, and 7 - 4 = 3 is the byte
    // scan in record order. A report() added between the two breaks this.
    const int scanLine = searchLine - 4;

    // python3-dbf on the same file
    QProcess py;
    // Python gets at most 20000 appends and 100000 scanned rows, and is compared by rate. Its
    // index still covers every row, which is why the number of searches can be set to 0.
    const int pyAppends = std::min(rows, 20000);
    const int pyScan = std::min(rows, 100000);
    const int pySearches = g_pythonSearches;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QString::fromLatin1(kPython), path, folder + QStringLiteral("/python.dbf"),
              QString::number(pyAppends), QString::number(pyScan), QString::number(pySearches)});
    // Stays empty if python does not start within ten seconds, runs longer than an hour or prints
    // no valid JSON. All these cases end in the same message as a missing module.
    QJsonObject out;
    if (py.waitForStarted(10000) && py.waitForFinished(60 * 60 * 1000))
        out = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    QFile::remove(folder + QStringLiteral("/python.dbf"));
    if (!out.isEmpty() && !out.contains(QStringLiteral("missing"))) {
        const double rss = out[QStringLiteral("rss_mb")].toDouble();
        auto add = [&](int line, const char* count, const char* secs) {
            // A copy, so our own figures appear again beside the second peer. A line without a
            // peer is replaced; one that already has shapelib keeps it, and the copy goes right
            // after it.
            BenchLine extra = g_lines[line];
            extra.peer = QStringLiteral("python3-dbf");
            extra.peerCount = out[QLatin1String(count)].toDouble();
            extra.peerSeconds = out[QLatin1String(secs)].toDouble();
            extra.peerRssMb = rss;
            if (g_lines[line].peer.isEmpty())
                g_lines[line] = extra;
            else
                g_lines.insert(line + 1, extra);
        };
        if (pySearches > 0)
            add(searchLine, "search_n", "search_s");
        add(scanLine, "scan_rows", "scan_s");
        add(bulkLine, "append_rows", "append_s");
        // The script appends in one way only, so the same python figures stand beside both the
        // bulk and the per-row line.
        add(perRowLine, "append_rows", "append_s");
        if (pySearches > 0)
            std::printf("python3-dbf: appends on %d rows, scan of %d rows, %d searches after building its index in %.2f s\n",
                        pyAppends, pyScan, pySearches, out[QStringLiteral("index_s")].toDouble());
        else
            std::printf("python3-dbf: appends on %d rows, scan of %d rows (its index and searches left out)\n",
                        pyAppends, pyScan);
    } else {
        std::printf("(python3-dbf not available: its column is left out)\n");
    }

    // The added phases run when the blocks above have closed their tables, so they can open the
    // file themselves.
    BenchTable table;
    table.layout = name;
    table.path = path;
    table.indexFile = mdx;
    table.tag = tag;
    table.rows = rows;
    table.folder = folder;
    for (const auto& [phaseName, phase] : phases()) {
        // A phase that throws loses its own lines only; the other phases and the results so far
        // are still printed.
        try {
            g_lines += phase(table);
        } catch (const std::exception& e) {
            std::printf("(phase %s failed: %s)\n", qPrintable(phaseName), e.what());
        }
    }

    std::printf("table file %.1f MB\n", fileMb);
    std::printf("%-40s %12s %9s   %-12s %12s %9s %8s   %s\n", "phase", "ours/s", "peak MB", "peer", "peer/s",
                "peak MB", "ratio", "aim");
    for (const BenchLine& l : g_lines) {
        // A count of 1 marks a single step such as opening, printed in seconds because a rate
        // would say nothing.
        const bool single = l.count == 1;
        const double rate = l.count / std::max(l.seconds, 1e-9);
        char ours[32];
        if (single)
            std::snprintf(ours, sizeof ours, "%.3f s", l.seconds);
        else
            std::snprintf(ours, sizeof ours, "%.0f", rate);
        if (l.peer.isEmpty()) {
            std::printf("%-40s %12s %9.0f   %-12s %12s %9s %8s   %s\n", qPrintable(l.phase), ours, l.peakRssMb, "", "", "",
                        "", qPrintable(l.aim));
        } else {
            // The ratio is our rate divided by the peer's, so above 1 we are faster. 300000 rows
            // in 0.5 s against 20000 in 2 s is 600000 to 10000, printed as 60.00x.
            const double peerRate = l.peerCount / std::max(l.peerSeconds, 1e-9);
            std::printf("%-40s %12s %9.0f   %-12s %12.0f %9.0f %7.2fx   %s\n", qPrintable(l.phase), ours, l.peakRssMb,
                        qPrintable(l.peer), peerRate, l.peerRssMb, rate / peerRate, qPrintable(l.aim));
        }
    }
    std::fflush(stdout);
    // Emptied so that the next layout's positions start from 0 again.
    g_lines.clear();
    QFile::remove(perRowPath);
}

} // namespace

// The result lets a static bool be initialised with the call, which is how a phase registers
// before main() starts.
bool registerBenchPhase(const char* name, BenchPhase phase)
{
    phases().emplace_back(QString::fromUtf8(name), std::move(phase));
    return true;
}

// On Linux this sets the peak back to the memory now resident, not to zero. If the file cannot be
// opened the old peak stays, and later figures include earlier phases.
void benchResetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5"); // resets the peak resident size
}

double benchPeakRssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The line holds a number and kB: 20480 kB is cut down to 20480 and returned as 20 MB. Without
    // such a line the result is 0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rows = 300000;
    QString layout = QStringLiteral("both");
    QString folder;
    bool keep = false;
    const QStringList args = app.arguments();
    // Unknown options, and an option whose value is missing at the end, are passed over silently.
    // A value for --rows that is not a number counts as 0 and is raised to 1000.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = std::max(1000, args[++i].toInt());
        else if (args[i] == QLatin1String("--layout") && i + 1 < args.size())
            layout = args[++i];
        else if (args[i] == QLatin1String("--folder") && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == QLatin1String("--python-searches") && i + 1 < args.size())
            g_pythonSearches = std::max(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
        else if (i == 1 && args[i].toInt() > 0)
            rows = args[i].toInt(); // the old positional form
    }
    QTemporaryDir tmp;
    // Affects only the temporary folder. In a folder given with --folder the bulk table and its
    // index stay in place whether or not --keep is set.
    tmp.setAutoRemove(!keep);
    if (folder.isEmpty())
        folder = tmp.path();
    // Started once here because resetPeak() calls restart(), which Qt allows only on a running
    // timer.
    g_timer.start();
    try {
        // With both, the two layouts run one after the other, under different file names in the
        // same folder. An unknown layout name matches neither test, so nothing is run and the exit
        // code is 0.
        if (layout == QLatin1String("fokarton") || layout == QLatin1String("both"))
            runLayout(QStringLiteral("fokarton"), fokartonLayout(), rows, folder);
        if (layout == QLatin1String("ledger") || layout == QLatin1String("both"))
            runLayout(QStringLiteral("ledger"), ledgerLayout(), rows, folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dbf: %s\n", e.what());
        return 1;
    }
    return 0;
}
