// The ledger import through the analysis window, offscreen, beside the import alone in the
// same run: the window's own part (emptying it after Yes, the lists, criteria and bounds
// from the result) is the difference, and the lists' part is also timed on its own. Then the
// trial balance of every class through its page, and its report drawn into a PDF file.
//
//   bench_ledger_window FILE
//
// The tables go into fresh copies of the shipped Data folder, removed afterwards.
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerImport.h"
#include "ledger/TrialBalance.h"
#include "ledger/TrialBalanceReport.h"
#include "ledger/uFokarton.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Yes to the question; every other box and the summary answered at once.
class Answers : public Dialogs::Handler
{
public:
    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text,
                                        Dialogs::Icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        if (!(buttons & QMessageBox::Yes))
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    }
    void notice(QWidget*, const QString&, const QString&, int) override {}
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString folder(QWidget*, const QString&, const QString&) override { return {}; }
    bool input(QWidget*, const QString&, const QString&, QString&, bool) override { return false; }
    int modal(QDialog*) override
    {
        modalAt = double(clock->nsecsElapsed()) / 1e9;
        return QDialog::Accepted;
    }
    QElapsedTimer* clock = nullptr;
    double modalAt = -1;
};

bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + '/' + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir())
            QDir().mkpath(dst);
        else if (!QFile::copy(src, dst))
            return false;
    }
    return true;
}

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fprintf(stderr, "usage: bench_ledger_window FILE\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const double sizeMb = double(QFileInfo(file).size()) / 1048576.0;

    // The import alone.
    QTemporaryDir alone;
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), alone.path() + QStringLiteral("/Data")))
        return 1;
    AppPaths::setProgramFolder(alone.path());
    LedgerImportRequest req;
    req.file = file;
    req.clientText = QStringLiteral("01. Ügyfél ~01");
    req.confirm = [](const QString&) { return true; };
    req.progress = [](LedgerGauge, qint64, qint64) {};
    QElapsedTimer clock;
    clock.start();
    const LedgerImportOutput out = ImportLedgerFile(req);
    const double importAlone = double(clock.nsecsElapsed()) / 1e9;
    if (out.outcome != LedgerImportOutcome::Done) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(out.message));
        return 1;
    }

    // The same file through the window.
    QTemporaryDir through;
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), through.path() + QStringLiteral("/Data")))
        return 1;
    AppPaths::setProgramFolder(through.path());
    Answers answers;
    answers.clock = &clock;
    Dialogs::setHandler(&answers);
    dm = new Tdm;
    auto* window = new TfrmXML;
    window->FormShow();
    clock.restart();
    window->xmlFileOpen->setText(file);
    const double withWindow = double(clock.nsecsElapsed()) / 1e9;
    const bool filled = window->cbBizonylatszam->count() > 0;

    // The lists, criteria and bounds from the result, alone (the summary answered at once).
    clock.restart();
    window->ShowImported(out);
    const double listsPart = double(clock.nsecsElapsed()) / 1e9;

    std::printf("file %s: %.1f MB, %lld items, %d voucher numbers, %d accounts\n", qPrintable(file),
                sizeMb, out.result.actualCounts[6], window->cbBizonylatszam->count(),
                window->cbFokonyviSzamlaszam->count());
    std::printf("%-44s %9.2f s\n", "import alone", importAlone);
    std::printf("%-44s %9.2f s%s\n", "import through the window", withWindow,
                filled ? "" : "  (the window's lists stayed empty)");
    std::printf("%-44s %9.2f s (aim <= 1 s)\n", "window's part (difference)", withWindow - importAlone);
    std::printf("%-44s %9.2f s\n", "lists, criteria and bounds alone", listsPart);

    // The trial balance of every class and period through its page, the preview answered at
    // once; then the report of its lines drawn into a PDF file.
    window->SpeedButton1Click();
    clock.restart();
    window->btnKivValogatasClick();
    const double trialBalance = double(clock.nsecsElapsed()) / 1e9;
    DbfTable lista;
    TrialBalanceReportData report;
    report.lines = TrialBalance::readLines(lista);
    report.printDate = QDate(2027, 1, 31);
    clock.restart();
    int pages = 0;
    {
        QPdfWriter pdf(through.filePath(QStringLiteral("kivonat.pdf")));
        pages = TrialBalanceReport::print(report, &pdf);
    }
    const double reportPart = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%-44s %9.2f s (%.2fx the import through the window)\n",
                "trial balance through its page", trialBalance, trialBalance / withWindow);
    std::printf("%-44s %9.2f s (%lld lines, %d pages)\n", "its report drawn into a PDF", reportPart,
                qint64(report.lines.size()), pages);
    std::printf("peak memory %.1f MB\n", peakMb());
    delete window;
    delete dm;
    dm = nullptr;
    Dialogs::setHandler(nullptr);
    return filled ? 0 : 1;
}
