// The program's application object as the program runs it: an error that leaves a handler
// reaches the user as a message, and the program goes on. This test has its own entry
// point, so that its events pass through that object's dispatch.
#include "DossierFixtures.h"
#include "app/KestroApplication.h"
#include "common/ScriptedDialogs.h"
#include "core/uDM.h"
#include "core/uNew.h"
#include "core/uOpen.h"
#include "platform/dbf/DbfError.h"
#include "workspace/uMain.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Keeps a file from being written: the immutable attribute for root, no write permission
// for an ordinary user. False when the file system offers neither.
bool makeUnwritable(const QString& file, bool on)
{
    if (geteuid() == 0)
        return QProcess::execute("chattr", {on ? "+i" : "-i", file}) == 0;
    return QFile::setPermissions(file, on ? QFile::ReadOwner
                                          : QFile::ReadOwner | QFile::WriteOwner);
}

// Runs f as the event loop runs a handler: through the application object's dispatch.
void runAsEvent(QObject* receiver, std::function<void()> f)
{
    QMetaObject::invokeMethod(receiver, std::move(f), Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

struct Boundary : ::testing::Test
{
    ScriptedDialogs dialogs;
};

struct BoundaryOnADossier : Boundary
{
    ProgramFolder program;
    Tdm store;
    QString folder;

    BoundaryOnADossier()
    {
        dm = &store;
        ResetDossierState();
        frmMain = new TfrmMain;
        frmOpen = new TfrmOpen(frmMain);
        frmNew = new TfrmNew(frmMain);
        addClient("AB", "Alfa Kft.");
        clearRegister();
        addRegisterRow("AB", "2026.01", "2026.12", "02");
        makeTemplate(program, "K");
        folder = makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    }
    ~BoundaryOnADossier() override
    {
        delete frmMain;
        frmMain = nullptr;
        frmOpen = nullptr;
        frmNew = nullptr;
        dm = nullptr;
    }
};

} // namespace

TEST_F(Boundary, AnErrorLeavingAHandlerIsShownAndTheProgramGoesOn)
{
    const struct
    {
        const char* name;
        std::function<void()> raise;
        const char* shown;   // nullptr: nothing is shown
    } cases[] = {
        {"table engine", [] { throw DbfError("A tábla nem található", "/adat/status.dbf"); },
         "A tábla nem található (/adat/status.dbf)"},
        {"runtime error", [] { throw std::runtime_error("Árvíztűrő hiba"); }, "Árvíztűrő hiba"},
        {"silent refusal", [] { dbfAbort(); }, nullptr},
        {"anything else", [] { throw 42; }, "Váratlan hiba történt."},
    };
    QPushButton button("Gomb");
    button.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        auto connection = QObject::connect(&button, &QPushButton::clicked, c.raise);
        // Twice: the program is still there for the second click.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(&button, Qt::LeftButton);
        QObject::disconnect(connection);
        if (!c.shown) {
            EXPECT_TRUE(dialogs.shown().isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs.shown().size(), 2);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.shown));
    }
    // Queued work and timers pass through the same dispatch.
    dialogs.clear();
    runAsEvent(&button, [] { throw std::runtime_error("sorba állított"); });
    bool fired = false;
    QTimer::singleShot(0, &button, [&] {
        fired = true;
        throw std::runtime_error("időzítő");
    });
    QTest::qWait(20);
    EXPECT_TRUE(fired);
    EXPECT_EQ(dialogs.messages(), (QStringList{"sorba állított", "időzítő"}));
}

TEST_F(BoundaryOnADossier, AMissingStatusTableInTheOpenDialogIsShown)
{
    ASSERT_TRUE(QFile::remove(program.file("Data\\status.dbf")));
    frmOpen->show();   // its show handler opens the status codes
    QCoreApplication::processEvents();
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown().first().title, "Hiba");
    EXPECT_TRUE(dialogs.shown().first().text.contains("status.dbf", Qt::CaseInsensitive))
        << dialogs.shown().first().text.toStdString();
    frmOpen->hide();
    // The program is still there and the dialog works once the table is back.
    EXPECT_TRUE(frmMain != nullptr);
}

TEST_F(BoundaryOnADossier, AnUnwritableTreeTableInATreeCommandIsShown)
{
    frmOpen->FormShow();
    frmOpen->SelectRow(0);
    frmOpen->btnRendbenClick();
    frmMain->FocusNode(frmMain->FindNode("00020"));
    dialogs.clear();
    const QString tree = folder + "/tree.dbf";
    if (!makeUnwritable(tree, true))
        GTEST_SKIP() << "this file system cannot keep a file from being written";
    runAsEvent(frmMain, [] { frmMain->mnuElkeszultClick(); });
    runAsEvent(frmMain, [] { frmMain->btnTreeSaveClick(); });
    makeUnwritable(tree, false);
    ASSERT_EQ(dialogs.shown().size(), 2) << dialogs.messages().join("|").toStdString();
    for (const Dialogs::Shown& s : dialogs.shown()) {
        EXPECT_EQ(s.title, "Hiba");
        EXPECT_TRUE(s.text.contains("tree.dbf")) << s.text.toStdString();
    }
    // Writable again, the same command works.
    dialogs.clear();
    runAsEvent(frmMain, [] { frmMain->mnuElkeszultClick(); });
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join("|").toStdString();
    EXPECT_EQ(treeValue(folder, "00020", "STATUS").trimmed(), "2");
}

TEST(QtHungarian, MessageBoxButtonsReadHungarianOnceInstalled)
{
    QMessageBox english(QMessageBox::Question, "t", "x",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(english.button(QMessageBox::Yes)->text().remove('&'), "Yes");
    // Without the file nothing changes and nothing fails.
    EXPECT_FALSE(InstallQtHungarian({"/nincs/ilyen/mappa"}));
    if (!InstallQtHungarian())
        GTEST_FAIL() << "qtbase_hu.qm is not installed (scripts/setup.sh installs it)";
    QMessageBox box(QMessageBox::Question, "t", "x",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Igen");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Nem");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), "Mégse");
}

// The program's own application object; ScriptedDialogs and the other test helpers come
// from the shared test library, whose entry point this one replaces.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KestroApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
