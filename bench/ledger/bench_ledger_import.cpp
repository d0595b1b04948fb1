// Imports a general-ledger hand-over file the way the program does and prints the time,
// the items per second, the time of each phase and the peak memory of the import,
// beside `cat` and `xmllint --stream --noout` reading the same file in the same run.
//
//   bench_ledger_import FILE [--program-folder DIR] [--client NN] [--answer no] [--trial-balance]
//
// With --trial-balance the itemised trial balance of every account class and every period
// is built from the imported tables afterwards and timed beside the import.
//
// Without --program-folder the import goes into a fresh copy of the shipped Data folder
// in a temporary folder, which is removed afterwards; with it the tables stay in DIR.
#include "core/AppPaths.h"
#include "ledger/LedgerImport.h"
#include "ledger/TrialBalance.h"
#include "platform/dbf/DbfTable.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The defaults describe a child that could not be started or waited for: a time and a status of
// -1.
struct Run
{
    double seconds = -1;
    double rssMb = 0;
    int status = -1;
};

// A child process with its own peak memory (wait4 reports it per child).
Run runChild(const QList<QByteArray>& args)
{
    // The pointers lead into the byte arrays of args, which outlive the exec call. execvp needs
    // the closing null pointer to find the end of the list.
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's output is thrown away, so cat does not flood the terminal and the terminal's
        // speed does not enter the time.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        // Reached when execvp fails. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which would otherwise be written twice. 127 is the shell's code for a
        // command not found.
        _exit(127);
    }
    Run r;
    if (pid < 0)
        return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0)
        return r;
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.rssMb = double(usage.ru_maxrss) / 1024.0;
    // A child ended by a signal has no exit code and gets -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

double selfPeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Copies subfolders and hidden entries too. QFile::copy refuses to overwrite, so a target file
// that already exists makes the function return false, with the files copied so far left in place.
bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The path below from is kept: with from "/a/Data", the file "/a/Data/Orig/x" lands in to
        // + "/Orig/x".
        const QString dst = to + '/' + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else if (!QFile::copy(src, dst)) {
            return false;
        }
    }
    return true;
}

const char* gaugeName(LedgerGauge g)
{
    switch (g) {
    case LedgerGauge::Tables: return "scan";
    case LedgerGauge::Join: return "join";
    case LedgerGauge::Walk: return "walk, pick-list entries and export";
    case LedgerGauge::Lists: return "pick lists sorted";
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    QString file, programFolder, client = QStringLiteral("01");
    bool answerNo = false;
    bool trialBalance = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not read a value as
        // an option. At the end of the line it gives an empty string; for --program-folder that
        // means the temporary folder.
        auto next = [&]() -> QString { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (a == "--program-folder")
            programFolder = next();
        else if (a == "--client")
            client = next();
        else if (a == "--trial-balance")
            trialBalance = true;
        else if (a == "--answer")
            answerNo = next() == QStringLiteral("no");
        else if (file.isEmpty() && !a.startsWith("--"))
            file = QString::fromLocal8Bit(a);
        else {
            // An unknown option or a second file name empties file, which leads to the usage text
            // below.
            file.clear();
            break;
        }
    }
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        std::fprintf(stderr, "usage: bench_ledger_import FILE [--program-folder DIR] [--client NN] [--answer no] [--trial-balance]\n");
        return 2;
    }
    QTemporaryDir temp;
    if (programFolder.isEmpty()) {
        programFolder = temp.path();
        if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), programFolder + QStringLiteral("/Data"))) {
            std::fprintf(stderr, "cannot copy the shipped Data folder from %s\n", KESTRO_DATA_DIR);
            return 1;
        }
    }
    AppPaths::setProgramFolder(programFolder);
    const double sizeMb = double(QFileInfo(file).size()) / 1048576.0;
    const QByteArray path = QFile::encodeName(file);

    // The peers first: they also bring the file into the page cache for everyone.
    const Run cat = runChild({"cat", path});
    const Run xmllint = runChild({"xmllint", "--stream", "--noout", path});

    // Phase boundaries are where a gauge is first reported.
    QElapsedTimer clock;
    // Indexed by the value of the gauge, so the gauges have to be numbered 0 to 3; -1 marks one
    // not yet reported.
    double phaseStart[4] = {-1, -1, -1, -1};
    LedgerImportRequest req;
    req.file = file;
    req.clientText = client + QStringLiteral(". Ügyfél ~") + client;
    // Stands in for the user's answer to the import's questions.
    req.confirm = [&](const QString&) { return !answerNo; };
    req.progress = [&](LedgerGauge g, qint64, qint64) {
        double& s = phaseStart[int(g)];
        if (s < 0)
            s = double(clock.nsecsElapsed()) / 1e9;
    };
    // The peak so far, printed beside the later one to show how much of it was there before the
    // import. RUSAGE_SELF leaves out the two child processes.
    const double rssBefore = selfPeakMb();
    clock.start();
    const LedgerImportOutput out = ImportLedgerFile(req);
    const double total = double(clock.nsecsElapsed()) / 1e9;
    const double rss = selfPeakMb();

    // Indexed by the outcome's enum value, so the texts must stay in the order of
    // LedgerImportOutcome.
    const char* outcome[] = {"done", "refused (structure)", "refused (year)", "declined", "failed"};
    std::printf("file %s: %.1f MB\n", qPrintable(file), sizeMb);
    std::printf("outcome: %s%s%s\n", outcome[int(out.outcome)], out.message.isEmpty() ? "" : ": ",
                qPrintable(out.message));
    const qint64 items = out.result.actualCounts[6];
    std::printf("items %lld, vouchers %lld, accounts %lld, partners %lld, error rows %lld\n", items,
                out.result.actualCounts[5], out.result.actualCounts[2], out.result.actualCounts[3],
                out.errorRows);
    std::printf("\n%-40s %10s\n", "phase", "seconds");
    // A phase ends where the next gauge is first reported, so each turn prints the phase before
    // it. With first reports at 0.5, 4.0, 5.5 and 7.0 s and a total of 7.4 s, the lines are 0.50
    // for check and staging, then 3.50, 1.50, 1.50 and, after the loop, 0.40. The time of a gauge
    // that was not reported stays with the phase before it.
    double prev = 0;
    const char* prevName = "check and staging";
    for (int g = 0; g < 4; ++g) {
        if (phaseStart[g] < 0)
            continue;
        std::printf("%-40s %10.2f\n", prevName, phaseStart[g] - prev);
        prev = phaseStart[g];
        prevName = gaugeName(LedgerGauge(g));
    }
    std::printf("%-40s %10.2f\n", prevName, total - prev);
    std::printf("\n%-34s %9s %12s %12s %9s\n", "reader", "seconds", "MB/s", "items/s", "peak MB");
    std::printf("%-34s %9.2f %12.1f %12.0f %9.1f\n", "ours: import", total, sizeMb / total,
                double(items) / total, rss);
    std::printf("%-34s %9.2f %12.1f %12s %9.1f%s\n", "xmllint --stream --noout", xmllint.seconds,
                sizeMb / xmllint.seconds, "-", xmllint.rssMb,
                xmllint.status == 0 ? "" : "  (reported the file as not well-formed)");
    std::printf("%-34s %9.2f %12.1f %12s %9.1f\n", "cat", cat.seconds, sizeMb / cat.seconds, "-", cat.rssMb);
    std::printf("\nours / xmllint: %.2fx time (aim <= 2.5x); peak memory %.1f MB (%.1f MB before the "
                "import; aim <= 200 MB at 200 MB, <= 300 MB at 1000 MB)\n",
                total / xmllint.seconds, rss, rssBefore);
    // Needs the tables of a finished import, so it is left out after other outcomes.
    if (trialBalance && out.outcome == LedgerImportOutcome::Done) {
        TrialBalance::Request tb;
        tb.classDigits = QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        clock.restart();
        TrialBalance::Outcome result = TrialBalance::Outcome::NoClass;
        // An exception from the build ends the run with 1, after the import's figures have been
        // printed.
        try {
            result = TrialBalance::build(tb);
        } catch (const std::exception& e) {
            std::printf("\ntrial balance failed: %s\n", e.what());
            return 1;
        }
        const double tbSeconds = double(clock.nsecsElapsed()) / 1e9;
        DbfTable lista;
        // Read after the clock was stopped, so counting the lines is not part of the time, though
        // its memory is in the peak taken next.
        const int lines = TrialBalance::readLines(lista).size();
        const double tbRss = selfPeakMb();
        std::printf("\n%-34s %9s %9s %12s\n", "same file", "seconds", "peak MB", "lines");
        std::printf("%-34s %9.2f %9.1f %12s\n", "import", total, rss, "-");
        std::printf("%-34s %9.2f %9.1f %12d%s\n", "trial balance, all classes", tbSeconds, tbRss, lines,
                    result == TrialBalance::Outcome::Done ? "" : "  (not built)");
        std::printf("\ntrial balance / import: %.2fx time (aim <= 0.6x); peak memory of the whole run "
                    "%.1f MB (aim <= 300 MB)\n",
                    tbSeconds / total, tbRss);
    }
    // With --answer no, a declined import is the expected end and also gives 0.
    return out.outcome == LedgerImportOutcome::Done || (answerNo && out.outcome == LedgerImportOutcome::Declined)
               ? 0
               : 1;
}
