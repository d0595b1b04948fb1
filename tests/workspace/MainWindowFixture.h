/*
 * Runs the main window together with the dialogs its commands open, over a dossier copied from the
 * templates. The dossier's files are made once per test in the constructor, while createMain can
 * be called again to start the program anew over the same files. Commands find the dialogs through
 * the shared frm pointers, so deleteMain and createMain keep those in step with the window that
 * owns them. Table helpers add the register, client and backup data a command reads, and
 * ScriptedDialogs records what was shown for modalsOf to count.
 */
#pragma once
// The main window with the dialogs its commands reach, over a dossier made from the
// installed templates of method "02" in a temporary program folder.
#include "common/ProgramFolder.h"
#include "common/TreeRows.h"
#include "common/ScriptedDialogs.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "core/uAboutBox.h"
#include "core/uDM.h"
#include "core/uNew.h"
#include "core/uOpen.h"
#include "core/uSave.h"
#include "core/uTorzsek.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetView.h"
#include "platform/text/TextControl.h"
#include "workspace/uMain.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include "chamber_report/uXMLStat.h"
#include "continuity/uArchive.h"
#include "continuity/uArchive2.h"
#include "continuity/uExcelInOut.h"
#include "continuity/uNyito.h"
#include "ledger/uFokarton.h"
#include "ledger/uTreeOrig.h"
#include "workspace/uCsoportosNyomtatas.h"

#include <functional>

// The clock stands at kNow while CurrentDate is kWorkingDate, so a test can see which of the two a
// command used.
inline const QDateTime kWorkingDate(QDate(2027, 3, 15), QTime(9, 0));
inline const QDateTime kNow(QDate(2027, 4, 2), QTime(14, 5, 6));

inline const QString kTextA1 = "10200";     // I.A1.doc
inline const QString kTextA2 = "10300";     // I.A2.doc
inline const QString kWorkbook = "10600";   // I.C.vts
inline const QString kChapter = "10000";    // the tree's first node

// The ending is kept apart so that the question of another command can be put together from its
// own beginning and this text.
inline const QString kCloseQuestionEnd =
    "le kell zárnom az aktuális dossziét.\r\n\r\nA dosszié mentése automatikusan "
    "megtörténik.\r\n\r\nIndulhat a folyamat ?";
// Built from kCloseQuestionEnd, so it has to stay below it: the two are initialised in the order
// of their definition.
inline const QString kMasterDataQuestion =
    "Az ügyféltörzs és a könyvvizsgáló adatainak karbantartása funkció elött, " + kCloseQuestionEnd;

// The plain text of a text document as the dossier holds it.
inline QString storedText(const QString& path)
{
    // A control of its own loads the file, so the result is what was saved, not what the open
    // window currently shows.
    TextControl reader;
    reader.LoadDocument(path, WordDocumentFormat);
    return reader.document()->toPlainText();
}

// Sends only the press, with no release. sendEvent delivers before it returns and does not take
// the event over, so a local object is enough and the effect can be checked on the next line.
inline void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
}

// An answer for a modal dialog that behaves as if the user had cancelled it, whichever dialog it
// is given.
inline int rejected(QDialog*)
{
    return QDialog::Rejected;
}

// A test starts with the window and its dialogs created and the dossier's values set, but with no
// tree loaded; openDossier does that.
struct MainCommands : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    QString folder;
    int ended = 0;

    MainCommands()
    {
        dm = &store;
        Formats::setNowForTesting(kNow);
        QDir().mkpath(program.file("Data\\Save\\AB_2026.01_2026.12_02"));
        folder = program.file("Data\\Save\\AB_2026.01_2026.12_02");
        const QString templates = program.file("Data\\Orig\\K");
        // QFile::copy neither makes folders nor overwrites, so the dossier folder has to exist,
        // and be without these files, by now.
        for (const QFileInfo& fi :
             QDir(templates).entryInfoList({"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
            EXPECT_TRUE(QFile::copy(fi.filePath(), folder + '/' + fi.fileName()));
        DossierRegister::WriteSettingsKey("AB", "2026.01", "2026.12", "2026.12.31", "02");
        createMain();
    }
    ~MainCommands() override
    {
        // The window is deleted while dm still points at the store, which as a member outlives
        // this body.
        deleteMain();
        dm = nullptr;
        AboutBoxMode = false;
        Formats::setNowForTesting(QDateTime());
    }

    void deleteMain()
    {
        // Deleting null does nothing, so the first call from createMain is harmless. The dialogs
        // go with their parent, which is why their pointers are only cleared; left as they were,
        // they would point at freed objects.
        delete frmMain;   // owns the dialogs
        frmMain = nullptr;
        frmNevjegy = nullptr;
        frmNew = nullptr;
        frmOpen = nullptr;
        frmSave = nullptr;
        frmTorzsek = nullptr;
        frmArchive = nullptr;
        frmEArchive = nullptr;
        frmNyito = nullptr;
        frmXML = nullptr;
        frmTreeOrig = nullptr;
        frmExcel_in_out = nullptr;
        frmCsoportosNyomtatas = nullptr;
    }
    // The main window with the dialogs its commands reach, as the program creates them,
    // and the open-dossier values of the dossier above.
    void createMain()
    {
        deleteMain();
        ResetDossierState();
        ended = 0;
        frmMain = new TfrmMain;
        // Replaces the end of the program by a count, so a command that quits leaves the test
        // running and ended tells how often it was asked. The window is deleted before the fixture
        // that the lambda refers to.
        frmMain->EndProgram = [this] { ++ended; };
        frmNevjegy = new TfrmNevjegy(frmMain);
        frmNew = new TfrmNew(frmMain);
        frmOpen = new TfrmOpen(frmMain);
        frmSave = new TfrmSave(frmMain);
        frmSave->fillMilliseconds = 10;
        frmTorzsek = new TfrmTorzsek(frmMain);
        frmArchive = new TfrmArchive(frmMain);
        frmEArchive = new TfrmEArchive(frmMain);
        frmNyito = new TfrmNyito(frmMain);
        frmXML = new TfrmXML(frmMain);
        frmTreeOrig = new TfrmTreeOrig(frmMain);
        frmExcel_in_out = new TfrmExcel_in_out(frmMain);
        frmCsoportosNyomtatas = new TfrmCsoportosNyomtatas(frmMain);
        // These values follow the window's creation because it sets some of them itself: the role
        // from the install settings and CurrentDate from the clock.
        InstallationRole = kRoleMain;
        CurrentDossierFolder = folder;
        CurrentClientId = "AB";
        CurrentPeriodFrom = "2026.01";
        CurrentPeriodTo = "2026.12";
        OpenedMethodCode = "02";
        CurrentMethod = "02";
        CurrentBalanceDate = "2026.12.31";
        CurrentClientName = "Alfa Kft.";
        MiscFolder = program.file("Data\\Misc") + '/';
        CurrentUserKind = "0";
        CurrentDate = kWorkingDate;
    }
    void setPassword(const QString& password)
    {
        // Loading first and saving the whole record keeps the other install settings as they are.
        InstallSettings s = InstallSettings::load();
        s.loginPassword = password;
        ASSERT_TRUE(s.save());
    }
    // The dossier open in the main window, as the open dialog leaves it.
    void openDossier()
    {
        frmMain->LoadDossierTree();
        frmMain->ShowWorkArea();
        frmMain->setWindowTitle(MainCaptionOpen("Alfa Kft.", "2026.01", "2026.12", "02"));
    }
    void click(const QString& id)
    {
        QTreeWidgetItem* item = frmMain->FindNode(id);
        // On a missing node this leaves click only; the test itself continues.
        ASSERT_NE(item, nullptr) << id.toStdString();
        frmMain->FocusNode(item);
        frmMain->vstTreeClick();
    }
    void type(const QString& s) { frmMain->pnlWord->InsertText(s); }
    // The stamp expected on anything written while the clock stands at kNow.
    QString stamp() const { return Formats::RecordStamp(kNow); }
    // The settings record's time of the last backup.
    void setLastBackup(const QString& stamp)
    {
        DbfTable t;
        t.setTableName(program.file("Data\\work.dbf"));
        t.open();
        t.first();
        t.edit();
        t.fieldByName("UT_ARCH").setAsString(stamp);
        t.post();
        t.close();
    }
    // Adds the register's row only. No dossier folder is made for it, so a test that opens the
    // dossier has to provide the files as well.
    void addRegisterRow(const QString& id, const QString& from, const QString& to,
                        const QString& method, const QString& location, int openingMade)
    {
        DbfTable t;
        t.setTableName(program.file("Data\\save.dbf"));
        t.open();
        t.append();
        t.fieldByName("ID").setAsString(id);
        t.fieldByName("TOL").setAsString(from);
        t.fieldByName("IG").setAsString(to);
        t.fieldByName("MODSZER").setAsString(method);
        t.fieldByName("HOL_VAN").setAsString(location);
        t.fieldByName("NYITOKEPZ").setAsInteger(openingMade);
        t.post();
        t.close();
    }
    void addClient(const QString& id, const QString& name)
    {
        DbfTable t;
        t.setTableName(program.file("Data\\partner.dbf"));
        t.open();
        t.append();
        t.fieldByName("PA_AZON").setAsString(id);
        t.fieldByName("PA_HNEV1").setAsString(name);
        // The short name takes the first 30 characters: a name of 35 loses its last 5 here but
        // stays whole in PA_HNEV1.
        t.fieldByName("PA_RNEV").setAsString(name.left(30));
        t.post();
        t.close();
    }
    int modalsOf(const QString& objectName) const
    {
        int n = 0;
        // The comparison adds 1 for a modal dialog of that object name and 0 for any other record,
        // so message boxes and file choosers are not counted.
        for (const auto& s : dialogs.shown())
            n += s.kind == "modal" && s.text == objectName;
        return n;
    }
};

