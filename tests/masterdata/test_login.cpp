/*
 * Drives the login window, which also serves as the about box, through scripted modal runs. A test
 * queues an answer that plays the user, then calls ShowStartScreen or ShowAboutBox, which runs it.
 * Outcomes are read from the dialog result, the global user kind, the logged messages, the work
 * table and the links caught by the opener. Other tests call the window's handlers directly or
 * send it key and mouse events, and one checks the system information texts without any window.
 */
#include "MasterDataFixture.h"

#include "core/InstallSettings.h"
#include "core/LnkLabel.h"
#include "core/SystemInfo.h"
#include "core/uAboutBox.h"
#include "workspace/uMain.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextFields.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Adds a known password and a login window to the master data. The base is built first and
// destroyed last, so the data store exists for the whole life of the window.
struct Login : MasterData
{
    TfrmNevjegy* window = nullptr;
    // Last text sent to each panel of the main window's status bar, by panel number.
    QMap<int, QString> mainStatus;

    Login()
    {
        // Loaded before saving, so that only the password differs from the installed settings.
        InstallSettings s = InstallSettings::load();
        s.loginPassword = QStringLiteral("Titok 26");
        EXPECT_TRUE(s.save());
        // These globals outlive a single test, so each one starts from known values.
        AboutBoxMode = false;
        FirstUseStamp.clear();
        LastBackupStamp.clear();
        window = new TfrmNevjegy;
        frmNevjegy = window;
        window->MainStatus = [this](int panel, const QString& text, int) { mainStatus[panel] = text; };
    }
    ~Login() override
    {
        // Cleared before the delete, so that the global does not point to a destroyed window.
        frmNevjegy = nullptr;
        delete window;
        AboutBoxMode = false;
    }

    // Drives the modal run as the user would: the window shows and activates, the user
    // picks an entry, types the password and presses "Rendben" (or "Kilépés").
    void answerLogin(int user, const QStringList& passwords, bool exit = false)
    {
        // Captured by copy, because the script runs after this function has returned and
        // references to its arguments would dangle.
        dialogs.answerModal([=](QDialog* d) {
            auto* w = static_cast<TfrmNevjegy*>(d);
            w->FormShow();
            w->FormActivate();
            w->cbUsers->setCurrentIndex(user);
            // Called by hand, since setCurrentIndex signals no change when the entry is already
            // the current one.
            w->cbUsersChange();
            // Passwords are tried in turn without stopping at an accepted one; an empty list
            // presses no login button.
            for (const QString& p : passwords) {
                w->e_jelszo->setText(p);
                w->Button1Click();
            }
            if (exit)
                w->Button2Click();
            return w->result();
        });
    }

    // Reads through a table of its own, so the value comes from the file and not from the cursor
    // of the data store. No record is searched for: the one current after opening is used.
    QString workField(const char* name) const
    {
        DbfTable t;
        t.setTableName(program.file("Data\\work.dbf"));
        t.open();
        return t.fieldByName(QLatin1String(name)).asString();
    }
};

} // namespace

TEST_F(Login, BothUserKindsLogInWithThePassword)
{
    EXPECT_EQ(window->cbUsers->count(), 2);
    EXPECT_EQ(window->cbUsers->itemText(0), "Könyvvizsgáló");
    EXPECT_EQ(window->cbUsers->itemText(1), "Közreműködő");

    // The second user goes first because the fixture presets the kind to "0"; a login that left it
    // alone would otherwise go unnoticed.
    answerLogin(1, {"  Titok 26 "});   // blanks around the password are ignored
    EXPECT_TRUE(TfrmNevjegy::ShowStartScreen());
    EXPECT_EQ(CurrentUserKind, "1");
    EXPECT_TRUE(dialogs.messages().isEmpty());

    answerLogin(0, {"Titok 26"});
    EXPECT_TRUE(TfrmNevjegy::ShowStartScreen());
    EXPECT_EQ(CurrentUserKind, "0");
}

TEST_F(Login, AWrongPasswordIsRefusedAndTheFieldEmptied)
{
    dialogs.answerModal([&](QDialog* d) {
        auto* w = static_cast<TfrmNevjegy*>(d);
        w->FormShow();
        w->FormActivate();
        // One differs only in case, one is just the beginning and one is empty, so the comparison
        // must be exact apart from outer blanks.
        for (const char* wrong : {"titok 26", "Titok", ""}) {
            w->e_jelszo->setText(QString::fromUtf8(wrong));
            w->Button1Click();
            EXPECT_EQ(w->e_jelszo->text(), "");
            EXPECT_NE(w->result(), QDialog::Accepted);
        }
        // The same run then succeeds, which shows that refusals do not lock the window.
        w->e_jelszo->setText("Titok 26");
        w->Button1Click();
        return w->result();
    });
    EXPECT_TRUE(TfrmNevjegy::ShowStartScreen());
    ASSERT_EQ(dialogs.messages().size(), 3);
    for (const Dialogs::Shown& s : dialogs.shown()) {
        // The log can hold entries of other kinds than messages, and those have no error title or
        // icon to check.
        if (s.kind != "message")
            continue;
        EXPECT_EQ(s.title, "Hiba");
        EXPECT_EQ(s.icon, Dialogs::Icon::Error);
        EXPECT_TRUE(s.text.startsWith("Az ön által megadott jelszó helytelen...\r\n\r\n"));
    }
}

TEST_F(Login, AnEmptyPasswordSettingAdmitsABlankField)
{
    // The window already exists at this point, so the login has to read the password later than
    // its constructor for this change to count.
    InstallSettings s = InstallSettings::load();
    s.loginPassword.clear();
    ASSERT_TRUE(s.save());
    // Three blanks are trimmed to nothing, which equals the empty setting.
    answerLogin(0, {"   "});
    EXPECT_TRUE(TfrmNevjegy::ShowStartScreen());
}

TEST_F(Login, ExitEndsTheStartScreenWithoutLogin)
{
    answerLogin(0, {}, true);
    EXPECT_FALSE(TfrmNevjegy::ShowStartScreen());
    // Tells a deliberate exit apart from a start screen that merely ended without a login.
    EXPECT_TRUE(window->ExitChosen);
}

TEST_F(Login, OnlyItsOwnButtonsLeaveTheLogin)
{
    // Shown without a modal run, so that each way of closing can be tried on a visible window.
    window->show();
    window->reject();   // Escape
    EXPECT_TRUE(window->isVisible());
    window->close();    // the window manager's close
    EXPECT_TRUE(window->isVisible());
    window->Button2Click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Login, AboutBoxShowsTheLoggedInUserLockedAndClosesAtOnce)
{
    // Logs in as the second user, so that the locked list has something other than its first entry
    // to show.
    answerLogin(1, {"Titok 26"});
    ASSERT_TRUE(TfrmNevjegy::ShowStartScreen());
    dialogs.answerModal([&](QDialog* d) {
        auto* w = static_cast<TfrmNevjegy*>(d);
        w->FormShow();
        w->FormActivate();
        EXPECT_EQ(w->cbUsers->currentIndex(), 1);
        EXPECT_FALSE(w->cbUsers->isEnabled());
        EXPECT_FALSE(w->e_jelszo->isEnabled());
        // isHidden gives the button's own state; isVisible would also be false if the window
        // itself were not shown.
        EXPECT_TRUE(w->Button2->isHidden());
        w->e_jelszo->setText("rossz");
        w->Button1Click();   // no password check in the about box
        return w->result();
    });
    TfrmNevjegy::ShowAboutBox();
    // The mode stays on after the box closes, which is why the fixture resets it at both ends.
    EXPECT_TRUE(AboutBoxMode);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserKind, "1");
}

TEST_F(Login, ActivationShowsTheInstallationAndRenewsTheServicePackStamp)
{
    {
        // The inner block ends the life of this table before the window reads the record.
        DbfTable t;
        t.setTableName(program.file("Data\\work.dbf"));
        t.open();
        t.edit();
        t.fieldByName("HASZNALAT").setAsString("2026.01.05 08:00:00");
        FirstUseStamp = "2026.01.05 08:00:00";   // the main window stamped it at start
        t.fieldByName("UT_ARCH").setAsString("2026.02.01 17:30:00");
        t.post();
    }
    window->FormShow();
    window->FormActivate();
    EXPECT_EQ(window->lblVerzio->text(), "1.01");
    EXPECT_EQ(window->lblHasznalat->text(), "2026.01.05 08:00:00");
    EXPECT_EQ(window->lblUtolsoArchivalasIdeje->text(), "2026.02.01 17:30:00");
    EXPECT_EQ(LastBackupStamp, "2026.02.01 17:30:00");
    EXPECT_EQ(window->lblKamaraiAzonositoNev->text(), "000000 Könyvvizsgáló");
    EXPECT_EQ(window->lblAlkalmazasMinosege->text(), kRoleMain);
    EXPECT_EQ(mainStatus.value(0), kRoleMain);
    EXPECT_EQ(window->PageControl1->currentIndex(), 1);
    // The installed record carries this version: the first login keeps the first-use date.
    EXPECT_EQ(workField("VERZIO"), "1.01");
    EXPECT_EQ(workField("HASZNALAT"), "2026.01.05 08:00:00");
    // Any other version starts the first use again.
    for (const char* other : {"v1.01", "", "1.00", "1.01x"}) {
        SCOPED_TRACE(other);
        {
            DbfTable t;
            t.setTableName(program.file("Data\\work.dbf"));
            t.open();
            t.edit();
            t.fieldByName("VERZIO").setAsString(QString::fromLatin1(other));
            t.fieldByName("HASZNALAT").setAsString("2026.03.01 09:00:00");
            t.post();
        }
        // The record was rewritten through another cursor, so the store's open tables are dropped
        // before the window reads it again.
        dm->CloseAll();
        // With "1.00" in the record, activation writes "1.01" and blanks the date 2026.03.01
        // 09:00:00.
        window->FormActivate();
        EXPECT_EQ(workField("VERZIO"), "1.01");
        EXPECT_EQ(workField("HASZNALAT"), "");
    }
    // Status texts of both status bars.
    EXPECT_TRUE(window->StatusPanel[0]->text() == "rendszergazda" ||
                window->StatusPanel[0]->text() == "nem rendszergazda");
    // Either text is accepted above, since it depends on the account running the tests, but both
    // bars must agree. The numbering differs: panels 0 and 1 here match panels 3 and 2 of the main
    // window.
    EXPECT_EQ(mainStatus.value(3), window->StatusPanel[0]->text());
    EXPECT_EQ(window->StatusPanel[1]->text(), SystemInfo::SystemIs64Bit() ? "64-bit" : "32-bit");
    EXPECT_EQ(mainStatus.value(2), window->StatusPanel[1]->text());
}

TEST_F(Login, NewsLinksOpenOnlyWebAndMailAddresses)
{
    const struct
    {
        const char* contents;
        bool opens;
    } cases[] = {
        {" https://www.kestro.hu/ujdonsagok ", true},
        {"http://example.hu", true},
        {"mailto:info@kestro.hu", true},
        {"HTTPS://EXAMPLE.HU", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.hu/upd.7z", false},
        {"Data\\Kestro26.chm", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        opened.clear();
        // Only the scheme decides: http, https and mailto pass, whatever their case and with
        // blanks around the address. Paths, scripts and other schemes open nothing.
        window->txNewsViewClicked(TextFields::HyperlinkField, QString::fromUtf8(c.contents));
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
    // With the links switched off nothing opens.
    window->txNews->setEnableHyperlinks(false);
    opened.clear();
    // An address of an accepted kind, so that only the switch can be what stops it.
    window->txNewsViewClicked(TextFields::HyperlinkField, "https://www.kestro.hu");
    EXPECT_TRUE(opened.isEmpty());
}

TEST(SystemInfoText, OperatingSystemProcessorAndMemoryLines)
{
    // PRETTY_NAME is taken rather than NAME, without its quotes, and the line ends of the two
    // kernel texts are dropped.
    EXPECT_EQ(SystemInfo::OsLine("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                                 "6.1.0-18-amd64\n", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\n"),
              "Debian GNU/Linux 12 (bookworm) (Build 6.1.0-18-amd64: #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1)");
    const QString cpus =
        "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\ncpu MHz\t\t: 1799.6\n\n"
        "processor\t: 1\nmodel name\t: Other CPU\ncpu MHz\t\t: 900.0\n";
    // Only the first processor counts, and 1799.6 is rounded to 1800.
    EXPECT_EQ(SystemInfo::CpuLine(cpus), "Intel® Core™ i5-8250U CPU @ 1.60GHz - 1800 MHz");
    // Without a "cpu MHz" line the speed comes from the second argument.
    EXPECT_EQ(SystemInfo::CpuLine("processor : 0\nmodel name : ARM Cortex\n", 1500),
              "ARM Cortex - 1500 MHz");
    // Kilobytes are divided by 1024 and cut, not rounded: 8153680 / 1024 is 7962.58 and gives
    // 7962. The usable amount comes from MemAvailable, not MemFree.
    EXPECT_EQ(SystemInfo::MemLine("MemTotal:       16307360 kB\nMemFree:  1000000 kB\nMemAvailable:   8153680 kB\n"),
              "15925 MB (felhasználható: 7962 MB)");
}

TEST_F(Login, AltF4KeepsTheStartScreenAndF1OpensTheHelp)
{
    // An empty file will do as the help, because the fixture's opener only records the address and
    // starts no program.
    QFile help(program.file("Data\\Kestro26.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    window->show();
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // Sent to the password field, so the key must work while a child control has the focus.
    QTest::keyClick(window->e_jelszo, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith("Data/Kestro26.chm"));
    window->Button2Click();
}

TEST_F(Login, AClickedNewsFieldReachesTheLinkCheck)
{
    // Emits the signal instead of calling the handler, so the connection is tested too. This
    // refusal alone would also pass with nothing connected; the web address after it proves the
    // link.
    emit window->txNews->ViewClicked(TextFields::HyperlinkField, "file:///etc/passwd");
    EXPECT_TRUE(opened.isEmpty());
    emit window->txNews->ViewClicked(TextFields::HyperlinkField, "https://www.kestro.hu/hirek");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl("https://www.kestro.hu/hirek"));
}

TEST_F(Login, LinkLabelsOpenTheirAddressAndChangeColourUnderTheMouse)
{
    TLnkLabel* link = window->LnkLabel1;
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    int clicks = 0;
    QObject::connect(link, &TLnkLabel::clicked, [&] { ++clicks; });
    window->show();
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(link->URL));
    // Switching the link off stops the opening but not the signal: two clicks are counted and one
    // address is opened.
    link->EnableLink = false;
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(clicks, 2);

    // Enter and leave events are sent directly, so the colours do not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_FALSE(link->font().underline());
    window->Button2Click();
}

TEST_F(Login, TheNewsAreShownAndTheLoginWorksWithoutThem)
{
    window->FormShow();
    window->FormActivate();
    EXPECT_TRUE(window->txNews->document()->toPlainText().contains("Újdonságok"));

    // Removed after the news were loaded once, so the next run must replace the old text and not
    // keep it.
    ASSERT_TRUE(QFile::remove(program.file("Data\\ujdonságok.doc")));
    answerLogin(0, {"Titok 26"});
    EXPECT_TRUE(TfrmNevjegy::ShowStartScreen());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(window->txNews->document()->toPlainText(), "Az újdonságok jelenleg nem érhetők el.");
    // These labels are still filled, so a missing news file does not cut the activation short.
    EXPECT_EQ(window->lblVerzio->text(), "1.01");
    EXPECT_FALSE(window->lblOS->text().isEmpty());
    EXPECT_FALSE(window->lblMem->text().isEmpty());
}
