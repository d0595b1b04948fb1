// A transfer file imported through the main window's import command, offscreen, with
// Yes/OK to every question:
//
//   bench_transfer_import ARCHIVE --program-folder DIR [--main]
//
// imports ARCHIVE (a transfer file, picked as "Egyszerű importálás") into the program
// folder DIR as a workstation, or with --main as the main machine, and prints one line
// "outcome: done" or "outcome: refused: <message>" (the last box's text on one line),
// then the time the import took (on the clock, and the processor time of the program and
// of 7zz apart) and the peak memory of each. DIR without a Data folder gets a copy of
// the shipped one first.
//
//   bench_transfer_import --make FOLDER [--main]
//
// exports the shipped sample dossier, every document and attachment ticked, from a fresh
// copy of the shipped Data folder through the main window's export into FOLDER: from a
// workstation, or with --main from the main machine (which also packs the client table).
#include "../ledger/BenchFolder.h"
#include "bench/BenchClock.h"
#include "continuity/TransferChooser.h"
#include "continuity/Unit1.h"
#include "continuity/uExpImpProg.h"
#include "continuity/uImportType.h"
#include "core/AppPaths.h"
#include "core/InstallSettings.h"
#include "core/uDM.h"
#include "core/uOpen.h"
#include "platform/dbf/DbfTable.h"
#include "workspace/uMain.h"
#include "workspace/uMainState.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Yes or OK to every question, the folder way in the transfer choosers; the last box
// that asked nothing is kept for the outcome line.
class Answers : public UnattendedDialogs
{
public:
    QString archive; // what the import's file dialog picks
    QString exportFolder; // where the export's folder dialog points
    QString last;

    QMessageBox::StandardButton message(QWidget*, const QString&, const QString& text, Dialogs::Icon,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override
    {
        if (buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        if (!(buttons & QMessageBox::Cancel))
            last = text;
        return QMessageBox::Ok;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return archive; }
    QString folder(QWidget*, const QString&, const QString&) override { return exportFolder; }
    int modal(QDialog* d) override
    {
        if (auto* chooser = dynamic_cast<TransferChooser*>(d)) {
            chooser->btnFolder->click();
            return chooser->result();
        }
        return QDialog::Accepted;
    }
};

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// The program as it starts in `programFolder` in the given role: a main window of its own.
void start(const QString& programFolder, bool mainMachine)
{
    AppPaths::setProgramFolder(programFolder);
    AppPaths::setDocumentsFolder(programFolder + QStringLiteral("/Dokumentumok"));
    InstallSettings settings = InstallSettings::load();
    settings.role = mainMachine ? kRoleMain : kRoleWorkstation;
    settings.ftpHost.clear(); // no server
    settings.save();
    ResetDossierState();
    frmExpImpProgress = new TfrmExpImpProgress;
    frmExportTipusa = new TfrmExportTipusa;
    frmImportTipusa = new TfrmImportTipusa;
    frmMain = new TfrmMain;
    frmOpen = new TfrmOpen(frmMain);
}

void stop()
{
    delete frmMain;
    frmMain = nullptr;
    frmOpen = nullptr;
    for (QDialog* d : std::initializer_list<QDialog*>{frmExpImpProgress, frmExportTipusa, frmImportTipusa})
        delete d;
    frmExpImpProgress = nullptr;
    frmExportTipusa = nullptr;
    frmImportTipusa = nullptr;
    dm->CloseAll();
}

int make(const QString& folder, bool mainMachine, Answers& answers)
{
    QTemporaryDir program;
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), program.filePath(QStringLiteral("Data"))))
        return 1;
    start(program.path(), mainMachine);
    frmOpen->FormShow();
    if (frmOpen->grdOpenModel->rowCount() < 1) {
        std::fprintf(stderr, "no dossier in the shipped Data folder\n");
        stop();
        return 1;
    }
    frmOpen->SelectRow(0);
    frmOpen->btnRendbenClick();
    if (!frmMain->DossierOpen()) {
        std::fprintf(stderr, "the sample dossier does not open: %s\n", qPrintable(oneLine(answers.last)));
        stop();
        return 1;
    }
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
        TfrmMain::SetNodeCheck(*it, csCheckedNormal);
    QDir().mkpath(folder);
    answers.exportFolder = folder;
    QElapsedTimer t;
    t.start();
    frmMain->btnExportClick();
    std::printf("export %.0f ms: %s\n", ms(t), qPrintable(oneLine(answers.last)));
    stop();
    const QStringList made = QDir(folder).entryList({QStringLiteral("*.7z")}, QDir::Files, QDir::Time);
    if (made.isEmpty())
        return 1;
    const QString archive = QDir(folder).filePath(made.first());
    std::printf("archive %s, %.2f MB\n", qPrintable(archive), QFileInfo(archive).size() / 1e6);
    return 0;
}

double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double peakMb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

int import(const QString& archive, const QString& programFolder, bool mainMachine, Answers& answers)
{
    QDir().mkpath(programFolder);
    const QString data = programFolder + QStringLiteral("/Data");
    if (!QFileInfo(data).isDir() && !copyTree(QStringLiteral(KESTRO_DATA_DIR), data))
        return 1;
    start(programFolder, mainMachine);
    answers.archive = archive;
    answers.last.clear();
    const double selfBefore = cpuMs(RUSAGE_SELF);
    const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
    const double memoryBefore = peakMb(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    frmMain->btnImportClick();
    const double took = ms(t);
    const double self = cpuMs(RUSAGE_SELF) - selfBefore;
    const double children = cpuMs(RUSAGE_CHILDREN) - childrenBefore;
    stop();
    if (answers.last.contains(QStringLiteral("importálása, sikeresen befejezödött")))
        std::printf("outcome: done\n");
    else
        std::printf("outcome: refused: %s\n", qPrintable(oneLine(answers.last)));
    std::printf("time: %.0f ms (processor: program %.0f ms, 7zz %.0f ms)\n", took, self, children);
    std::printf("peak memory: program %.1f MB (%.1f MB before the import), 7zz %.1f MB\n", peakMb(RUSAGE_SELF),
                memoryBefore, peakMb(RUSAGE_CHILDREN));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const auto usage = [] {
        std::fprintf(stderr, "usage: bench_transfer_import ARCHIVE --program-folder DIR [--main]\n"
                             "       bench_transfer_import --make FOLDER [--main]\n");
        return 2;
    };
    const bool mainMachine = args.removeAll(QStringLiteral("--main")) > 0;
    Answers answers;
    Dialogs::setHandler(&answers);
    dm = new Tdm;
    int rc = 2;
    if (args.size() == 2 && args[0] == QLatin1String("--make")) {
        rc = make(QFileInfo(args[1]).absoluteFilePath(), mainMachine, answers);
    } else if (args.size() == 3 && args[1] == QLatin1String("--program-folder") && QFileInfo(args[0]).isFile()) {
        rc = import(QFileInfo(args[0]).absoluteFilePath(), QFileInfo(args[2]).absoluteFilePath(), mainMachine,
                    answers);
    } else {
        delete dm;
        dm = nullptr;
        Dialogs::setHandler(nullptr);
        return usage();
    }
    delete dm;
    dm = nullptr;
    Dialogs::setHandler(nullptr);
    return rc;
}
