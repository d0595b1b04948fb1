/*
 * Runs the client import window from start to finish against real table files in temporary folders
 * and checks what it leaves behind. A helper writes an earlier installation, made of a marker
 * folder and a client table, and the fixture points the window's search at its own temporary
 * folder. One click on the start button then does the search, the transfer and the check before it
 * returns, so dialog answers have to be queued before the click. Afterwards the tests compare the
 * client file, the counters, the lamps and the recorded dialogs.
 */
#include "MasterDataFixture.h"

#include "core/ClientRules.h"
#include "core/TableLayouts.h"
#include "core/uTorzsek.h"
#include "core/uUgyfelImport.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// One client of the source table. The last two members default to empty, so a test spells out just
// the texts it checks; extra is written to two fields, STDAZON and PA_E6.
struct Row
{
    const char* code;
    const char* name;
    const char* name2 = "";
    const char* extra = "";
};

// An installation of an earlier edition under root, written with lower-case folder names.
void makeInstallation(const QString& base, const QList<Row>& rows)
{
    // The search reports this folder as the marker. The data folder lies beside it, so the path of
    // the client table can be worked out from the marker alone.
    QDir().mkpath(base + "/kestro start");
    QDir().mkpath(base + "/data");
    const QString file = base + "/data/partner.dbf";
    DbfTable::createTable(file, TableLayouts::partner());
    DbfTable t;
    t.setTableName(file);
    t.open();
    // Rows go in through a plain table, with no client rules applied. A one-letter code or a
    // second "01" is therefore stored as given, and the import has to deal with it.
    for (const Row& r : rows) {
        t.append();
        t.fieldByName("PA_AZON").setAsString(QString::fromUtf8(r.code));
        t.fieldByName("PA_HNEV1").setAsString(QString::fromUtf8(r.name));
        t.fieldByName("PA_HNEV2").setAsString(QString::fromUtf8(r.name2));
        t.fieldByName("STDAZON").setAsString(QString::fromUtf8(r.extra));
        t.fieldByName("PA_E6").setAsString(QString::fromUtf8(r.extra));
        t.post();
    }
    t.close();
}

struct PartnerImport : MasterData
{
    TempDir home;
    TfrmTorzsek* torzsek = nullptr;
    TfrmPartnerImport* window = nullptr;

    PartnerImport()
    {
        torzsek = new TfrmTorzsek;
        frmTorzsek = torzsek;
        window = new TfrmPartnerImport;
        frmPartnerImport = window;
        // Keeps the search inside the temporary folder, so an installation on the machine that
        // runs the tests cannot be found by accident.
        window->SearchRoot = home.path();
        window->PacingRounds = 0;
    }
    ~PartnerImport() override
    {
        // The globals are cleared before the windows go, so code that runs during destruction
        // finds null there and not a half-destroyed window.
        frmPartnerImport = nullptr;
        frmTorzsek = nullptr;
        delete window;
        delete torzsek;
    }

    QString fieldOf(const QString& code, const char* field) const
    {
        DbfTable t;
        t.setTableName(program.file("Data\\partner.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName("PA_AZON").asString().trimmed() == code)
                return t.fieldByName(QLatin1String(field)).asString();
        return QStringLiteral("<none>");
    }
};

} // namespace

TEST_F(PartnerImport, ImportsThePreviousEditionsClientsThroughTheRules)
{
    // A marker of another year comes first in the search and is passed over.
    makeInstallation(home.file(".local/share/kestro24"), {{"X9", "Tavalyelőtti Kft."}});
    // Of these six rows "00" and the one-letter "A" enter neither counter. The first "01", "B2"
    // and "C3" come over, which makes 3 imported, and the second "01" is the 1 refused.
    makeInstallation(home.file(".local/share/kestro25"),
                     {{"00", "Minta"},
                      {"A", "Egybetűs azonosító"},
                      {"01", "Árvíztűrő Tükörfúrógép Kft.", "Őrszem és Ügyvitel", "STD-ŐÜ"},
                      {"B2", "Bükk Erdő Zrt."},
                      {"01", "Kettős azonosító Bt."},
                      {"C3", "Csúcs Építő Kft."}});
    torzsek->show();
    ASSERT_TRUE(torzsek->btnPartnerImport->isEnabled());

    window->btnInditasClick();

    EXPECT_EQ(codesInFile(), (QStringList{"00", "01", "B2", "C3"}));
    EXPECT_EQ(window->ImportedCount, 3);
    EXPECT_EQ(window->RefusedCount, 1);
    // The refused duplicate was cancelled, not left half inserted.
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Browse);
    EXPECT_FALSE(dm->NewClientPending);
    // Accents and the fields the window does not show come over intact.
    EXPECT_EQ(fieldOf("01", "PA_HNEV1"), "Árvíztűrő Tükörfúrógép Kft.");
    EXPECT_EQ(fieldOf("01", "PA_HNEV2"), "Őrszem és Ügyvitel");
    EXPECT_EQ(fieldOf("01", "STDAZON"), "STD-ŐÜ");
    EXPECT_EQ(fieldOf("01", "PA_E6"), "STD-ŐÜ");
    EXPECT_EQ(fieldOf("C3", "PA_HNEV1"), "Csúcs Építő Kft.");

    // The first message is the refusal of the second "01", the other is the closing summary.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0), kClientCodeExistsText);
    // A refused client: no word of success, but how many came over and how many not.
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_FALSE(dialogs.last().text.contains("sikeresen"));
    EXPECT_TRUE(dialogs.last().text.contains("Átvett ügyfelek száma: 3"));
    EXPECT_TRUE(dialogs.last().text.contains("Át nem vett ügyfelek száma: 1"));
    EXPECT_TRUE(window->ledOn(window->ledKereses));
    EXPECT_TRUE(window->ledOn(window->ledAtvetel));
    EXPECT_TRUE(window->ledOn(window->ledEllenorzes));
    EXPECT_FALSE(torzsek->btnPartnerImport->isEnabled());
    EXPECT_EQ(window->pbAtvetel->value(), 100);
    EXPECT_EQ(window->pbEllenorzes->value(), 25);
}

TEST_F(PartnerImport, EveryClientTakenGivesTheSuccessTextAlone)
{
    // "00" and "A" are passed over without counting as refused, so the run still ends with the
    // success text and that is its one dialog.
    makeInstallation(home.file("kestro25"),
                     {{"00", "Minta"}, {"A", "Egybetűs azonosító"}, {"D4", "Dél Kft."},
                      {"E5", "Észak Bt."}});
    torzsek->show();
    window->btnInditasClick();
    EXPECT_EQ(codesInFile(), (QStringList{"00", "D4", "E5"}));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_EQ(dialogs.last().text, "A partnertörzs importálása sikeresen befejezödött...");
}

TEST_F(PartnerImport, MarkerAndSourceAreFoundWhateverTheLetterCase)
{
    makeInstallation(home.file("Programs/kestro25"), {{"D4", "Dél Kft."}});
    // The search descends from the given folder and returns the path as it is spelled on disk.
    // That matters where file names are case-sensitive.
    const QString marker = window->FindMarkerFolder(home.path());
    EXPECT_EQ(marker, home.file("Programs/kestro25/kestro start"));
    EXPECT_EQ(TfrmPartnerImport::SourcePathFor(marker), home.file("Programs/kestro25/data/partner.dbf"));
}

TEST_F(PartnerImport, NotFoundAsksAndSearchesTheFolderThePersonPicks)
{
    TempDir elsewhere;
    makeInstallation(elsewhere.file("regi/Kestro25"), {{"E5", "Éden Kft."}});
    dialogs.answerButton(QMessageBox::Yes);
    // The folder picked is the parent of the installation, so the second search has to descend
    // from it too.
    dialogs.answerText(elsewhere.file("regi"));
    window->btnInditasClick();
    ASSERT_GE(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(0).text,
              "A 2025-ös (Kestro25) adatok nem találhatóak.\r\n\r\nMegpróbálja a szükséges "
              "könyvtárat saját maga megtalálni ?");
    EXPECT_EQ(dialogs.shown().at(0).buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(dialogs.shown().at(1).kind, "folder");
    EXPECT_EQ(dialogs.shown().at(1).title, "A 2025-ös (Kestro25) adatok keresése...");
    EXPECT_EQ(codesInFile(), (QStringList{"00", "E5"}));
    EXPECT_EQ(window->ImportedCount, 1);
}

TEST_F(PartnerImport, DecliningTheSearchImportsNothing)
{
    dialogs.answerButton(QMessageBox::No);
    window->btnInditasClick();
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(codesInFile(), QStringList{"00"});
    EXPECT_FALSE(window->ledOn(window->ledKereses));
    EXPECT_TRUE(window->waitProgress->isHidden());
}

TEST_F(PartnerImport, AMarkerWithoutAReadableClientTableImportsNothing)
{
    makeInstallation(home.file("kestro25"), {{"F6", "Folyó Kft."}});
    // The marker folder stays and just the table goes. The search therefore succeeds and lights
    // its lamp, and the failure comes at the transfer.
    ASSERT_TRUE(QFile::remove(home.file("kestro25/data/partner.dbf")));
    torzsek->show();
    window->btnInditasClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs.last().text.contains("partner.dbf", Qt::CaseInsensitive))
        << dialogs.last().text.toStdString();
    EXPECT_EQ(codesInFile(), QStringList{"00"});
    EXPECT_EQ(window->ImportedCount, 0);
    EXPECT_TRUE(window->ledOn(window->ledKereses));
    EXPECT_FALSE(window->ledOn(window->ledAtvetel));
    // Nothing came over, so the import stays on offer.
    EXPECT_TRUE(torzsek->btnPartnerImport->isEnabled());
}
