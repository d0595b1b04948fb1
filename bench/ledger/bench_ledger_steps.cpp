// One run of the ledger window on a large ledger, offscreen, step after step in one process:
// the default card, the card with no criterion, the trial balance of every class through its
// page, and the journal run by its handler while its page stays hidden. It prints the memory
// after each step and the peak of the steps, each run in a process of its own: as the window
// held its results before (the query's result open after copying, every data page's grid on
// its table), as it runs now, and as it runs now with the page "szűrt adatok" brought to the
// front after the card with no criterion (the page shows that card's whole query result) and
// sent to the back again before the trial balance, as a user's click on another page does.
// Each step ends with the events it leaves behind handled, as the program's event loop would.
//
//   bench_ledger_steps FILE
//
// The tables go into fresh copies of the shipped Data folder, removed afterwards.
#include "LedgerWindowBench.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/uFokarton.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

// The steps in this process; "keep" runs them with the query results kept open, "filtered"
// brings the filtered page to the front after the card with no criterion.
int runSteps(const QString& file, bool keep, bool filtered)
{
    QTemporaryDir folder;
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), folder.path() + QStringLiteral("/Data")))
        return 1;
    AppPaths::setProgramFolder(folder.path());
    LedgerAnswers answers(true); // the information boxes of the steps pass too
    Dialogs::setHandler(&answers);
    dm = new Tdm;
    auto* window = new TfrmXML;
    window->FormShow();
    TfrmXML::KeepResultsAsBefore = keep;

    QElapsedTimer clock;
    clock.start();
    window->xmlFileOpen->setText(file);
    if (window->Accounts.isEmpty()) {
        std::fprintf(stderr, "the import did not end with Done\n");
        return 1;
    }
    std::printf("  %-34s %7.1f s  RSS %7.1f MB  peak %7.1f MB\n", "import through the window",
                double(clock.nsecsElapsed()) / 1e9, statusMb("VmRSS"), statusMb("VmHWM"));
    const bool reset = resetPeak();
    auto step = [&](const char* name, const std::function<void()>& run) {
        clock.restart();
        run();
        QApplication::processEvents();
        std::printf("  %-34s %7.1f s  RSS %7.1f MB  peak %7.1f MB\n", name,
                    double(clock.nsecsElapsed()) / 1e9, statusMb("VmRSS"), statusMb("VmHWM"));
        std::fflush(stdout);
    };
    step("default card", [&] { window->btnValogatasClick(); });
    const QString defaultLines = window->lblTotalSQL->text();
    step("card with no criterion", [&] {
        for (QCheckBox* c : window->findChildren<QCheckBox*>())
            if (c != window->chkDatumN)
                c->setChecked(false);
        window->btnValogatasClick();
    });
    const QString bareLines = window->lblTotalSQL->text();
    QString filteredRows;
    if (filtered) {
        step("filtered page to the front", [&] { window->pgcAdatok->setCurrentIndex(1); });
        filteredRows = QString::number(window->dbgrdQuery->model() ? window->dbgrdQuery->model()->rowCount() : -1);
        step("card page to the front again", [&] { window->pgcAdatok->setCurrentIndex(4); });
    }
    step("trial balance (every class)", [&] {
        window->SpeedButton1Click();
        window->btnKivValogatasClick();
    });
    step("journal (page hidden)", [&] { window->btnValogatasNClick(); });
    std::printf("  card lines %s / %s; journal debit %s\n", qPrintable(defaultLines),
                qPrintable(bareLines), qPrintable(window->lblSumT2N->text()));
    if (filtered)
        std::printf("  rows on the filtered page %s\n", qPrintable(filteredRows));
    std::printf("  PEAK of the steps %.1f MB%s; whole process (getrusage) %.1f MB\n", statusMb("VmHWM"),
                reset ? "" : " (not reset: includes the import)", maxRssMb());
    delete window;
    delete dm;
    dm = nullptr;
    Dialogs::setHandler(nullptr);
    return answers.failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--steps") == 0) {
        QApplication app(argc, argv);
        return runSteps(QString::fromLocal8Bit(argv[3]), std::strcmp(argv[2], "keep") == 0,
                        std::strcmp(argv[2], "filtered") == 0);
    }
    QCoreApplication app(argc, argv);
    const QString file = ledgerFileArgument(argc, argv, "bench_ledger_steps");
    if (file.isEmpty())
        return 2;
    std::printf("file %s: %.1f MB\n", qPrintable(file), double(QFileInfo(file).size()) / 1048576.0);
    int failed = 0;
    const std::pair<const char*, const char*> modes[] = {
        {"keep", "before: query results kept open, every data page's grid on its table"},
        {"release", "now: each query's result released once copied, grids only on the page in front (aim <= 300 MB)"},
        {"filtered", "now, with the filtered page in front after the card with no criterion (aim <= 300 MB)"}};
    for (const auto& [mode, title] : modes) {
        std::printf("%s\n", title);
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--steps"), QString::fromLatin1(mode), file});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::printf("  (the run failed)\n");
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
