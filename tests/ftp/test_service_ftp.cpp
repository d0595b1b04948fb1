/*
 * Runs the FTP service functions against a local test server. ConnectServiceFtp and
 * IsServerReachable take no arguments, so each test first puts an account and a fixed answer for
 * the internet test into shared state through a scoped setup object, then calls them. Results are
 * checked together with elapsed time, because a dead server must neither look alive nor hold up
 * the caller.
 */
#include "FtpTestHelpers.h"
#include "common/TempDir.h"
#include "platform/ftp/ServiceFtp.h"

namespace {

// Sets the installation's server account and the internet test for one test.
struct ServiceSetup
{
    ServiceSetup(const FtpSettings& account, bool internet)
    {
        // The account is copied out before the reference is overwritten, because the destructor
        // puts this copy back.
        saved = ServiceFtpServer();
        ServiceFtpServer() = account;
        setInternetConnectedTest([internet] { return internet; });
    }
    // Brings back the saved account but sets the internet test to an empty function, not to an
    // earlier one, so one setup must end before the next begins.
    ~ServiceSetup()
    {
        ServiceFtpServer() = saved;
        setInternetConnectedTest({});
    }
    FtpSettings saved;
};

}  // namespace

TEST(ServiceFtp, ConnectsWithTheInstallationAccount)
{
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    writeFile(server.path("web-server/Kestro/2026/Help/ujdonsag.doc"), "news");
    ServiceSetup setup(server.settings(), false);

    auto ftp = ConnectServiceFtp();
    ASSERT_TRUE(ftp->isConnected()) << ftp->lastError().toStdString();
    EXPECT_TRUE(ftp->Passive);
    ASSERT_TRUE(ftp->changeRemoteDir("/"));
    ASSERT_TRUE(ftp->changeRemoteDir("/web-server/Kestro/2026/Help"));
    TempDir local;
    ASSERT_TRUE(ftp->download("ujdonsag.doc", local.file("ujdonságok.doc")));
    EXPECT_EQ(readAll(local.file("ujdonságok.doc")), QByteArray("news"));
}

TEST(ServiceFtp, ReachabilityFallsBackToTheInternetTestAndGivesUpQuickly)
{
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    FtpSettings wrongPassword = server.settings();
    wrongPassword.password = "rossz";
    const FtpSettings noServer{"127.0.0.1", closedLocalPort(), "kestro", "x"};

    struct Case
    {
        const char* name;
        FtpSettings account;
        bool internet;
        bool reachable;
    };
    const Case cases[] = {
        {"server answers", server.settings(), false, true},
        {"no server, no internet", noServer, false, false},
        {"no server, but the system is online", noServer, true, true},
        {"account refused, no internet", wrongPassword, false, false},
        {"no server configured", FtpSettings{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each round, so its destructor has restored the account before the next
        // case saves it.
        ServiceSetup setup(c.account, c.internet);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(IsServerReachable(), c.reachable);
        EXPECT_LT(clock.elapsed(), 5000);
    }

    // With nothing reachable, the start-up's later downloads fail at once as well.
    ServiceSetup setup(noServer, true);
    auto ftp = ConnectServiceFtp();
    EXPECT_FALSE(ftp->isConnected());
    TempDir local;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(ftp->changeRemoteDir("/web-server/Kestro/2026/Help"));
    EXPECT_FALSE(ftp->download("Kestro26.chm", local.file("Kestro26.chm")));
    // Failure is a negative size; 0 would pass for an empty file.
    EXPECT_LT(ftp->remoteSize("Kestro26.chm"), 0);
    EXPECT_LT(clock.elapsed(), 1000);
}
