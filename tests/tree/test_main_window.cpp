// The main window's creation: the values every other window relies on, the settings
// record's stamps, and a start that no server holds up.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/ftp/ServiceFtp.h"
#include "workspace/uMain.h"

#include "platform/text/TextControl.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSplitter>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

struct MainWindowCreation : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;

    MainWindowCreation()
    {
        dm = &store;
        ResetDossierState();
    }
    ~MainWindowCreation() override
    {
        delete frmMain;
        frmMain = nullptr;
        dm = nullptr;
        Formats::setNowForTesting(QDateTime());
        setInternetConnectedTest(nullptr);
    }

    void setWork(const char* field, const QString& value)
    {
        DbfTable t;
        t.setTableName(program.file("Data\\work.dbf"));
        t.open();
        t.edit();
        t.fieldByName(field).setAsString(value);
        t.post();
        t.close();
    }
    QString work(const char* field)
    {
        DbfTable t;
        t.setTableName(program.file("Data\\work.dbf"));
        t.open();
        const QString v = t.fieldByName(field).asString();
        t.close();
        return v;
    }
    void create()
    {
        delete frmMain;
        frmMain = new TfrmMain;
    }
};

} // namespace

TEST_F(MainWindowCreation, LeavesNoDossierOpenAndTheRunValuesSet)
{
    setWork("UT_ARCH", "2026.03.01 18:00:00 ");
    setWork("HASZNALAT", "");
    // Values a previous run could have left behind.
    PdfBatchMode = true;
    TreeBatchMode = true;
    RowDeleteWarning = false;
    CurrentWorkbookFileType = 11;
    LoadedNodeType = "5";
    LoadedNodeId = "12300";
    CurrentDocumentsFolder = "x";
    OpenedSavePath = "y";
    EArchiveLastDossierId = "AB";
    Formats::setNowForTesting(QDateTime(QDate(2026, 4, 2), QTime(8, 30, 5)));
    create();

    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_EQ(frmMain->windowTitle(), "Kestro26 v1.01");
    EXPECT_EQ(MainTitle, "Kestro26 v1.01");
    EXPECT_FALSE(frmMain->progKestro->isVisible());

    // The sample dossier's documents folder is made; the scratch value is cleared.
    EXPECT_TRUE(QFileInfo(program.documents() + "/Kestro26 dokumentumok/00. Halvorn Számítástechnikai Kft."
                                                " - (2026.01-2026.12)").isDir());
    EXPECT_TRUE(CurrentDocumentsFolder.isEmpty());
    EXPECT_TRUE(OpenedSavePath.isEmpty());
    EXPECT_TRUE(EArchiveLastDossierId.isEmpty());

    EXPECT_FALSE(PdfBatchMode);
    EXPECT_FALSE(TreeBatchMode);
    EXPECT_FALSE(AboutBoxMode);
    EXPECT_TRUE(RowDeleteWarning);
    EXPECT_EQ(RowInsertMode, 0);
    EXPECT_TRUE(FirstActivationPending);
    EXPECT_EQ(CurrentWorkbookFileType, 12);
    EXPECT_EQ(LoadedNodeType, "0");
    EXPECT_TRUE(LoadedNodeId.isEmpty());
    EXPECT_EQ(CurrentDate, QDateTime(QDate(2026, 4, 2), QTime(8, 30, 5)));
    EXPECT_EQ(frmMain->dtpAktualisDatum->date(), QDate(2026, 4, 2));
    EXPECT_EQ(DefaultPrinterName, GetDefaultPrinterName());
    EXPECT_EQ(InstallationRole, InstallSettings::load().role);
    EXPECT_TRUE(frmMain->pnlWord->EnableHyperlinks());

    // Both data folders are the program's own.
    const QString data = QDir(program.file("Data")).absolutePath() + '/';
    EXPECT_EQ(QDir(ThisYearDataFolder).absolutePath() + '/', data);
    EXPECT_EQ(PrevYearDataFolder, ThisYearDataFolder);

    // The settings record: the first start stamps HASZNALAT, the backup time is read.
    EXPECT_EQ(FirstUseStamp, "2026.04.02 08:30:05");
    EXPECT_EQ(work("HASZNALAT"), "2026.04.02 08:30:05");
    EXPECT_EQ(LastBackupStamp, "2026.03.01 18:00:00");
    for (DbfTable* t : {store.tblPartner, store.tblModszer, store.tblWork})
        EXPECT_FALSE(t->active()) << t->objectName().toStdString();

    ASSERT_EQ(PeriodMonths.size(), 36);
    const struct { int entry; const char* month; } months[] = {
        {1, "2026.01"}, {12, "2026.12"}, {13, "2027.01"}, {24, "2027.12"}, {25, "2028.01"}, {36, "2028.12"}};
    for (const auto& m : months)
        EXPECT_EQ(PeriodMonths[m.entry - 1], m.month);

    // A later start keeps the time of first use.
    Formats::setNowForTesting(QDateTime(QDate(2026, 5, 1), QTime(9, 0, 0)));
    create();
    EXPECT_EQ(FirstUseStamp, "2026.04.02 08:30:05");
    EXPECT_EQ(work("HASZNALAT"), "2026.04.02 08:30:05");
}

// A configured server that takes the connection but never answers, on a machine that
// reports no internet: the start gives up on the server within seconds and goes on.
TEST_F(MainWindowCreation, ASilentServerDoesNotHoldUpTheStart)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    InstallSettings s = InstallSettings::load();
    s.ftpHost = "127.0.0.1";
    s.ftpPort = silent.serverPort();
    s.ftpUser = "kestro";
    s.ftpPassword = "Kestro26Ftp1";
    ASSERT_TRUE(s.save());
    setInternetConnectedTest([] { return false; });

    QElapsedTimer clock;
    clock.start();
    create();
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(FtpHost, "127.0.0.1");
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_EQ(PeriodMonths.size(), 36);
    EXPECT_FALSE(FirstUseStamp.isEmpty());
}
