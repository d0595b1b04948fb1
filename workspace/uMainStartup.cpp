// The creation work of the main window: folders, printer, splash, the online part,
// settings and the run-time values that the rest of the program relies on.
#include "uMain.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "core/SharedRoutines.h"
#include "core/UpdatePackages.h"
#include "core/uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/ftp/ServiceFtp.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QProgressDialog>
#include <QSplitter>
#include <QThread>

QString EArchiveLastDossierId;
bool PdfBatchMode = false;
QString DefaultPrinterName;
QString FtpHost;
QString FtpUser;
QString FtpPassword;
bool AboutBoxMode = false;
bool NewsDocumentUpdated = false;
QString PrevYearDataFolder;
QString ThisYearDataFolder;
QString FirstUseStamp;
QString LastBackupStamp;
bool RowDeleteWarning = true;
int RowInsertMode = 0;
bool FirstActivationPending = false;
bool TreeBatchMode = false;

namespace {

// A failing step is shown like any other error of the program, and start-up goes on:
// the later steps set the state every other window relies on. A table that fails twice
// is reported once.
QStringList g_startErrors;

template <typename F>
void step(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        if (!g_startErrors.contains(text)) {
            g_startErrors << text;
            Dialogs::error(text);
        }
    }
}

void openBaseTables()
{
    Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                   QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
    Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
    Tdm::OpenTable(dm->tblWork, QStringLiteral("Data\\work.dbf"));
    dm->tblWork->disableControls();
}

void closeBaseTables()
{
    for (DbfTable* t : {dm->tblModszer, dm->tblPartner, dm->tblWork})
        if (t->active())
            t->close();
    if (dm->tblWork->controlsDisabled())
        dm->tblWork->enableControls();
}

const char* const kSplashLines[] = {
    "Audit Vandrel 2026",
    "Könyvvizsgálói tevékenységet segítő szoftver",
    "",
    "Kestro Szoftverműhely",
    "",
    "Kérem várjon, az alkalmazás betöltése folyamatban...",
};

} // namespace

void TfrmMain::progKestroShow()
{
    MainTitle = QStringLiteral("Kestro26 v1.01");
    setWindowTitle(MainTitle);
    if (progKestro)
        progKestro->setWindowTitle(MainTitle);
}

void TfrmMain::FormCreate()
{
    g_startErrors.clear();
    // 1.
    EArchiveLastDossierId.clear();
    PdfBatchMode = false;

    // 2. The sample dossier's documents folder.
    CurrentDocumentsFolder = DocumentsFolder(QStringLiteral("00"), SampleClientName(),
                                             QStringLiteral("2026.01"), QStringLiteral("2026.12"));
    QDir().mkpath(CurrentDocumentsFolder);
    CurrentDocumentsFolder.clear();
    OpenedSavePath.clear();
    StatImportRunning = false;

    // 3. Remembered so that the PDF output can give the default printer back.
    DefaultPrinterName = GetDefaultPrinterName();

    // 4. The maker's server account is a setting of the installation.
    const InstallSettings settings = InstallSettings::load();
    FtpHost = settings.ftpHost;
    FtpUser = settings.ftpUser;
    FtpPassword = settings.ftpPassword;
    ServiceFtpServer() = FtpSettings{settings.ftpHost, settings.ftpPort, settings.ftpUser,
                                     settings.ftpPassword};

    // 5. Splash.
    QStringList lines;
    for (const char* l : kSplashLines)
        lines << QString::fromUtf8(l).leftJustified(60);
    progKestro = new QProgressDialog(lines.join(QStringLiteral("\r\n")), QString(), 1, 100, this);
    progKestro->setObjectName(QStringLiteral("progKestro"));
    progKestro->setWindowModality(Qt::NonModal);
    progKestro->setMinimumDuration(0);
    progKestro->setAutoClose(false);
    progKestro->setAutoReset(false);
    progKestro->show();
    progKestroShow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progKestro->setValue(1);
    AboutBoxMode = false;
    progKestro->setValue(2);

    // 6. The online part. With no server configured there is nothing to wait for.
    step([&] {
        if (FtpHost.isEmpty() || !IsServerReachable())
            return;
        const auto ftp = ConnectServiceFtp();
        ApplyUpdatePackages(*ftp);
        ftp->disconnect();
    });

    // 7.
    step([] { openBaseTables(); });
    progKestro->setValue(25);

    // 8. Earlier editions keep no data folder of their own on this system.
    ThisYearDataFolder = AppPaths::path(QStringLiteral("Data"));
    if (!ThisYearDataFolder.endsWith('/'))
        ThisYearDataFolder += '/';
    PrevYearDataFolder = ThisYearDataFolder;
    progKestro->setValue(27);
    progKestro->setValue(50);

    // 9.
    progKestro->setValue(70);
    step([] {
        if (dm->tblWork->active())
            LastBackupStamp = dm->tblWork->fieldByName(QStringLiteral("UT_ARCH")).asString().trimmed();
    });
    closeBaseTables();
    progKestro->setValue(75);
    progKestro->setValue(80);

    // 10. Run-time settings.
    RowDeleteWarning = true;
    InstallHighlightActiveEdit();
    CurrentDate = Formats::now();
    dtpAktualisDatum->setDateTime(CurrentDate);
    TreeBatchMode = false;
    RowInsertMode = 0;
    CurrentWorkbookFileType = 12;
    FirstActivationPending = true;

    // 11.
    InstallationRole = settings.role;
    for (int p : {90, 95, 97, 98})
        progKestro->setValue(p);

    // 12.
    PeriodMonths = BuildPeriodMonths();

    // 13. Caption and panes; the time of first use.
    setWindowTitle(MainTitle);
    LoadedNodeId.clear();
    LoadedNodeType = QStringLiteral("0");
    m_loadedFolder.clear();
    m_pane = PaneDocument();
    panels->setVisible(false);
    step([] {
        openBaseTables();
        DbfField& first = dm->tblWork->fieldByName(QStringLiteral("HASZNALAT"));
        if (first.asString().trimmed().isEmpty()) {
            dm->tblWork->edit();
            first.setAsString(Formats::RecordStamp(Formats::now()));
            dm->tblWork->post();
        }
        FirstUseStamp = first.asString().trimmed();
    });
    closeBaseTables();

    // 14.
    pnlWord->setEnableHyperlinks(true);
    HighlightTextFields(pnlWord, pnlWord->EnableHyperlinks());

    // 15.
    progKestro->setValue(99);
    progKestro->setValue(100);
    QThread::msleep(100);
    progKestro->close();
    QApplication::restoreOverrideCursor();
}
