/*
 * Builds a program folder with one client and one dossier on disk and points the shared dossier
 * variables at them. The free helpers open the dBase files themselves, so a test can prepare or
 * check a table apart from the window. The constructor leaves the dossier's values set but no tree
 * loaded, so openTree has to come before a click. A click then goes through the window's own focus
 * and load steps, and text reads what the text control holds afterwards. The destructor removes
 * the window, the store pointer and the fixed time.
 */
#pragma once
// The main window over a dossier of method "02" made from the installed templates, in a
// temporary program folder; what the tests of the attachments, the worksheet rules and
// the stamps start from.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TreeRows.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetView.h"
#include "platform/text/TextControl.h"
#include "workspace/uMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace dossier_window {

// The two differ so that a value taken from CurrentDate (2027-03-15) can be told from one taken
// from the clock (2027-04-02).
inline const QDateTime kWorkingDate(QDate(2027, 3, 15), QTime(9, 0));
inline const QDateTime kNow(QDate(2027, 4, 2), QTime(14, 5, 6));

// Writes fields into the first row of a table, or into a new row.
inline void setRow(const QString& file, const QHash<QString, QString>& values, bool append = false)
{
    DbfTable t;
    t.setTableName(file);
    t.open();
    if (append) {
        t.append();
    } else {
        // Only the fields named in values are set; the others of the first row keep what they
        // hold.
        t.first();
        t.edit();
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        t.fieldByName(it.key()).setAsString(it.value());
    t.post();
    t.close();
}

// Every row of a table as field -> trimmed text, in file order.
inline QList<QHash<QString, QString>> rows(const QString& file, const QStringList& fields)
{
    QList<QHash<QString, QString>> out;
    DbfTable t;
    t.setTableName(file);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        QHash<QString, QString> r;
        for (const QString& f : fields)
            r.insert(f, t.fieldByName(f).asString().trimmed());
        out << r;
    }
    t.close();
    return out;
}

struct DossierWindow : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    QString folder;
    QString templates;

    DossierWindow()
    {
        // The store, the reset state and the clock come before the window, because its creation
        // already reads the settings record and the current time.
        dm = &store;
        ResetDossierState();
        Formats::setNowForTesting(kNow);
        frmMain = new TfrmMain;
        setRow(program.file("Data\\partner.dbf"),
               {{"PA_AZON", "AB"}, {"PA_HNEV1", "Alfa Kft."}, {"PA_RNEV", "Alfa"},
                {"PA_IRSZAM", "6720"}, {"PA_HELYSEG", "Szeged"}, {"PA_UTCA", "Kárász utca"},
                {"PA_HAZSZAM", "5."}, {"CEGBEJSZAM", "06-09-000111"}},
               true);
        setRow(program.file("Data\\ceg.dbf"),
               {{"KV_NEV", "Kovács Éva"}, {"KO_NEV", "Szabó Ödön"}, {"KV_IRSZAM", "1011"},
                {"KV_TELEP", "Budapest"}, {"KV_UTCA", "Fő utca"}, {"KV_HAZSZAM", "1."},
                {"KV_KAMARA", "001234"}, {"IRSZAM", "1012"}, {"TELEPULES", "Budapest"},
                {"UTCA", "Mész utca"}, {"HAZSZAM", "2."}, {"NEV_R", "Audit & Társa"},
                {"NEV_H", "Audit & Társa Könyvvizsgáló Kft."}, {"CEGBIRO", "01-06-111111"},
                {"KAMARA", "K-555"}, {"ADOSZAM", "11111111-2-41"}});
        DossierRegister::WriteSettingsKey("AB", "2026.01", "2026.12", "2026.12.31", "02");
        templates = program.file("Data\\Orig\\K");
        // The folder name joins the values of the register key above: client AB, period 2026.01 to
        // 2026.12, method 02.
        folder = program.file("Data\\Save\\AB_2026.01_2026.12_02");
        QDir().mkpath(folder);
        for (const QFileInfo& fi :
             QDir(templates).entryInfoList({"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
            EXPECT_TRUE(QFile::copy(fi.filePath(), folder + '/' + fi.fileName()));
        CurrentDossierFolder = folder;
        OpenedMethodCode = "02";
        CurrentMethod = "02";
        CurrentBalanceDate = "2026.12.31";
        CurrentClientName = "Alfa Kft.";
        CurrentClientId = "AB";
        MiscFolder = program.file("Data\\Misc") + '/';
        CurrentUserKind = "0";
        // Creating the window sets CurrentDate from the clock, so the working date would be lost
        // if it were assigned before that.
        CurrentDate = kWorkingDate;
        frmMain->dlgCsatolasok = program.documents();
    }
    ~DossierWindow() override
    {
        // The window goes first, while dm still points at the store; the members themselves are
        // destroyed only after this body.
        delete frmMain;
        frmMain = nullptr;
        dm = nullptr;
        Formats::setNowForTesting(QDateTime());
    }

    void openTree()
    {
        frmMain->LoadDossierTree();
        frmMain->ShowWorkArea();
    }
    QTreeWidgetItem* node(const QString& id) { return frmMain->FindNode(id); }
    // A click as the user makes it: the focus moves (which saves the node left), then
    // the click loads.
    void click(const QString& id)
    {
        QTreeWidgetItem* item = node(id);
        // A failed ASSERT returns from click only, so the calling test goes on with nothing
        // clicked.
        ASSERT_NE(item, nullptr) << id.toStdString();
        frmMain->FocusNode(item);
        frmMain->vstTreeClick();
    }
    QString text() const { return frmMain->pnlWord->document()->toPlainText(); }
};

} // namespace dossier_window
