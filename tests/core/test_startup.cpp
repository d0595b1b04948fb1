#include "app/StartUp.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "chamber_report/uXMLStat.h"
#include "core/Formats.h"
#include "core/uAboutBox.h"
#include "core/uDM.h"
#include "platform/shell/AccentRoom.h"
#include "platform/shell/SingleInstance.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
struct StartUpTest : ::testing::Test
{
    void SetUp() override { saved = Formats::current(); }
    void TearDown() override
    {
        Formats::set(saved);
        delete frmMain;   // owns every other window
        frmMain = nullptr;
        delete dm;
        dm = nullptr;
    }
    Formats::Settings saved;
    ProgramFolder program;
};

const char* const kOrder[] = {
    "dm", "frmMain", "frmPreview", "frmNevjegy", "frmArchive", "frmEArchive",
    "frmCsoportosNyomtatas", "frmExcel_in_out", "frmExpImpProgress", "frmExportType", "frmXML",
    "frmImportTipusa", "frmLoading", "frmMainXML", "frmNew", "frmExportTipusa", "frmNyito",
    "frmOpen", "frmSave", "frmTorzsek", "frmTreeOrig", "frmPartnerImport", "frmXMLAdatok",
    "frmXMLReports", "frmXMLStat"};
} // namespace

TEST_F(StartUpTest, CreatesEveryWindowObjectInOrderHiddenButTheMainWindow)
{
    ScriptedDialogs dialogs;
    const QStringList order = StartUp::CreateWindowObjects();
    QStringList expected;
    for (const char* n : kOrder)
        expected << n;
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    ASSERT_NE(frmMain, nullptr);
    // Every other window exists, hidden, with its class and caption.
    const struct { const char* object; const char* cls; const char* caption; } windows[] = {
        {"frmLoading", "TfrmLoading", "frmLoading"},
        {"frmExportType", "TfrmExportType", "frmExportType"},
        {"frmOpen", "TfrmOpen", "Könyvvizsgálati dokumentáció dosszié megnyítása"},
        {"frmNew", "TfrmNew", "Új könyvvizsgálati dokumentáció dosszié létrehozzása"},
        {"frmXMLStat", "TfrmXMLStat", "2019. évi MKVK egységes adatszolgáltatás"},
        {"frmNevjegy", "TfrmNevjegy", "Audit Vandrel 2026 névjegy"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.object);
        auto* widget = frmMain->findChild<QWidget*>(w.object);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), w.cls);
        EXPECT_EQ(widget->windowTitle(), QString::fromUtf8(w.caption));
        EXPECT_FALSE(widget->isVisible());
    }
    for (const char* b : {"Button1", "Button2", "Button3"})
        EXPECT_NE(frmMain->findChild<QWidget*>("frmExportType")->findChild<QWidget*>(b), nullptr);
    // No dossier is open after start-up.
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_EQ(frmMain->windowTitle(), MainTitle);
    EXPECT_EQ(PeriodMonths.size(), 36);
}

TEST_F(StartUpTest, AFailingCreationIsShownAndStartUpGoesOn)
{
    // Without the settings record the data store's creation fails; the error is shown and
    // every window is still created.
    ASSERT_TRUE(QFile::remove(program.file("Data\\work.dbf")));
    ScriptedDialogs dialogs;
    const QStringList order = StartUp::CreateWindowObjects();
    EXPECT_EQ(order.size(), 25);
    // The data store's creation and the main window's reading of the settings both fail.
    ASSERT_GE(dialogs.shown().size(), 1);
    for (const auto& shown : dialogs.shown()) {
        EXPECT_EQ(shown.title, "Hiba");
        EXPECT_TRUE(shown.text.contains("work.dbf")) << shown.text.toStdString();
    }
    EXPECT_NE(frmMain, nullptr);
}

TEST_F(StartUpTest, RunSetsFormatsAndRebuildsMissingIndexCatalogues)
{
    ASSERT_TRUE(QFile::remove(program.file("Data\\partner.mdx")));
    ASSERT_TRUE(QFile::remove(program.file("Data\\save.mdx")));
    ScriptedDialogs dialogs;
    ASSERT_TRUE(StartUp::Run());
    EXPECT_TRUE(QFile::exists(program.file("Data\\partner.mdx")));
    EXPECT_TRUE(QFile::exists(program.file("Data\\save.mdx")));
    EXPECT_EQ(Formats::dateToText(QDate(2026, 12, 31)), "2026.12.31.");
    for (DbfTable* t : dm->tables())
        EXPECT_FALSE(t->active()) << t->objectName().toStdString();
    // The rebuilt register is ordered by its tags.
    Tdm::OpenTable(dm->tblSave, "Data\\save.dbf", "Data\\save.mdx", "ID_IG");
    EXPECT_EQ(dm->tblSave->indexName(), "ID_IG");
    dm->tblSave->close();
}

TEST_F(StartUpTest, ARegisterHeldByAnotherProgramStopsStartUpWithTheEngineMessage)
{
    ScriptedDialogs dialogs;
    DbfTable holder;
    holder.setTableName(program.file("Data\\save.dbf"));
    holder.open();   // a shared holder is enough to make the exclusive open fail
    EXPECT_FALSE(StartUp::Run());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("save.dbf"));
    holder.close();
}

TEST(SingleInstance, ASecondCopyFindsTheFirstAndAsksItToComeForward)
{
    const QString title = QStringLiteral("Kestro 26 teszt %1").arg(QCoreApplication::applicationPid());
    SingleInstance first(title);
    EXPECT_FALSE(first.activateRunningCopy(200));
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    SingleInstance second(title);
    EXPECT_TRUE(second.activateRunningCopy());
    EXPECT_TRUE(spy.wait(2000));
    // Another title (another program) is not taken for a running copy.
    SingleInstance other(title + " más");
    EXPECT_FALSE(other.activateRunningCopy(200));
}

// Every window the program creates, shown as it is first shown, fits a 1024×768 screen with
// a title bar above it and has the room its controls need. The ledger window is left out.
TEST_F(StartUpTest, EveryWindowFitsTheSmallestScreen)
{
    ScriptedDialogs dialogs;
    QObject* accents = AccentRoom::install(*qApp);
    StartUp::CreateWindowObjects();
    ASSERT_NE(frmMain, nullptr);
    const int titleBar = 30;
    QStringList checked;
    for (QWidget* w : frmMain->findChildren<QWidget*>()) {
        if (!w->isWindow() || w->objectName() == QLatin1String("frmXML") ||
            !qobject_cast<QDialog*>(w))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        QApplication::processEvents();
        QApplication::processEvents();
        const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(w->width(), 1024);
        EXPECT_LE(w->height() + titleBar, 768);
        EXPECT_GE(w->width(), min.width()) << "squeezed";
        EXPECT_GE(w->height(), min.height()) << "squeezed";
        // A window placed by hand keeps its controls in one content widget.
        if (QWidget* content = w->findChild<QWidget*>("content", Qt::FindDirectChildrenOnly))
            EXPECT_GE(content->height(), content->minimumSizeHint().height()) << "squeezed";
        w->hide();
        checked << w->objectName();
    }
    EXPECT_TRUE(checked.contains("frmNew") && checked.contains("frmTorzsek")) << checked.join(' ').toStdString();
    delete accents;
}

// The end of a run takes the windows down before the data store they show, and clears the
// globals that named them.
TEST_F(StartUpTest, TearDownTakesTheWindowsDownBeforeTheStore)
{
    ScriptedDialogs dialogs;
    StartUp::CreateWindowObjects();
    ASSERT_NE(frmMain, nullptr);
    ASSERT_NE(dm, nullptr);
    // The data sources are what a view holds on to; each must go after the last window.
    QStringList gone;
    QObject::connect(frmMain, &QObject::destroyed, [&] { gone << "frmMain"; });
    QObject::connect(frmNevjegy, &QObject::destroyed, [&] { gone << "frmNevjegy"; });
    QObject::connect(dm->dsrPartner, &QObject::destroyed, [&] { gone << "dsrPartner"; });
    QObject::connect(dm->tblPartner, &QObject::destroyed, [&] { gone << "tblPartner"; });
    QObject::connect(dm, &QObject::destroyed, [&] { gone << "dm"; });
    StartUp::TearDown();
    // A table goes with the store, after the store has said it goes.
    EXPECT_EQ(gone, QStringList({"frmNevjegy", "frmMain", "dsrPartner", "dm", "tblPartner"}));
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(frmNevjegy, nullptr);
    EXPECT_EQ(frmXMLStat, nullptr);
    EXPECT_EQ(dm, nullptr);
}
