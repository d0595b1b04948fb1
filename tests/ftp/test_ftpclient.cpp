/*
 * Drives the FTP client against a real server and compares what it reports with the files on disk.
 * Tests place files straight into the served folder, act through the client, then read the folder
 * back, so a wrong answer from the client can't confirm itself. Background transfers go in a fixed
 * order: start, poll until finished, then ask for success and byte counts. Tests on the fixture
 * begin logged in at the server's root folder; the last two build their own client because their
 * logins must fail.
 */
#include "FtpTestHelpers.h"
#include "common/TempDir.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTimer>

#include <random>

namespace {

// The fixed seed gives the same bytes on every run. They span all byte values, line ends included,
// so a transfer that converted text would be caught.
QByteArray someBytes(int size)
{
    std::mt19937 gen(42);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(gen() & 0xFF);
    return bytes;
}

}  // namespace

TEST_F(FtpServerTest, UploadAndDownloadRunInTheBackgroundAndCountEveryByte)
{
    TempDir local;
    // 3145745 bytes: the odd 17 leave a partly filled last block for power-of-two buffer sizes,
    // where a lost tail or a wrong count would show.
    const QByteArray content = someBytes(3 * 1024 * 1024 + 17);
    writeFile(local.file("05_2026.01_2026.12_02_E_009999_0.7z"), content);
    // An older archive of the same name on the server is replaced.
    writeFile(server.path("05_2026.01_2026.12_02_E_009999_0.7z"), "old");

    // The window's timers keep running while the caller polls.
    int ticks = 0;
    // A QTimer fires from the event loop alone, so a tick count above zero proves that events were
    // handled between start and finish.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);

    ASSERT_TRUE(ftp.startUpload(local.file("05_2026.01_2026.12_02_E_009999_0.7z"),
                                "05_2026.01_2026.12_02_E_009999_0.7z"));
    // An assertion, not an expectation: after a hung transfer the checks below would judge an
    // unfinished result.
    ASSERT_TRUE(waitForTransfer(ftp));
    EXPECT_TRUE(ftp.asyncSuccess()) << ftp.asyncError().toStdString();
    EXPECT_EQ(ftp.asyncBytesSent(), content.size());
    EXPECT_EQ(readAll(server.path("05_2026.01_2026.12_02_E_009999_0.7z")), content);
    // Nothing but the finished file is left on the server.
    EXPECT_EQ(QDir(server.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"05_2026.01_2026.12_02_E_009999_0.7z"});
    EXPECT_GT(ticks, 0);

    ASSERT_TRUE(ftp.startDownload("05_2026.01_2026.12_02_E_009999_0.7z", local.file("import.7z")));
    ASSERT_TRUE(waitForTransfer(ftp));
    EXPECT_TRUE(ftp.asyncSuccess()) << ftp.asyncError().toStdString();
    EXPECT_EQ(ftp.asyncBytesReceived(), content.size());
    // The counters belong to one transfer: the upload's 3145745 sent bytes must be gone once a
    // download has started.
    EXPECT_EQ(ftp.asyncBytesSent(), 0);
    EXPECT_EQ(readAll(local.file("import.7z")), content);
}

TEST_F(FtpServerTest, ListingFollowsTheServerAndIsEmptyPastTheEnd)
{
    writeFile(server.path("Export/b_munkahely.7z"), "b");
    writeFile(server.path("Export/a_fogep.7z"), "a");
    writeFile(server.path("Export/Ékezetes név.7z"), "c");
    QDir().mkpath(server.path("Export/almappa"));
    QDir().mkpath(server.path("Ures"));

    ASSERT_TRUE(ftp.changeRemoteDir("Export"));
    // pyftpdlib lists in name order (by code point).
    const QStringList expected{"a_fogep.7z", "almappa", "b_munkahely.7z", "Ékezetes név.7z"};
    QStringList names;
    // An empty name marks the end of the listing, so the loop needs no separate count. The
    // subfolder is listed among the files.
    for (int i = 0; !ftp.listEntry(i).isEmpty(); ++i)
        names << ftp.listEntry(i);
    EXPECT_EQ(names, expected);
    // Four entries take indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(ftp.listEntry(4), "");
    EXPECT_EQ(ftp.listEntry(1000), "");
    EXPECT_EQ(ftp.listEntry(-1), "");

    // A change through the client is seen at once.
    ASSERT_TRUE(ftp.deleteRemoteFile("a_fogep.7z"));
    // The remaining names move up by one, so index 0 now gives the second name; a listing kept
    // from before the deletion would still give the first.
    EXPECT_EQ(ftp.listEntry(0), "almappa");

    // The leading slash matters: the session is in Export, and a relative name would be looked for
    // beneath it.
    ASSERT_TRUE(ftp.changeRemoteDir("/Ures"));
    EXPECT_EQ(ftp.listEntry(0), "");
}

TEST_F(FtpServerTest, SizeAndTimeOfAFileAndOfAMissingOne)
{
    writeFile(server.path("Help/Kestro26.chm"), QByteArray(12345, 'x'));
    const QDateTime stamp(QDate(2026, 3, 14), QTime(9, 30, 15), Qt::UTC);
    {
        QFile f(server.path("Help/Kestro26.chm"));
        // Setting the time needs an open file. ReadWrite keeps the 12345 bytes, where WriteOnly
        // would cut the file to nothing; the block closes it before the server is asked.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(ftp.changeRemoteDir("/Help"));
    EXPECT_EQ(ftp.remoteSize("Kestro26.chm"), 12345);
    const QDateTime time = ftp.remoteTime("Kestro26.chm");
    ASSERT_TRUE(time.isValid());
    EXPECT_EQ(time, stamp);   // same moment, shown in local time
    // QDateTime compares moments whatever their time spec, so the equality above would pass for a
    // UTC value too; local time needs its own check.
    EXPECT_EQ(time.timeSpec(), Qt::LocalTime);

    EXPECT_LT(ftp.remoteSize("nincs.chm"), 0);
    EXPECT_FALSE(ftp.remoteTime("nincs.chm").isValid());
}

TEST_F(FtpServerTest, AFailedDownloadLeavesTheGoodFileInPlace)
{
    TempDir local;
    const QString target = local.file("Data/upd_20260301.7z");
    writeFile(target, "the good one");
    writeFile(server.path("upd_20260415.7z"), "new package");

    // Synchronous and background downloads of a missing file.
    EXPECT_FALSE(ftp.download("upd_20260301.7z", target));
    EXPECT_FALSE(ftp.lastError().isEmpty());
    // Starting succeeds even though the remote file is missing; the failure shows in
    // asyncSuccess() once the transfer has finished.
    ASSERT_TRUE(ftp.startDownload("upd_20260301.7z", target));
    ASSERT_TRUE(waitForTransfer(ftp));
    EXPECT_FALSE(ftp.asyncSuccess());
    EXPECT_EQ(readAll(target), QByteArray("the good one"));
    // Hidden files are listed too, so a partial download left beside the target under a dotted
    // name would fail this.
    EXPECT_EQ(QDir(local.file("Data")).entryList(QDir::Files | QDir::Hidden), QStringList{"upd_20260301.7z"});

    // A download that succeeds replaces it.
    EXPECT_TRUE(ftp.download("upd_20260415.7z", target)) << ftp.lastError().toStdString();
    EXPECT_EQ(readAll(target), QByteArray("new package"));

    // An upload whose local file is missing ends at the next poll, failed.
    ASSERT_TRUE(ftp.startUpload(local.file("nincs.7z"), "nincs.7z"));
    ASSERT_TRUE(waitForTransfer(ftp));
    EXPECT_FALSE(ftp.asyncSuccess());
    EXPECT_FALSE(QFileInfo::exists(server.path("nincs.7z")));
}

TEST_F(FtpServerTest, CreateAndChangeFolders)
{
    QDir().mkpath(server.path("web-server/Kestro/2026/Export"));

    // The export's way: the chamber's folder is missing, so it is made and entered.
    EXPECT_FALSE(ftp.changeRemoteDir("web-server/Kestro/2026/Export/009999"));
    // The failed change must not move the session, because the relative path on the next line
    // counts from the root.
    EXPECT_EQ(ftp.remoteDir(), "/");
    ASSERT_TRUE(ftp.changeRemoteDir("web-server/Kestro/2026/Export/"));
    ASSERT_TRUE(ftp.createRemoteDir("009999")) << ftp.lastError().toStdString();
    EXPECT_FALSE(ftp.createRemoteDir("009999"));   // already there
    ASSERT_TRUE(ftp.changeRemoteDir("009999"));
    EXPECT_EQ(ftp.remoteDir(), "/web-server/Kestro/2026/Export/009999");
    EXPECT_TRUE(QFileInfo(server.path("web-server/Kestro/2026/Export/009999")).isDir());

    // Files go into the current folder.
    TempDir local;
    writeFile(local.file("a.7z"), "archive");
    ASSERT_TRUE(ftp.startUpload(local.file("a.7z"), "a.7z"));
    ASSERT_TRUE(waitForTransfer(ftp));
    ASSERT_TRUE(ftp.asyncSuccess()) << ftp.asyncError().toStdString();
    EXPECT_EQ(readAll(server.path("web-server/Kestro/2026/Export/009999/a.7z")), QByteArray("archive"));

    // Start-up's way: first "/", then the absolute folder; ".." climbs; accented names work.
    ASSERT_TRUE(ftp.changeRemoteDir("/"));
    // The server folder is checked after "..", so the reported path must be the resolved one,
    // ending in Export.
    ASSERT_TRUE(ftp.changeRemoteDir("/web-server/Kestro/2026/Export/009999/.."));
    EXPECT_EQ(ftp.remoteDir(), "/web-server/Kestro/2026/Export");
    ASSERT_TRUE(ftp.createRemoteDir("Ügyfél mappa"));
    ASSERT_TRUE(ftp.changeRemoteDir("Ügyfél mappa"));
    EXPECT_TRUE(QFileInfo(server.path("web-server/Kestro/2026/Export/Ügyfél mappa")).isDir());
    // a.7z lies in 009999, not in the folder just entered: a bare name is looked up in the current
    // folder, and a missing file gives -1.
    EXPECT_EQ(ftp.remoteSize("a.7z"), -1);
}

TEST_F(FtpServerTest, DeleteARemoteFile)
{
    writeFile(server.path("Cloud/kestro26_mentés_2026.03.14_09.30.7z"), "backup");
    ASSERT_TRUE(ftp.changeRemoteDir("Cloud"));
    EXPECT_TRUE(ftp.deleteRemoteFile("kestro26_mentés_2026.03.14_09.30.7z")) << ftp.lastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(server.path("Cloud/kestro26_mentés_2026.03.14_09.30.7z")));
    EXPECT_FALSE(ftp.deleteRemoteFile("kestro26_mentés_2026.03.14_09.30.7z"));

    // A name cannot smuggle in a second command.
    writeFile(server.path("Cloud/marad.7z"), "stays");
    // FTP commands end at a line break, so this name sent unchanged would read as two deletions.
    // The session is in Cloud, where the second one would hit marad.7z; the call must fail and the
    // file must stay.
    EXPECT_FALSE(ftp.deleteRemoteFile("nincs.7z\r\nDELE marad.7z"));
    EXPECT_TRUE(QFileInfo::exists(server.path("Cloud/marad.7z")));
}

TEST_F(FtpServerTest, ActiveModeWorksToo)
{
    // Passive is what the program uses; the other mode must not be broken either.
    writeFile(server.path("Help/a.txt"), "active");
    // The fixture's client is already connected in passive mode, so a second one takes over its
    // login and has the mode set before connecting. Listing, download and upload are each tried,
    // as each needs a data connection, which in active mode the server opens towards the client.
    FtpClient active;
    active.Hostname = ftp.Hostname;
    active.Port = ftp.Port;
    active.Username = ftp.Username;
    active.Password = ftp.Password;
    active.Passive = false;
    ASSERT_TRUE(active.connect()) << active.lastError().toStdString();
    ASSERT_TRUE(active.changeRemoteDir("/Help"));
    EXPECT_EQ(active.listEntry(0), "a.txt");
    TempDir local;
    EXPECT_TRUE(active.download("a.txt", local.file("a.txt"))) << active.lastError().toStdString();
    EXPECT_EQ(readAll(local.file("a.txt")), QByteArray("active"));
    ASSERT_TRUE(active.startUpload(local.file("a.txt"), "b.txt"));
    ASSERT_TRUE(waitForTransfer(active));
    EXPECT_TRUE(active.asyncSuccess()) << active.asyncError().toStdString();
    EXPECT_EQ(readAll(server.path("Help/b.txt")), QByteArray("active"));
}

TEST_F(FtpServerTest, DisconnectEndsTheSession)
{
    writeFile(server.path("a.txt"), "a");
    ftp.disconnect();
    EXPECT_FALSE(ftp.isConnected());
    // Calls after a disconnect report failure or an empty name and don't log in again by
    // themselves. The login fields keep their values, so a plain connect() restores the session.
    EXPECT_LT(ftp.remoteSize("a.txt"), 0);
    EXPECT_EQ(ftp.listEntry(0), "");
    ASSERT_TRUE(ftp.connect());
    EXPECT_EQ(ftp.remoteSize("a.txt"), 1);
}

TEST(FtpClient, WrongPasswordFailsAndEveryOperationAfterItFailsAtOnce)
{
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    writeFile(server.path("a.txt"), "a");
    FtpClient ftp;
    ftp.Hostname = "127.0.0.1";
    ftp.Port = server.settings().port;
    ftp.Username = FtpTestServer::User;
    // The host, port and user are right, so the connection itself works and the refusal comes from
    // the login.
    ftp.Password = "rossz";
    EXPECT_FALSE(ftp.connect());
    EXPECT_FALSE(ftp.isConnected());
    EXPECT_FALSE(ftp.lastError().isEmpty());

    TempDir local;
    EXPECT_FALSE(ftp.changeRemoteDir("/"));
    EXPECT_LT(ftp.remoteSize("a.txt"), 0);
    EXPECT_EQ(ftp.listEntry(0), "");
    EXPECT_FALSE(ftp.download("a.txt", local.file("a.txt")));
    EXPECT_FALSE(QFileInfo::exists(local.file("a.txt")));
    ASSERT_TRUE(ftp.startDownload("a.txt", local.file("a.txt")));
    // No waiting here: without a session the transfer must already be finished, as failed, when
    // startDownload() returns true.
    EXPECT_TRUE(ftp.asyncFinished());
    EXPECT_FALSE(ftp.asyncSuccess());
}

TEST(FtpClient, NoServerFailsWithinFiveSeconds)
{
    // Listening is enough for the system to accept connections; nothing ever answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    struct Case
    {
        const char* name;
        QString host;
        int port;
    };
    // The silent server is still listening when closedLocalPort() picks its port, so the first and
    // last cases can't get the same one.
    const Case cases[] = {
        {"nothing listens on the port", "127.0.0.1", closedLocalPort()},
        // A private address that does not answer: the connect timeout decides.
        {"address that never answers", "10.255.255.1", 21},
        {"server that accepts but never greets", "127.0.0.1", int(silent.serverPort())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpClient ftp;
        ftp.Hostname = c.host;
        ftp.Port = c.port;
        ftp.Username = "kestro";
        ftp.Password = "x";
        // Each case has a new client and a new clock, so the five seconds hold for every single
        // attempt, not for the three together.
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ftp.connect());
        EXPECT_LT(clock.elapsed(), 5000);
    }
}
