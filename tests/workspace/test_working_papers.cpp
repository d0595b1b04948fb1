// Opening and saving working papers in the main window, on a dossier made from the
// installed templates of method "02" in a temporary program folder.
#include "DossierWindow.h"

#include "common/ProgramFolder.h"
#include "common/TreeRows.h"
#include "common/ScriptedDialogs.h"
#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetGrid.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/DesktopApps.h"
#include "platform/text/TextControl.h"
#include "workspace/KeptEdits.h"
#include "workspace/uMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using dossier_window::kNow;
using dossier_window::kWorkingDate;
using dossier_window::setRow;

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Keeps a file from being replaced: the immutable attribute for root, a read-only folder
// for an ordinary user.
bool freeze(const QString& file, bool on)
{
    if (geteuid() == 0)
        return QProcess::execute("chattr", {on ? "+i" : "-i", file}) == 0;
    const auto perms = on ? QFile::ReadOwner | QFile::ExeOwner
                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return QFile::setPermissions(QFileInfo(file).absolutePath(), perms);
}

// Every "~Marker~" left in a text.
QStringList markers(const QString& text)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("~[A-Za-z_áéíóöőúüűÁÉÍÓÖŐÚÜŰ]+~"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}

struct WorkingPapers : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    QString folder;
    QString templates;

    WorkingPapers()
    {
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
               {{"KV_IRSZAM", "1011"}, {"KV_TELEP", "Budapest"}, {"KV_UTCA", "Fő utca"},
                {"KV_HAZSZAM", "1."}, {"KV_KAMARA", "001234"}, {"IRSZAM", "1012"},
                {"TELEPULES", "Budapest"}, {"UTCA", "Mész utca"}, {"HAZSZAM", "2."},
                {"CEGBIRO", "01-06-111111"}, {"KAMARA", "K-555"}, {"ADOSZAM", "11111111-2-41"}});
        DossierRegister::WriteSettingsKey("AB", "2026.01", "2026.12", "2026.12.31", "02");

        // A dossier as the new-dossier dialog makes it: the template's tables and workbooks.
        templates = program.file("Data\\Orig\\K");
        folder = program.file("Data\\Save\\AB_2026.01_2026.12_02");
        QDir().mkpath(folder);
        for (const QFileInfo& fi : QDir(templates).entryInfoList(
                 {"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
            EXPECT_TRUE(QFile::copy(fi.filePath(), folder + '/' + fi.fileName()));

        CurrentDossierFolder = folder;
        OpenedMethodCode = "02";
        CurrentMethod = "02";
        CurrentBalanceDate = "2026.12.31";
        CurrentClientName = "Alfa Kft.";
        AuditorTaxId = "11111111-2-41";
        MiscFolder = program.file("Data\\Misc") + '/';
        CurrentUserKind = "0";
        CurrentDate = kWorkingDate;
    }
    ~WorkingPapers() override
    {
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
        ASSERT_NE(item, nullptr) << id.toStdString();
        frmMain->FocusNode(item);
        frmMain->vstTreeClick();
    }
    // A keyboard move: the focus only.
    void moveTo(const QString& id) { frmMain->FocusNode(node(id)); }
    QString text() const { return frmMain->pnlWord->document()->toPlainText(); }
    void type(const QString& s) { frmMain->pnlWord->InsertText(s); }
    // A cell the user types into: the book recalculates.
    void enter(int row, int col, double v) { frmMain->pnlExcel->SetCellNumberAt(row, col, v); }
    QString stamp() const { return Formats::RecordStamp(kNow); }
};

// Ids of the installed method "02" template used below.
const QString kTextA1 = "10200";      // I.A1.doc
const QString kTextA2 = "10300";      // I.A2.doc
const QString kWorkbook = "10600";    // I.C.vts, sheet 1
const QString kWorkbook2 = "12300";   // II.A1.vts
const QString kTextRef = "10900";     // Data\Misc\PMT_utmutato.doc
const QString kSheetRef = "30900";    // Data\Misc\Mintavetel.vts
const QString kB51 = "15700";         // II/B5.1, II.B5_kieg.vts
const QString kChapter = "10000";

} // namespace

TEST_F(WorkingPapers, TemplateTreeLoadsNestedWithoutItsHiddenRows)
{
    openTree();
    ASSERT_NE(node(kTextA1), nullptr);
    EXPECT_EQ(NodeRecord(node(kTextA1)->parent())->ID, "10100");
    EXPECT_EQ(NodeRecord(node("10100")->parent())->ID, kChapter);
    EXPECT_EQ(node(kChapter)->parent(), nullptr);
    // "II/B5." is kept for old dossiers but hidden; its sibling stands under II/B.
    EXPECT_EQ(node("15800"), nullptr);
    ASSERT_NE(node(kB51), nullptr);
    EXPECT_EQ(NodeRecord(node(kB51))->LEVEL, 3);
    EXPECT_EQ(NodeRecord(node(kB51)->parent())->LEVEL, 2);
}

TEST_F(WorkingPapers, PlaceholderValuesFollowTheDossierAndTheSigner)
{
    PlaceholderSource src = PlaceholderSource::read();
    EXPECT_EQ(src.MEGNEVEZES.trimmed(), "Alfa Kft.");
    auto value = [](const QList<Placeholder>& list, const QString& marker) {
        for (const Placeholder& p : list)
            if (p.marker == marker)
                return p.replace ? p.replacement : QString("<kept>");
        return QString("<missing>");
    };
    const QList<Placeholder> text = TextDocumentPlaceholders(src);
    ASSERT_EQ(text.size(), 20);
    const struct { const char* marker; const char* expected; } rows[] = {
        {"~FejUgyfel~", "Ügyfél neve: Alfa Kft."},
        {"~FejDatum~", "Dátum: 2027.03.15"},
        {"~FejForduloNap~", "Fordulónap: 2026.12.31"},
        {"~Kv_AdóazonosítóJel~", "11111111-2-41"},
        {"~FejKeszitette~", "Készítette: Könyvvizsgáló"},
        {"~Kv_Nev~", "Könyvvizsgáló"},
        {"~Kv_Cim~", "1011 Budapest Fő utca 1."},
        {"~Kv_KamaraiBej~", "001234"},
        {"~Ugyfel_Nev~", "Alfa Kft."},
        {"~Ugyfel_Cim~", "6720 Szeged Kárász utca 5."},
        {"~Ugyfel_CegBejSzam~", "06-09-000111"},
        {"~KvCeg_Nev~", "Könyvvizsgáló Betéti Társaság"},
        {"~KvCeg_Cim~", "1012 Budapest Mész utca 2."},
        {"~KvCeg_CegBej~", "01-06-111111"},
        {"~KvCeg_Kamaraibej~", "K-555"},
        {"~Fordulonap_Datum~", "2026.12.31"},
        {"~Fordulonap_Ev~", "2026"},
        {"~Fordulonap_ElozoEv~", "2025"},
        {"~Fordulonap_KovetoEv~", "2027"},
        {"~Fordulonap_KovEv~", "2027"},
    };
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(text[i].marker, QString::fromUtf8(rows[i].marker)) << i;
        EXPECT_EQ(value(text, rows[i].marker), QString::fromUtf8(rows[i].expected))
            << rows[i].marker;
    }
    QList<Placeholder> sheet = WorksheetPlaceholders(src);
    ASSERT_EQ(sheet.size(), 5);
    EXPECT_EQ(value(sheet, "~FORDULONAP~"), "2026.12.31");
    EXPECT_EQ(value(sheet, "~FORDDATUM~"), "2026.12.31");
    EXPECT_EQ(value(sheet, "~DATUM~"), "2027.03.15");
    EXPECT_EQ(value(sheet, "~UGYFELNEV~"), "Alfa Kft.");
    EXPECT_EQ(value(sheet, "~KESZITETTE~").trimmed(), "Könyvvizsgáló");

    CurrentUserKind = "1";
    EXPECT_EQ(value(TextDocumentPlaceholders(src), "~FejKeszitette~"),
              "Készítette: Közreműködő (közreműködő)");
    EXPECT_EQ(value(WorksheetPlaceholders(src), "~KESZITETTE~"), "Közreműködő (közreműködő)");
    CurrentUserKind = "2";
    EXPECT_EQ(value(TextDocumentPlaceholders(src), "~FejKeszitette~"), "<kept>");
    EXPECT_EQ(value(WorksheetPlaceholders(src), "~KESZITETTE~"), "<kept>");

    CurrentBalanceDate = "20x6.12.31";
    EXPECT_THROW(TextDocumentPlaceholders(src), std::exception);
}

// Every installed text of the method and a workbook, opened for the first time, come with
// every marker filled, for the auditor and for the co-worker.
TEST_F(WorkingPapers, FirstVisitFillsEveryPlaceholderForBothSigners)
{
    openTree();
    for (const char* kind : {"0", "1"}) {
        SCOPED_TRACE(kind);
        CurrentUserKind = kind;
        const QString signer = QString(kind) == "0"
                                   ? QString("Készítette: Könyvvizsgáló")
                                   : QString("Készítette: Közreműködő (közreműködő)");
        int texts = 0;
        for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it) {
            const DossierTreeNode rec = *NodeRecord(*it);
            if (rec.TYPE != "1")
                continue;
            click(rec.ID);
            ++texts;
            EXPECT_EQ(LoadedNodeId, rec.ID);
            EXPECT_TRUE(frmMain->pnlWord->isVisibleTo(frmMain));
            EXPECT_EQ(markers(text()), QStringList()) << rec.NAME.toStdString();
            if (rec.ID == kTextA2) {
                // Its fill-in fields are marked blue and underlined, the caret back at the
                // start with nothing selected.
                TextControl* w = frmMain->pnlWord;
                EXPECT_EQ(w->SelStart(), 0);
                EXPECT_EQ(w->SelLength(), 0);
                const int field = w->NextTextField(0);
                ASSERT_NE(field, 0);
                w->setFieldCurrent(field);
                w->setSelStart(w->FieldStart() + 1);
                EXPECT_EQ(w->ForeColor(), QColor(0, 0, 255));
                EXPECT_TRUE(w->FontUnderline());
                w->setSelStart(0);
                EXPECT_TRUE(text().contains("Ügyfél neve: Alfa Kft.")) << text().toStdString();
                EXPECT_TRUE(text().contains("Dátum: 2027.03.15"));
                EXPECT_TRUE(text().contains(signer));
                EXPECT_TRUE(text().contains("6720 Szeged Kárász utca 5."));
            }
        }
        EXPECT_GT(texts, 10);
        EXPECT_TRUE(dialogs.shown().isEmpty());
        // Nothing was edited: the texts were not written into the dossier.
        EXPECT_FALSE(QFileInfo::exists(folder + "/I.A2.doc"));

        // Each round a workbook not opened before: once left, a workbook keeps its filled
        // header in the dossier.
        click(QString(kind) == "0" ? kWorkbook : kWorkbook2);
        EXPECT_TRUE(frmMain->pnlExcel->isVisibleTo(frmMain));
        EXPECT_EQ(frmMain->pnlExcel->CellText(1, 1), "Ügyfél neve: Alfa Kft.");
        EXPECT_EQ(frmMain->pnlExcel->CellText(1, 4), "Dátum: 2027.03.15");
        EXPECT_EQ(frmMain->pnlExcel->CellText(2, 1), "Fordulónap: 2026.12.31");
        EXPECT_EQ(frmMain->pnlExcel->CellText(2, 4),
                  QString(kind) == "0" ? "Készítette: Könyvvizsgáló"
                                       : "Készítette: Közreműködő (közreműködő)");
        EXPECT_FALSE(frmMain->pnlExcel->EnableProtection());
        EXPECT_EQ(frmMain->trkZoom->maximum(), 400);
        click(kChapter);   // leaves the workbook; the next round loads it again
    }
}

TEST_F(WorkingPapers, EditedDocumentsAreWrittenAndStampedAndReopenFromTheDossier)
{
    openTree();
    click(kTextA2);
    EXPECT_EQ(frmMain->trkZoom->maximum(), 1000);
    type("Saját megjegyzés. ");
    frmMain->trkZoom->setValue(150);
    click(kWorkbook);

    // The text went into the dossier with the working date on its date line.
    ASSERT_TRUE(QFileInfo::exists(folder + "/I.A2.doc"));
    EXPECT_EQ(treeValue(folder, kTextA2, "STATUS"), "1");
    EXPECT_EQ(treeValue(folder, kTextA2, "DATETIME"), stamp());
    EXPECT_EQ(treeValue(folder, kTextA2, "ZOOM"), "150");
    EXPECT_EQ(NodeRecord(node(kTextA2))->STATUS, "1");
    EXPECT_EQ(NodeRecord(node(kTextA2))->ZOOM, 150);

    // A workbook edit, with another working date and the co-worker signing.
    CurrentDate = QDateTime(QDate(2027, 5, 20), QTime(8, 0));
    CurrentUserKind = "1";
    enter(20, 2, 4321);
    frmMain->trkZoom->setValue(90);
    click(kTextA1);
    EXPECT_EQ(treeValue(folder, kWorkbook, "STATUS"), "1");
    EXPECT_EQ(treeValue(folder, kWorkbook, "DATETIME"), stamp());
    EXPECT_EQ(treeValue(folder, kWorkbook, "ZOOM"), "90");
    SheetBook saved;
    short t = 12;
    saved.ReadWorkbook(folder + "/I.C.vts", t);
    EXPECT_EQ(saved.CellNumber(1, 20, 2), 4321);
    EXPECT_EQ(saved.CellText(1, 4), "Dátum: 2027.05.20");
    EXPECT_EQ(saved.CellText(2, 4), "Készítette: Közreműködő (közreműködő)");
    EXPECT_FALSE(QFileInfo::exists(folder + "/~I.C.vts"));

    // The unedited text A1 is left: no file, no status, but time and zoom.
    click(kTextA2);
    EXPECT_FALSE(QFileInfo::exists(folder + "/I.A1.doc"));
    EXPECT_EQ(treeValue(folder, kTextA1, "STATUS"), "");
    EXPECT_EQ(treeValue(folder, kTextA1, "DATETIME"), stamp());

    // Back on A2: the dossier's text, not the template, and no question.
    EXPECT_TRUE(text().contains("Saját megjegyzés."));
    EXPECT_TRUE(text().contains("Dátum: 2027.03.15"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(frmMain->trkZoom->value(), 150);

    // And the workbook opens from the dossier with the figure typed.
    click(kWorkbook);
    EXPECT_EQ(frmMain->pnlExcel->CellNumber(1, 20, 2), 4321);
}

TEST_F(WorkingPapers, StatusesSetByTheUserAreKept)
{
    setTreeValue(folder, kTextA2, "STATUS", "2");
    setTreeValue(folder, kWorkbook, "STATUS", "3");
    setTreeValue(folder, kTextA1, "STATUS", "8");
    setTreeValue(folder, kTextA2, "USER", "x");
    openTree();
    click(kTextA2);
    type("a");
    click(kWorkbook);
    enter(20, 2, 1);
    click(kTextA1);
    type("b");
    click(kChapter);
    EXPECT_EQ(treeValue(folder, kTextA2, "STATUS"), "2");
    EXPECT_EQ(treeValue(folder, kTextA2, "USER"), "x");
    EXPECT_EQ(treeValue(folder, kWorkbook, "STATUS"), "3");
    // An in-memory "8" shows as edited while the row keeps it.
    EXPECT_EQ(treeValue(folder, kTextA1, "STATUS"), "8");
    EXPECT_EQ(NodeRecord(node(kTextA1))->STATUS, "1");
}

TEST_F(WorkingPapers, NewerTemplateIsOfferedAndCancelKeepsTheDossierText)
{
    openTree();
    click(kTextA2);
    type("Régi szöveg. ");
    click(kChapter);
    const QString dossierText = folder + "/I.A2.doc";
    ASSERT_TRUE(QFileInfo::exists(dossierText));
    setModified(dossierText, QDateTime::currentDateTime().addDays(-30));
    const QByteArray saved = bytes(dossierText);

    dialogs.answerButton(QMessageBox::Cancel);
    click(kTextA2);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(dialogs.last().text,
              "Ennek, a dokumentumnak újabb változata létezik! Az [ Ok ] gomb után, a jelenlegi "
              "dokumentum helyett, az új dokumentumot alkalmazhatja.\r\n\r\nAz eddigi "
              "módosítások, szerkesztések \"elvesznek\".");
    EXPECT_TRUE(text().contains("Régi szöveg."));

    // OK: the template, filled; the dossier file stays until the text is edited.
    click(kChapter);
    dialogs.answerButton(QMessageBox::Ok);
    click(kTextA2);
    EXPECT_FALSE(text().contains("Régi szöveg."));
    EXPECT_EQ(markers(text()), QStringList());
    click(kChapter);
    EXPECT_EQ(bytes(dossierText), saved);
}

TEST_F(WorkingPapers, DossierTextWithoutItsTemplateOpensWithoutAQuestion)
{
    openTree();
    click(kTextA2);
    type("Megmaradó szöveg. ");
    click(kChapter);
    ASSERT_TRUE(QFile::remove(templates + "/I.A2.doc"));
    click(kTextA2);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join("|").toStdString();
    EXPECT_TRUE(text().contains("Megmaradó szöveg."));
    EXPECT_EQ(LoadedNodeId, kTextA2);
}

// Only a "Dátum: " that a date follows is the date line.
TEST_F(WorkingPapers, DateLineIsTheFirstDatumFollowedByADate)
{
    openTree();
    click(kTextA2);
    frmMain->pnlWord->document()->setPlainText(
        "Dátum: a megbízás kelte szerint\nDátum: 2020.01.01\nDátum: 2021.02.02");
    type("x");
    click(kChapter);
    click(kTextA2);
    const QString saved = text();
    EXPECT_TRUE(saved.contains("Dátum: a megbízás kelte szerint")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Dátum: 2027.03.15\nDátum: 2021.02.02")) << saved.toStdString();
}

TEST_F(WorkingPapers, AFailedSaveKeepsTheDossierFileAndWarnsAtTheNextOpen)
{
    openTree();
    click(kWorkbook);
    enter(20, 2, 111);
    click(kChapter);
    const QString file = folder + "/I.C.vts";
    const QByteArray good = bytes(file);

    click(kWorkbook);
    enter(20, 2, 222);
    frmMain->trkZoom->setValue(120);
    ASSERT_TRUE(freeze(file, true));
    click(kChapter);
    ASSERT_TRUE(freeze(file, false));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("munkafüzet mentése nem sikerült"));
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(file)));
    EXPECT_EQ(bytes(file), good);
    // The failed leave stamps nothing.
    EXPECT_EQ(treeValue(folder, kWorkbook, "ZOOM"), "100");

    // Reopened: the typed value is offered; declined, the dossier's last good file opens
    // and the offer stays for the next time.
    dialogs.clear();
    dialogs.answerButton(QMessageBox::No);
    click(kWorkbook);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(dialogs.last().text.contains("legutóbbi mentése nem sikerült"));
    EXPECT_EQ(frmMain->pnlExcel->CellNumber(1, 20, 2), 111);
    EXPECT_EQ(frmMain->pnlExcel->CellText(1, 1), "Ügyfél neve: Alfa Kft.");
    click(kChapter);

    dialogs.clear();
    dialogs.answerButton(QMessageBox::Yes);
    click(kWorkbook);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(frmMain->pnlExcel->CellNumber(1, 20, 2), 222);

    // Leaving writes it into the dossier without another edit; the side copy goes and the
    // failure is forgotten.
    click(kChapter);
    SheetBook saved;
    short t = 12;
    saved.ReadWorkbook(file, t);
    EXPECT_EQ(saved.CellNumber(1, 20, 2), 222);
    EXPECT_TRUE(KeptEdits::existing(file).isEmpty());
    EXPECT_EQ(treeValue(folder, kWorkbook, "STATUS"), "1");
    dialogs.clear();
    click(kWorkbook);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(frmMain->pnlExcel->CellNumber(1, 20, 2), 222);
}

TEST_F(WorkingPapers, AFailedTextSaveKeepsTheTypedTextForTheNextOpen)
{
    openTree();
    click(kTextA2);
    type("Első bekezdés. ");
    click(kChapter);
    const QString file = folder + "/I.A2.doc";
    ASSERT_TRUE(QFileInfo::exists(file));
    const QByteArray good = bytes(file);

    click(kTextA2);
    type("Második bekezdés. ");
    ASSERT_TRUE(freeze(file, true));
    click(kChapter);
    ASSERT_TRUE(freeze(file, false));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.startsWith(
        "A(z) \"I.A2.doc\" dokumentum mentése nem sikerült"))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(file)));
    EXPECT_FALSE(dialogs.last().text.contains("Permission")) << "no English in the message";
    EXPECT_EQ(bytes(file), good);
    EXPECT_FALSE(KeptEdits::existing(file).isEmpty());

    dialogs.clear();
    dialogs.answerButton(QMessageBox::Yes);
    click(kTextA2);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(text().contains("Második bekezdés."));
    click(kChapter);
    EXPECT_TRUE(bytes(file).contains("Második bekezdés."));
    EXPECT_TRUE(KeptEdits::existing(file).isEmpty());
    dialogs.clear();
    click(kTextA2);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(text().contains("Második bekezdés."));
}

// A pane's document is written only under the node it was loaded for.
TEST_F(WorkingPapers, KeyboardMovesNeverWriteThePaneUnderAnotherName)
{
    openTree();
    click(kWorkbook);
    enter(20, 2, 5);
    const QString other = folder + "/II.A1.vts";
    const QByteArray otherBefore = bytes(other);
    moveTo(kWorkbook2);   // saves I.C.vts
    moveTo(kChapter);     // leaves II.A1 without its document in the pane
    EXPECT_EQ(bytes(other), otherBefore);
    EXPECT_EQ(treeValue(folder, kWorkbook2, "DATETIME"), stamp());
    EXPECT_EQ(treeValue(folder, kWorkbook2, "STATUS"), "");
    EXPECT_EQ(treeValue(folder, kWorkbook2, "ZOOM"), "100");

    // The pane still shows I.C.vts while II.A1 has the focus: what is typed there goes
    // into I.C.vts when another document is loaded, not into the node that had the focus.
    click(kWorkbook);
    moveTo(kWorkbook2);
    enter(21, 2, 6);
    click(kTextA1);
    EXPECT_EQ(bytes(other), otherBefore);
    SheetBook saved;
    short t = 12;
    saved.ReadWorkbook(folder + "/I.C.vts", t);
    EXPECT_EQ(saved.CellNumber(1, 20, 2), 5);
    EXPECT_EQ(saved.CellNumber(1, 21, 2), 6);

    // A text whose file is nowhere: the load fails with the error message, and neither
    // that node nor the one before writes the pane afterwards.
    type("y");
    ASSERT_TRUE(QFile::remove(templates + "/I.A2.doc"));
    click(kTextA2);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(LoadedNodeId.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(folder + "/I.A1.doc"));   // saved when it was left
    const QByteArray a1 = bytes(folder + "/I.A1.doc");
    type("z");
    click(kChapter);
    EXPECT_FALSE(QFileInfo::exists(folder + "/I.A2.doc"));
    EXPECT_EQ(bytes(folder + "/I.A1.doc"), a1);
}

TEST_F(WorkingPapers, ReferenceDocumentsAreNeverWritten)
{
    openTree();
    const QString textRef = program.file("Data\\Misc\\PMT_utmutato.doc");
    const QString sheetRef = program.file("Data\\Misc\\Mintavetel.vts");
    const QByteArray textBefore = bytes(textRef), sheetBefore = bytes(sheetRef);
    click(kTextRef);
    EXPECT_FALSE(text().isEmpty());
    type("módosítás");
    click(kSheetRef);
    EXPECT_TRUE(frmMain->pnlExcel->isVisibleTo(frmMain));
    enter(3, 3, 99);
    click(kChapter);
    EXPECT_EQ(bytes(textRef), textBefore);
    EXPECT_EQ(bytes(sheetRef), sheetBefore);
    EXPECT_FALSE(QFileInfo::exists(folder + "/PMT_utmutato.doc"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Mintavetel.vts"));
    // Their rows are stamped all the same.
    EXPECT_EQ(treeValue(folder, kTextRef, "DATETIME"), stamp());
    EXPECT_EQ(treeValue(folder, kSheetRef, "DATETIME"), stamp());
    EXPECT_EQ(treeValue(folder, kTextRef, "STATUS"), "");
}

// Keys typed into a reference are refused where they are typed; the documents of the
// dossier take them again afterwards.
TEST_F(WorkingPapers, ReferenceDocumentsRefuseTyping)
{
    openTree();
    click(kTextRef);
    const QString before = text();
    QTest::keyClicks(frmMain->pnlWord->editor(), "Iras ide");
    QTest::keyClick(frmMain->pnlWord->editor(), Qt::Key_Return);
    EXPECT_EQ(text(), before);
    EXPECT_TRUE(frmMain->pnlWord->ReadOnly());

    click(kSheetRef);
    SheetView* sheet = frmMain->pnlExcel;
    // Every cell, filled or empty, on every sheet.
    for (int s = 1; s <= sheet->NumSheets(); ++s) {
        SCOPED_TRACE(s);
        sheet->SetSheet(s);
        for (const auto& [row, col] : {std::pair{1, 1}, {3, 3}, {sheet->LastRow(), sheet->LastCol()},
                                       {sheet->LastRow() + 5, 2}}) {
            const QString was = sheet->CellText(row, col);
            sheet->SetActiveCell(row, col);
            dialogs.clear();
            QTest::keyClicks(sheet->grid(), "77");
            QTest::keyClick(sheet->grid(), Qt::Key_Return);
            EXPECT_EQ(sheet->CellText(row, col), was) << row << "," << col;
            ASSERT_FALSE(dialogs.shown().isEmpty()) << "typing is refused with a word";
            EXPECT_EQ(dialogs.shown().first().text, "A cella zárolt, nem módosítható.");
        }
    }

    // A dossier text after the reference takes typing again.
    dialogs.clear();
    click(kTextA1);
    EXPECT_FALSE(frmMain->pnlWord->ReadOnly());
    QTest::keyClicks(frmMain->pnlWord->editor(), "Sajat");
    EXPECT_TRUE(text().contains("Sajat"));
}

TEST_F(WorkingPapers, AttachmentNodeLoadsNothingAndItsLeavingStampsNothing)
{
    // An attachment node under I/A.2, as the attach command adds it.
    DbfTable t;
    t.setTableName(folder + "/tree.dbf");
    t.open();
    t.append();
    t.fieldByName("ID").setAsString("99901");
    t.fieldByName("LEVEL").setAsInteger(1);
    t.fieldByName("TYPE").setAsString("7");
    t.fieldByName("TEXT").setAsString("level.pdf");
    t.fieldByName("NAME").setAsString("cs_level.pdf");
    t.post();
    t.close();
    // The older form of attachments, rows of "kapcsol.dbf", shows as tabs under the document.
    DbfTable k;
    k.setTableName(folder + "/kapcsol.dbf");
    k.open();
    for (const auto& [kind, name] : {std::pair{"0", "cs_level.pdf"}, std::pair{"1", "cs_kep.png"},
                                     std::pair{"2", "cs_mas.txt"}}) {
        k.append();
        k.fieldByName("ID").setAsString(kTextA2);
        k.fieldByName("TYPE").setAsString(kind);
        k.fieldByName("NAME").setAsString(name);
        k.post();
    }
    k.close();
    openTree();
    click(kTextA2);
    ASSERT_EQ(frmMain->tsLinks->count(), 3);
    EXPECT_EQ(frmMain->tsLinks->tabText(0), " I/A.2 ");
    EXPECT_EQ(frmMain->tsLinks->tabText(1), " level.pdf ");
    EXPECT_EQ(frmMain->tsLinks->tabText(2), " kep.png ");
    EXPECT_TRUE(frmMain->mnuCsatolTorles->isEnabled());
    EXPECT_FALSE(store.tblKapcsol->active());
    type("c");
    click("99901");
    EXPECT_TRUE(QFileInfo::exists(folder + "/I.A2.doc"));   // the text was left and saved
    EXPECT_EQ(LoadedNodeId, kTextA2);
    EXPECT_TRUE(TreeBatchMode);
    click(kTextA1);
    EXPECT_EQ(treeValue(folder, "99901", "DATETIME"), "");
    EXPECT_FALSE(TreeBatchMode);
    EXPECT_EQ(LoadedNodeId, kTextA1);
}

TEST_F(WorkingPapers, SummaryFiguresFillTheHeadersOfTheSecondKindOfWorkbook)
{
    // Figures of the summary workbook the header values come from.
    SheetBook sum;
    short type = 12;
    sum.ReadWorkbook(folder + "/osszes.vts", type);
    sum.SetEnableProtection(false);
    for (int row = 7; row <= 39; ++row) {
        sum.SetCellNumber(66, row, 2, row * 10);
        sum.SetCellNumber(66, row, 3, row * 100);
    }
    sum.SetCellNumber(62, 18, 5, 1800);
    sum.SetCellNumber(62, 19, 6, 1900);
    sum.SetCellNumber(62, 23, 5, 2300);
    sum.WriteWorkbook(folder + "/osszes.vts", 12);
    openTree();

    const struct { const char* id; double e6, e7; } programmes[] = {
        {"26900", 70, 700},      // III.A1: row 7
        {"27900", 430, 4300},    // III.F1-2: rows 21 + 22
        {"28400", -10, -100},    // III.H12: row 38 - row 39
    };
    for (const auto& p : programmes) {
        SCOPED_TRACE(p.id);
        click(p.id);
        SheetView* s = frmMain->pnlExcel;
        EXPECT_EQ(s->CellNumber(1, 4, 5), 1800);
        EXPECT_EQ(s->CellNumber(1, 5, 5), 2300);
        EXPECT_EQ(s->CellNumber(1, 6, 5), p.e6);
        EXPECT_EQ(s->CellNumber(1, 7, 5), p.e7);
        EXPECT_TRUE(s->EnableProtection());
    }

    click(kB51);
    SheetView* s = frmMain->pnlExcel;
    EXPECT_EQ(s->CellNumber(1, 4, 5), 1600);
    EXPECT_EQ(s->CellNumber(1, 5, 5), 1800);
    EXPECT_EQ(s->CellNumber(1, 6, 5), 1900);
    EXPECT_EQ(s->CellNumber(1, 7, 5), 2300);
    const int sources[] = {7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 20, 24};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s->CellNumber(1, 12 + i, 2), sources[i] * 100) << 12 + i;
    EXPECT_EQ(s->CellNumber(1, 25, 2), 2700);
    EXPECT_EQ(s->CellNumber(1, 26, 2), 2900);
    EXPECT_EQ(s->CellNumber(1, 27, 2), 3300);
    EXPECT_EQ(s->CellNumber(1, 28, 2), 3000 + 3100 + 3200);
    EXPECT_EQ(s->CellNumber(1, 29, 2), 3700);
    EXPECT_TRUE(s->EnableProtection());
    EXPECT_TRUE(frmMain->btnTableToXLS->isEnabled());
    EXPECT_TRUE(frmMain->btnWordRefresh->isEnabled());
}

TEST_F(WorkingPapers, HiddenToolbarButtonsStayHiddenInAShownWindow)
{
    // A toolbar lays its buttons out anew whenever it is shown or resized; a button it
    // was told to hide must not come back then.
    frmMain->show();
    openTree();
    click(kWorkbook);
    frmMain->resize(frmMain->width() + 40, frmMain->height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(frmMain->btn10->isVisible());
    EXPECT_FALSE(frmMain->btnVisszaAllitas->isVisible()) << "shown only on the sheet-62 workbook";
    EXPECT_FALSE(frmMain->btnLinks->isVisible()) << "not shown in this edition";
    EXPECT_FALSE(frmMain->btnAttachment->isVisible()) << "texts only";
    frmMain->hide();
}

TEST_F(WorkingPapers, ChaptersAndTheHiddenPlanningNodesHideTheWorkArea)
{
    openTree();
    click(kTextA2);
    EXPECT_TRUE(frmMain->pnlWork->isVisibleTo(frmMain));
    click("12000");
    EXPECT_FALSE(frmMain->pnlWork->isVisibleTo(frmMain));
    EXPECT_FALSE(frmMain->tbCommon->isVisibleTo(frmMain));
    EXPECT_EQ(LoadedNodeId, "12000");
    click(kWorkbook2);
    EXPECT_TRUE(frmMain->pnlWork->isVisibleTo(frmMain));
    EXPECT_EQ(frmMain->sbMainPanels.at(3)->text(), "1");
    // Clicking the loaded node again reloads nothing.
    enter(20, 2, 77);
    frmMain->vstTreeClick();
    EXPECT_EQ(frmMain->pnlExcel->CellNumber(1, 20, 2), 77);
    EXPECT_TRUE(frmMain->pnlExcel->isVisibleTo(frmMain));
    // A loaded text clicked again (the tree's popup menu does so) keeps the sheet pane
    // out of the work area, which the two share.
    click(kTextA2);
    frmMain->vstTreeClick();
    EXPECT_TRUE(frmMain->pnlWord->isVisibleTo(frmMain));
    EXPECT_FALSE(frmMain->pnlExcel->isVisibleTo(frmMain));
}

TEST_F(WorkingPapers, OnlyWebAndMailLinksAreOpened)
{
    QList<QUrl> opened;
    DesktopApps::setOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    openTree();
    click(kTextA2);
    const struct { const char* link; bool opens; } cases[] = {
        {" https://www.example.hu/a ", true},
        {"http://example.hu", true},
        {"mailto:iroda@example.hu", true},
        {"file:///etc/passwd", false},
        {"C:\\Windows\\system32\\cmd.exe", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        frmMain->pnlWordViewClicked(0, c.link);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.link;
    }
    frmMain->pnlWord->setEnableHyperlinks(false);
    opened.clear();
    frmMain->pnlWordViewClicked(0, "https://www.example.hu");
    EXPECT_TRUE(opened.isEmpty());
    DesktopApps::setOpener(nullptr);
}

TEST_F(WorkingPapers, ZoomPlusTenStopsAtTheMaximumOfTheDocumentKind)
{
    openTree();
    click(kWorkbook);
    frmMain->trkZoom->setValue(395);
    frmMain->btnZoomPlus10Click();
    EXPECT_EQ(frmMain->trkZoom->value(), 400);
    frmMain->btnZoomPlus10Click();
    EXPECT_EQ(frmMain->trkZoom->value(), 400);
    click(kTextA2);
    EXPECT_EQ(frmMain->trkZoom->maximum(), 1000);
    frmMain->trkZoom->setValue(985);
    frmMain->btnZoomPlus10Click();
    EXPECT_EQ(frmMain->trkZoom->value(), 995);
    frmMain->btnZoomPlus10Click();
    EXPECT_EQ(frmMain->trkZoom->value(), 1000);
}

TEST_F(WorkingPapers, RebuildingTheTreeKeepsTheEditsOfTheOpenDocument)
{
    openTree();
    click(kTextA2);
    type("Újratöltés előtt. ");
    // The reload moves the focus without saving; the document is written before the
    // first node takes the pane.
    frmMain->btnFullTreeClick();
    ASSERT_TRUE(QFileInfo::exists(folder + "/I.A2.doc"));
    EXPECT_EQ(treeValue(folder, kTextA2, "STATUS"), "1");
    click(kTextA2);
    EXPECT_TRUE(text().contains("Újratöltés előtt."));
}

TEST_F(WorkingPapers, ClientEvaluationNodeCopiesItsWorkbookAndMovesOn)
{
    QList<QUrl> opened;
    DesktopApps::setOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    openTree();
    click(kWorkbook);
    enter(20, 2, 9);
    click("10800");
    // The workbook left was saved; the evaluation sheet is copied and, with Excel, opened.
    SheetBook saved;
    short t = 12;
    saved.ReadWorkbook(folder + "/I.C.vts", t);
    EXPECT_EQ(saved.CellNumber(1, 20, 2), 9);
    const QString copy = folder + "/PMT Ügyfél- értékelő lap.xlsx";
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(opened.size(), IsExcelInstalled() ? 1 : 0);
    EXPECT_EQ(frmMain->vstTree->currentItem(), node(kChapter));
    EXPECT_EQ(LoadedNodeId, "10800");
    EXPECT_FALSE(frmMain->pnlWork->isVisibleTo(frmMain));
    EXPECT_EQ(treeValue(folder, "10800", "DATETIME"), stamp());
    // Nothing of the pane went into the dossier under the evaluation node's name.
    EXPECT_EQ(bytes(copy), bytes(templates + "/PMT Ügyfél- értékelő lap.xlsx"));
    DesktopApps::setOpener(nullptr);
}

TEST_F(WorkingPapers, SheetRulesOfTheMaterialityAndExpenseSheets)
{
    // An older summary workbook with the expense sheet's E14 locked and filled.
    SheetBook sum;
    short type = 12;
    sum.ReadWorkbook(folder + "/osszes.vts", type);
    sum.SetEnableProtection(false);
    sum.SetSheet(14);
    sum.SetCellNumber(14, 14, 5, 55);
    sum.SetActiveCell(14, 5);
    sum.SetCellProtection(true, false);
    sum.WriteWorkbook(folder + "/osszes.vts", 12);
    openTree();

    click("20300");   // H.I-VII.A., sheet 14
    SheetView* s = frmMain->pnlExcel;
    EXPECT_EQ(s->Sheet(), 14);
    s->SetActiveCell(14, 5);
    bool locked = true, hidden = true;
    s->GetCellProtection(locked, hidden);
    EXPECT_FALSE(locked);
    EXPECT_EQ(s->CellNumber(14, 14, 5), 0);
    EXPECT_FALSE(s->EnableProtection());
    EXPECT_TRUE(frmMain->btn10->isVisibleTo(frmMain));

    click("12800");   // II/B1.2, sheet 62
    EXPECT_FALSE(frmMain->btn10->isVisibleTo(frmMain));
    EXPECT_FALSE(frmMain->btn10->isChecked());
    EXPECT_TRUE(frmMain->btnVisszaAllitas->isVisibleTo(frmMain));
    // A click on the loaded node opens the sheet's two input cells under protection.
    frmMain->vstTreeClick();
    EXPECT_TRUE(s->EnableProtection());
    for (int row : {5, 25}) {
        s->SetActiveCell(row, 2);
        s->GetCellProtection(locked, hidden);
        EXPECT_FALSE(locked) << row;
    }
}

// The tree pane folded and unfolded in any order between real clicks: the next paper
// clicked shows beside the tree at the width the split had, and the keys typed then go
// to the paper, never to the tree's check boxes.
TEST_F(WorkingPapers, FoldingTheTreeAlwaysGivesTheSplitViewBackWithThePaper)
{
    openTree();
    frmMain->resize(1000, 700);
    frmMain->show();
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    frmMain->vstTree->expandAll();
    auto* treeButton = frmMain->findChild<QToolButton*>("pnlTreeButton");
    auto* workButton = frmMain->findChild<QToolButton*>("pnlWorkButton");
    ASSERT_NE(treeButton, nullptr);
    ASSERT_NE(workButton, nullptr);
    auto clickNode = [&](const QString& id) {
        QTreeWidgetItem* item = node(id);
        frmMain->vstTree->scrollToItem(item);
        QTest::mouseClick(frmMain->vstTree->viewport(), Qt::LeftButton, {},
                          frmMain->vstTree->visualItemRect(item).center());
        QCoreApplication::processEvents();
    };
    // C: a chapter, T: a text, B: a workbook, F: the tree's button, W: the work area's.
    auto run = [&](const QString& steps) {
        for (const QChar step : steps) {
            if (step == 'C')
                clickNode("10100");
            else if (step == 'T')
                clickNode(kTextA1);
            else if (step == 'B')
                clickNode(kWorkbook);
            else if (step == 'F')
                QTest::mouseClick(treeButton, Qt::LeftButton);
            else if (step == 'W')
                QTest::mouseClick(workButton, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
    };
    run("T");
    // The user drags the splitter's handle 20 pixels to the right.
    QSplitterHandle* handle = frmMain->panels->handle(1);
    const QPoint grip = handle->rect().center();
    const int start = frmMain->panels->sizes()[0];
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(20, 0)),
                     QPointF(handle->mapToGlobal(grip + QPoint(20, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(20, 0));
    QCoreApplication::processEvents();
    const int split = frmMain->panels->sizes()[0];
    ASSERT_EQ(split, start + 20);

    const QString sequences[] = {"CFFT", "CFFB", "TFFT", "TWFT", "BWWT", "CFFCFFT",
                                 "TCFFCT", "CFFFFB", "BCFFTFWB"};
    for (const QString& steps : sequences) {
        SCOPED_TRACE(steps.toStdString());
        run(steps);
        const QString paper = steps.endsWith('T') ? kTextA1 : kWorkbook;
        EXPECT_EQ(LoadedNodeId, paper);
        EXPECT_FALSE(frmMain->vstTree->isHidden());
        EXPECT_TRUE(frmMain->pnlWork->isVisible());
        const QList<int> sizes = frmMain->panels->sizes();
        EXPECT_EQ(sizes[0], split) << sizes[0] << " " << sizes[1];
        EXPECT_GT(sizes[1], 500);
        QWidget* pane = paper == kTextA1 ? static_cast<QWidget*>(frmMain->pnlWord)
                                       : static_cast<QWidget*>(frmMain->pnlExcel);
        EXPECT_TRUE(pane->isVisible());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == pane || pane->isAncestorOf(focus)))
            << (focus ? focus->objectName().toStdString() : "no focus");
        // A blank typed now lands in the paper and ticks nothing in the tree.
        const int before = TfrmMain::NodeCheck(node(paper));
        if (focus)
            QTest::keyClick(focus, Qt::Key_Space);
        EXPECT_EQ(TfrmMain::NodeCheck(node(paper)), before);
    }
}
