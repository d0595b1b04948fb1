// The lead-sheet controller's reading of a hand-over file beside the analysis import of
// the same file, each into a fresh program folder, in one run. Prints both times, the
// gauges' phases of the controller's reading and the ratio.
//
//   bench_controller_reader FILE
#include "core/AppPaths.h"
#include "ledger/ControllerLedgerReader.h"
#include "ledger/LedgerImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The high-water mark of the whole process, from kilobytes on Linux to MB. It does not fall, so
// the figure at the end also covers the import.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Reads the file once so that neither reader pays for the disk.
void warm(const QString& file)
{
    // A file that cannot be opened is passed over here; the readers report their own outcome.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    // read gives 0 at the end and -1 on an error, and both end the loop.
    while (f.read(chunk.data(), chunk.size()) > 0) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fprintf(stderr, "usage: bench_controller_reader FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const double sizeMb = double(QFileInfo(file).size()) / 1048576.0;
    warm(file);

    // One folder for each reader, so neither finds tables left by the other.
    QTemporaryDir analysisFolder, controllerFolder;
    QDir().mkpath(analysisFolder.path() + QStringLiteral("/Data"));
    QDir().mkpath(controllerFolder.path() + QStringLiteral("/Data"));

    // The program folder is a process-wide setting, so it is switched before each of the two runs.
    AppPaths::setProgramFolder(analysisFolder.path());
    LedgerImportRequest importReq;
    importReq.file = file;
    importReq.clientText = QStringLiteral("01. Ügyfél ~01");
    importReq.subjectYear = 2026;
    QElapsedTimer clock;
    clock.start();
    const LedgerImportOutput imported = ImportLedgerFile(importReq);
    const double importSeconds = double(clock.nsecsElapsed()) / 1e9;
    // Taken before the second reader starts, since the two peaks cannot be told apart afterwards.
    const double importPeak = peakMb();

    AppPaths::setProgramFolder(controllerFolder.path());
    double phaseStart[3] = {-1, -1, -1};
    ControllerReadRequest req;
    req.file = file;
    // Keeps the time of the first report of each gauge; -1 marks one not yet heard from. The range
    // check keeps the index inside the array. The clock is restarted just before the reading, so
    // the times count from its start.
    req.progress = [&](int gauge, qint64, qint64) {
        if (gauge >= 1 && gauge <= 3 && phaseStart[gauge - 1] < 0)
            phaseStart[gauge - 1] = double(clock.nsecsElapsed()) / 1e9;
    };
    clock.restart();
    const ControllerReadOutput read = ReadControllerLedger(req);
    const double readSeconds = double(clock.nsecsElapsed()) / 1e9;

    std::printf("file %s: %.1f MB\n", qPrintable(file), sizeMb);
    std::printf("import: %s, items %lld\n",
                imported.outcome == LedgerImportOutcome::Done ? "done" : qPrintable(imported.message),
                imported.result.actualCounts[6]);
    std::printf("controller's reading: %s\n",
                read.outcome == ControllerReadOutcome::Done ? "done" : qPrintable(read.message));
    std::printf("\n%-44s %9s %9s\n", "", "seconds", "MB/s");
    std::printf("%-44s %9.2f %9.1f\n", "analysis import (all tables, lists, export)", importSeconds,
                sizeMb / importSeconds);
    std::printf("%-44s %9.2f %9.1f\n", "controller's reading (13 tables and join)", readSeconds,
                sizeMb / readSeconds);
    // The first phase runs from the start to the first report of gauge 2, and the second is the
    // rest. If that report comes at 4.00 s of 6.50 s, the lines show 4.00 and 2.50.
    if (phaseStart[0] >= 0 && phaseStart[1] >= 0)
        std::printf("  %-42s %9.2f\n  %-42s %9.2f\n", "check, staging and scan (pgb1)", phaseStart[1],
                    "join and swap (pgb2)", readSeconds - phaseStart[1]);
    std::printf("\ncontroller's reading / import: %.2fx (the whole new-controller path aims at <= 1.2x)\n",
                readSeconds / importSeconds);
    std::printf("peak memory: %.1f MB after the import, %.1f MB at the end\n", importPeak, peakMb());
    // Both readers must end with Done for exit code 0, as the ratio means little otherwise.
    return imported.outcome == LedgerImportOutcome::Done && read.outcome == ControllerReadOutcome::Done ? 0 : 1;
}
