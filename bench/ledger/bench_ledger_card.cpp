// The account card of the ledger window on a large ledger, offscreen, each figure beside
// the import of the same file in the same run:
//   - the import through the window;
//   - the default card right after it (the account list's first account, the whole range
//     of voucher dates), with the number of items it read;
//   - the card with no criterion ticked (every item copied, the customer and supplier lines
//     kept);
//   - the peak memory while the cards ran (the peak is reset after the import).
//
//   bench_ledger_card FILE
//
// The tables go into a fresh copy of the shipped Data folder, removed afterwards.
#include "LedgerWindowBench.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/uFokarton.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = ledgerFileArgument(argc, argv, "bench_ledger_card");
    if (file.isEmpty())
        return 2;
    QTemporaryDir folder;
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), folder.path() + QStringLiteral("/Data")))
        return 1;
    AppPaths::setProgramFolder(folder.path());
    LedgerAnswers answers(false);
    Dialogs::setHandler(&answers);
    dm = new Tdm;
    auto* window = new TfrmXML;
    window->FormShow();

    QElapsedTimer clock;
    clock.start();
    window->xmlFileOpen->setText(file);
    const double import = seconds(clock);
    if (window->Accounts.isEmpty()) {
        std::fprintf(stderr, "the import did not end with Done\n");
        return 1;
    }
    const double afterImportMb = statusMb("VmRSS");
    const bool peakReset = resetPeak();

    clock.restart();
    window->btnValogatasClick();
    const double defaultCard = seconds(clock);
    const int defaultRows = dm->tblQuery->active() ? dm->tblQuery->recordCount() : -1;
    const QString defaultLines = window->lblTotalSQL->text();
    const QString account = window->cbFokonyviSzamlaszam->currentText().section('.', 0, 0);

    for (QCheckBox* c : window->findChildren<QCheckBox*>())
        c->setChecked(false);
    clock.restart();
    window->btnValogatasClick();
    const double bareCard = seconds(clock);
    const int bareRows = dm->tblQuery->active() ? dm->tblQuery->recordCount() : -1;
    const QString bareLines = window->lblTotalSQL->text();
    const double peak = statusMb("VmHWM");

    std::printf("file %s: %.1f MB, %lld items\n", qPrintable(file),
                double(QFileInfo(file).size()) / 1048576.0, window->ImportedItemCount);
    std::printf("%-46s %8.2f s\n", "import through the window", import);
    std::printf("%-46s %8.2f s  (%.2fx the import; aim <= 0.5 s) items read %d, card lines %s, "
                "account %s\n",
                "default card (first account, whole year)", defaultCard, defaultCard / import,
                defaultRows, qPrintable(defaultLines), qPrintable(account));
    std::printf("%-46s %8.2f s  (%.2fx the import; aim <= 1.0x) items read %d, card lines %s\n",
                "card with no criterion", bareCard, bareCard / import, bareRows,
                qPrintable(bareLines));
    std::printf("memory after the import %.1f MB; peak while the cards ran %.1f MB%s (aim <= 300 MB)\n",
                afterImportMb, peak, peakReset ? "" : " (peak not reset: includes the import)");
    std::printf("large-import questions answered: %d; other messages: %d\n", answers.questions,
                answers.failures);
    delete window;
    delete dm;
    dm = nullptr;
    Dialogs::setHandler(nullptr);
    return answers.failures == 0 ? 0 : 1;
}
