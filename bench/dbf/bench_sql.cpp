// Local SQL on a ledger-sized "fokarton.dbf" (the 30-field, 541-byte rows of
// the joined ledger items): the three statements the ledger window builds, the
// time each takes to open its result (the figure the aims are about), the rows
// it gives, the time to read two fields of every result row afterwards, and
// the peak resident memory of the process in each phase.
//
//   bench_sql [--rows N] [--folder DIR] [--keep]
//     --rows    rows of the generated table (default 300000)
//     --folder  where the table is written (default a temporary folder)
//     --keep    leave the table file there afterwards
#include "../BenchClock.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/LocalSql.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

QList<FieldDef> fokartonLayout()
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

// ------------------------------------------------------------ memory of the process

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the kernel's high-water mark falls back to the current size.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// ------------------------------------------------------------ the generated ledger

// Items of a year: vouchers of one to four items in six journals, accounts of
// a Hungarian chart (class 1-9) with the busy ones used most, 12 periods.
void generate(const QString& path, const QList<FieldDef>& layout, int rows)
{
    DbfTable::createTable(path, layout);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw DbfError(QStringLiteral("cannot write the table"), path);
    QByteArray header = f.read(32);
    const int headerLength = quint8(header[8]) | quint8(header[9]) << 8;
    const int recordLength = quint8(header[10]) | quint8(header[11]) << 8;
    std::vector<int> offsets;
    int at = 1;
    for (const FieldDef& d : layout) {
        offsets.push_back(at);
        at += d.length;
    }
    if (at != recordLength)
        throw DbfError(QStringLiteral("unexpected record length %1").arg(recordLength), path);
    f.resize(headerLength);
    f.seek(headerLength);

    static const char* journals[][2] = {{"V", "Vevők"}, {"SZ", "Szállítók"}, {"B", "Bank"},
                                        {"P", "Pénztár"}, {"K", "Vegyes"}, {"NY", "Nyitás"}};
    std::vector<QByteArray> accounts;
    for (const char* a : {"311", "454", "381", "384", "466", "467", "161", "211", "239", "413", "441", "479",
                          "511", "512", "513", "521", "529", "539", "811", "812", "861", "869", "911", "912",
                          "913", "971", "976", "121", "131", "141", "171", "191", "312", "319", "3111", "3112",
                          "4541", "4542", "4661", "4671", "5111", "5121", "5211", "8611", "9111", "9112"})
        accounts.emplace_back(a);
    std::mt19937 rnd(26);
    // busy accounts first: a skewed pick
    auto account = [&]() -> const QByteArray& {
        const double u = std::uniform_real_distribution<double>(0, 1)(rnd);
        return accounts[size_t(double(accounts.size()) * u * u)];
    };
    auto cp = [](const char* utf8) { return Cp1250::encode(QString::fromUtf8(utf8)); };
    const QByteArray itemText = cp("Tétel szövege "), accountName = cp("Főkönyvi számla "),
                     periodName = cp(". hó"), recorder = cp("Rögzítő ");
    std::vector<QByteArray> journalNames;
    for (const auto& j : journals)
        journalNames.push_back(cp(j[1]));
    auto put = [&](char* rec, int field, const QByteArray& text) {
        const int len = layout[field].length;
        std::memcpy(rec + offsets[field], text.constData(), size_t(std::min<qsizetype>(len, text.size())));
    };
    const int chunkRows = 4096;
    QByteArray chunk;
    chunk.reserve(qsizetype(chunkRows) * recordLength);
    int voucher = 0, itemsLeft = 0, journal = 0, day = 1;
    QByteArray voucherNo, date, period;
    for (int r = 0; r < rows; ++r) {
        if (itemsLeft == 0) {
            ++voucher;
            itemsLeft = 1 + int(rnd() % 4);
            journal = int(rnd() % 6);
            day = 1 + int((qint64(r) * 365) / std::max(rows, 1)); // the year in order, as booked
            const QDate d = QDate(2026, 1, 1).addDays(day - 1);
            date = d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
            period = QByteArray::number(d.month()).rightJustified(2, '0');
            voucherNo = QByteArray(journals[journal][0]) + "-2026/" + QByteArray::number(voucher).rightJustified(6, '0');
        }
        --itemsLeft;
        QByteArray rec(recordLength, ' ');
        char* p = rec.data();
        const QByteArray t = account(), k = account();
        const int partner = int(rnd() % 5000);
        put(p, 0, QByteArray::number(voucher));
        put(p, 1, journals[journal][0]);
        put(p, 2, journalNames[size_t(journal)]);
        put(p, 3, voucherNo);
        put(p, 4, date);
        put(p, 5, period);
        put(p, 6, "2026. " + period + periodName);
        put(p, 7, QByteArray::number(4 - itemsLeft));
        put(p, 8, itemText + QByteArray::number(r % 997));
        put(p, 9, t);
        put(p, 10, t);
        put(p, 11, accountName + t);
        put(p, 12, k);
        put(p, 13, k);
        put(p, 14, accountName + k);
        put(p, 15, QByteArray::number(double(rnd() % 100000000) / 100.0, 'f', 2).rightJustified(12, ' '));
        put(p, 17, "HUF");
        put(p, 19, "27%");
        put(p, 20, "P" + QByteArray::number(partner));
        put(p, 21, "Partner neve " + QByteArray::number(partner));
        put(p, 23, date);
        put(p, 24, date);
        put(p, 27, QByteArray::number(1 + r % 7));
        put(p, 28, recorder + QByteArray::number(1 + r % 7));
        put(p, 29, date + " 10:22");
        chunk.append(rec);
        if (chunk.size() >= qsizetype(chunkRows) * recordLength || r + 1 == rows) {
            if (f.write(chunk) != chunk.size())
                throw DbfError(QStringLiteral("cannot write the table"), path);
            chunk.clear();
        }
    }
    f.write("\x1a", 1);
    const quint32 n = quint32(rows);
    const char count[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char((n >> 24) & 0xff)};
    f.seek(4);
    f.write(count, 4);
    f.close();
}

QString padded(const char* code)
{
    return QString::fromLatin1(code).leftJustified(10, QLatin1Char(' '));
}

struct Phase
{
    double ms = 0;
    int rows = 0;
    long peakKb = 0;
    double walkMs = -1; // reading the result's rows afterwards, as the windows copy them
};

// Runs one statement as the ledger window does: set the text, open, go to the
// first row; then reads the amount and voucher date of every result row.
Phase runStatement(const QString& sql)
{
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    LocalSql q;
    q.setSql(sql);
    q.open();
    q.first();
    Phase p;
    p.rows = q.recordCount();
    p.ms = ms(timer);
    DbfField& amount = q.fieldByName(QStringLiteral("OSSZEG"));
    DbfField& date = q.fieldByName(QStringLiteral("GE_DATUM"));
    double sum = 0;
    qint64 chars = 0;
    for (q.first(); !q.eof(); q.next()) {
        sum += amount.asFloat();
        chars += date.asString().size();
    }
    p.walkMs = chars > 0 || p.rows == 0 ? ms(timer) : -1;
    p.peakKb = statusKb("VmHWM");
    return p;
}

// The aims are set for 1,500,000 rows; a larger table is measured without them.
bool g_judge = true;

void print(const char* what, const Phase& p, double aimSeconds)
{
    std::printf("%-44s %8.3f s %8d rows", what, p.ms / 1000.0, p.rows);
    if (p.walkMs >= 0)
        std::printf("   rows read %7.3f s", p.walkMs / 1000.0);
    else
        std::printf("   %19s", "");
    std::printf("   peak RSS %6.1f MB", p.peakKb / 1024.0);
    if (aimSeconds > 0 && g_judge)
        std::printf("   aim <= %.1f s%s", aimSeconds, p.ms / 1000.0 <= aimSeconds ? "" : "  (missed)");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rows = 300000;
    QString folder;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--folder") && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
        else {
            std::fprintf(stderr, "usage: bench_sql [--rows N] [--folder DIR] [--keep]\n");
            return 2;
        }
    }
    g_judge = rows <= 1500000;
    QTemporaryDir tmp;
    if (folder.isEmpty())
        folder = tmp.path();
    const QString path = folder + QStringLiteral("/fokarton.dbf");

    try {
        QElapsedTimer timer;
        timer.start();
        generate(path, fokartonLayout(), rows);
        const double generateMs = ms(timer);
        std::printf("bench_sql: %d rows, fokarton.dbf %.1f MB (generated in %.1f s)\n", rows,
                    double(QFileInfo(path).size()) / 1e6, generateMs / 1000.0);
        std::printf("process before the table is opened: RSS %.1f MB\n", statusKb("VmRSS") / 1024.0);

        QString quotedPath = path;
        quotedPath.replace(QLatin1Char('\''), QStringLiteral("''"));
        const QString from = QStringLiteral("SELECT * FROM '%1'").arg(quotedPath);
        // the account card: one account on both sides, in date and voucher order; 311
        // (customers) is the busiest account of the generated ledger, 5121 an ordinary one
        auto card = [&](const char* account) {
            return from + QStringLiteral(" WHERE ((TSZAMLA = '%1') or (KSZAMLA = '%1') ) ORDER BY GE_DATUM, BIZONYSZAM")
                              .arg(padded(account));
        };
        // the trial balance: every period ticked, every account class chosen
        QString periods, classes;
        for (int m = 1; m <= 12; ++m)
            periods += QStringLiteral("IDOSZ_AZ = '%1' or ").arg(padded(QByteArray::number(m).rightJustified(2, '0').constData()));
        for (int c = 1; c <= 9; ++c)
            classes += QStringLiteral("(SUBSTRING(TSZAMLA FROM 1 FOR 1) = '%1') or (SUBSTRING(KSZAMLA FROM 1 FOR 1) = '%1') or ").arg(c);
        periods.chop(3);
        classes.chop(3);
        const QString balance = from + QStringLiteral(" WHERE (%1) AND (%2)").arg(periods, classes);

        // the window keeps the items table open in its grid while it queries
        resetPeak();
        timer.restart();
        Phase opened;
        {
            auto* window = new DbfTable;
            window->setTableName(path);
            window->open();
            opened.ms = ms(timer);
            opened.rows = window->recordCount();
            opened.peakKb = statusKb("VmHWM");
            print("table opened (as the ledger window has it)", opened, 0);

            print("account card 311 (busiest, both sides)", runStatement(card("311")), 0.3);
            print("account card 5121 (both sides)", runStatement(card("5121")), 0.3);
            print("trial balance (12 periods, 9 classes)", runStatement(balance), 1.5);
            print("unfiltered SELECT *", runStatement(from), 1.0);
            delete window;
        }
        print("account card 311, table not open elsewhere", runStatement(card("311")), 0);
        std::printf("aims at 1,500,000 rows%s; peak RSS aim: <= 150 MB in every phase\n",
                    g_judge ? "" : " (not shown: this table is larger)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sql: %s\n", e.what());
        return 1;
    }
    if (keep)
        tmp.setAutoRemove(false);
    else
        QFile::remove(path);
    return 0;
}
