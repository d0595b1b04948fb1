// Start-up's settling of the data folder, timed on a data folder shaped like a real
// installation's: the shipped Data, further dossier folders under Save (each with its
// tree and link tables and many working papers, some in a subfolder) and the ledger
// analysis's tables under XML, until Data holds N entries in all.
//
//   bench_settle [N ...] [--runs R]
//
// For each N (default 12000 and 50000) prints the best of R runs (default 7) of
// SettleDataFolders(): the processor time of the program (user and system) and the time
// on the clock, and the peak memory of the process (ru_maxrss). The folder is settled
// once before the timed runs, so every run finds the same nothing-to-do start that a
// normal day's start finds.
#include "continuity/DataRestore.h"
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& e : source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + e.fileName();
        if (e.isDir() ? !copyTree(e.filePath(), target) : !QFile::copy(e.filePath(), target))
            return false;
    }
    return true;
}

int entriesUnder(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

bool writeSmall(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Working papers of a dossier, as the method templates name them.
const char* const kPapers[] = {"A1.vts",  "A2.vts",  "A3.vts",     "B1.vts",    "B2.vts",     "C.vts",
                               "D1.vts",  "D2.vts",  "E.vts",      "F.vts",     "G1.vts",     "G2.vts",
                               "H.vts",   "I.vts",   "III.A1.vts", "III.A2.vts", "III.B.vts",  "IV.A.vts",
                               "IV.B.vts", "V.vts",  "osszes.vts", "megbizas.doc", "level.doc", "jelentes.doc",
                               "kerdoiv.xls", "mintavetel.xls", "kockazat.xls", "jegyzet.txt", "terv.doc",
                               "merleg.xls", "eredmeny.xls", "leltar.xls", "konyv.pdf", "szerzodes.pdf",
                               "nyilatkozat.pdf", "jegyzokonyv.doc"};
const char* const kScanned[] = {"szamla1.pdf", "szamla2.pdf", "bank.pdf", "kivonat.pdf", "foto1.jpg", "foto2.jpg"};
const char* const kLedgerTables[] = {"fokarton", "fokonyv", "szamla", "partner", "tetel", "naplo", "afa",
                                     "koltseg", "eszkoz", "keszlet", "penzugy", "berek", "lista", "egyenleg"};

// Fills `data` (a copy of the shipped Data) up to about `wanted` entries. False when a
// file cannot be written.
bool buildData(const QString& data, int wanted)
{
    const QString xml = data + QStringLiteral("/XML");
    if (!QDir().mkpath(xml))
        return false;
    for (const char* t : kLedgerTables)
        for (const char* ext : {".dbf", ".mdx"})
            if (!writeSmall(xml + QLatin1Char('/') + QLatin1String(t) + QLatin1String(ext), "tábla"))
                return false;
    int have = entriesUnder(data);
    const int perDossier = 1 + 3 + int(std::size(kPapers)) + 1 + int(std::size(kScanned));
    for (int id = 1; have + perDossier <= wanted || id == 1; ++id) {
        const QString dossier = data + QStringLiteral("/Save/%1_2025.01.01_2025.12.31_%2")
                                           .arg(id, 4, 10, QLatin1Char('0'))
                                           .arg(id % 7 + 1, 2, 10, QLatin1Char('0'));
        if (!QDir().mkpath(dossier + QStringLiteral("/Beszkennelt")))
            return false;
        for (const char* t : {"tree.dbf", "kapcsol.dbf", "kapcsol.dbt"})
            if (!writeSmall(dossier + QLatin1Char('/') + QLatin1String(t), "tábla"))
                return false;
        for (const char* p : kPapers)
            if (!writeSmall(dossier + QLatin1Char('/') + QLatin1String(p), "munkalap"))
                return false;
        for (const char* s : kScanned)
            if (!writeSmall(dossier + QStringLiteral("/Beszkennelt/") + QLatin1String(s), "kép"))
                return false;
        have += perDossier;
    }
    // the rest as loose files of the user's in Save, so that Data holds N entries
    for (int i = 0; have < wanted; ++i, ++have)
        if (!writeSmall(data + QStringLiteral("/Save/megjegyzes_%1.txt").arg(i), "x"))
            return false;
    return true;
}

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long peakKb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    int runs = 7;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i].toInt() > 0)
            sizes << args[i].toInt();
        else {
            std::fprintf(stderr, "usage: bench_settle [N ...] [--runs R]\n");
            return 2;
        }
    }
    if (sizes.isEmpty())
        sizes = {12000, 50000};

    for (const int wanted : sizes) {
        QTemporaryDir program;
        const QString data = program.path() + QStringLiteral("/Data");
        if (!program.isValid() || !copyTree(QStringLiteral(KESTRO_DATA_DIR), data) || !buildData(data, wanted)) {
            std::fprintf(stderr, "cannot build a data folder of %d entries in %s\n", wanted,
                         qPrintable(program.path()));
            return 1;
        }
        AppPaths::setProgramFolder(program.path());
        const int entries = entriesUnder(data);
        const long peakBefore = peakKb();
        const QStringList first = SettleDataFolders();
        if (!first.isEmpty())
            std::printf("  the first settling said: %s\n", qPrintable(first.join(QStringLiteral(" | "))));
        double bestCpu = 1e9, bestWall = 1e9;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer wall;
            const double cpu0 = cpuSeconds();
            wall.start();
            const QStringList said = SettleDataFolders();
            const double w = double(wall.nsecsElapsed()) / 1e6;
            const double c = (cpuSeconds() - cpu0) * 1e3;
            if (!said.isEmpty())
                std::printf("  run %d said: %s\n", r + 1, qPrintable(said.join(QStringLiteral(" | "))));
            bestCpu = std::min(bestCpu, c);
            bestWall = std::min(bestWall, w);
        }
        std::printf("%6d entries under Data: settling best of %d: cpu %.1f ms, wall %.1f ms; "
                    "peak memory %.1f MB (%.1f MB before settling)\n",
                    entries, runs, bestCpu, bestWall, double(peakKb()) / 1024.0, double(peakBefore) / 1024.0);
        std::fflush(stdout);
        AppPaths::setProgramFolder(QString());
    }
    return 0;
}
