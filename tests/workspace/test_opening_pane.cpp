// The yearly opening while a lead sheet of the summary workbook is open in the pane: what
// the pane held before must not be written over the new opening data.
#include "DossierWindow.h"

#include "common/TempDir.h"
#include "continuity/uNyito.h"
#include "core/EarlierEdition.h"
#include "platform/sheet/SheetBook.h"
#include "workspace/uMainState.h"

using namespace dossier_window;

namespace {

struct OpeningWithPane : DossierWindow
{
    TempDir noEarlierEdition;
    OpeningWithPane() { SetEarlierEditionSearchRoots({noEarlierEdition.path()}); }
    ~OpeningWithPane() override { SetEarlierEditionSearchRoots({}); }

    // Last year's closing dossier of the same client in this installation's register, its
    // ledger figure 4321 on the first lead sheet.
    void closingDossier()
    {
        const QString closing = program.file("Data\\Save\\AB_2025.01_2025.12_02");
        QDir().mkpath(closing);
        {
            SheetBook b;
            short type = 12;
            b.ReadWorkbook(templates + "/osszes.vts", type);
            b.SetEnableProtection(false);
            b.SetSheet(1);
            b.SetCellNumberAt(6, 4, 4321);
            b.RecalculateBook();
            b.WriteWorkbook(closing + "/osszes.vts", 12);
        }
        for (const char* from : {"2025.01", "2026.01"}) {
            const QString f = QString::fromLatin1(from);
            const QString to = f.left(4) + ".12";
            setRow(program.file("Data\\save.dbf"),
                   {{"ID", "AB"}, {"TOL", f}, {"IG", to}, {"FORDNAP", to + ".31"},
                    {"MODSZER", "02"}, {"HOL_VAN", "N"}, {"STATUS", "1"}, {"NYITOKEPZ", "0"}},
                   true);
        }
        CurrentPeriodFrom = "2026.01";
        CurrentPeriodTo = "2026.12";
    }
};

} // namespace

TEST_F(OpeningWithPane, LeavingTheLeadSheetKeepsTheOpeningData)
{
    closingDossier();

    openTree();
    click("19000");   // the A.I. lead sheet: sheet 1 of the summary workbook in the pane
    ASSERT_EQ(frmMain->pnlExcel->Sheet(), 1);

    TfrmNyito window;
    window.btnInditasClick();
    ASSERT_EQ(window.candidates().size(), 1);
    window.btnAtvetelClick();
    ASSERT_EQ(dialogs.last().title, QStringLiteral("Információ")) << dialogs.last().text.toStdString();

    // The user goes on to another node, which saves the one left.
    click("19100");
    click("19000");
    SheetBook after;
    short type = 12;
    after.ReadWorkbook(folder + "/osszes.vts", type);
    after.SetSheet(1);
    EXPECT_EQ(after.CellNumberAt(6, 2), 4321);
    EXPECT_EQ(after.CellNumberAt(6, 4), 0);
    EXPECT_EQ(frmMain->pnlExcel->CellNumberAt(6, 2), 4321);
}

// The opening run straight from its window, with no caller to save the pane first: an
// edit still pending in the pane is written before the opening writes, and nothing of the
// pane lands on the opening's files afterwards.
TEST_F(OpeningWithPane, AnEditPendingInThePaneNeverOverwritesTheOpening)
{
    closingDossier();
    openTree();

    const struct
    {
        const char* node;   // the paper in the pane, edited
        const char* file;
    } cases[] = {
        {"19000", "osszes.vts"},   // a lead sheet: the opening replaces the whole summary
        {"26900", "III.A1.vts"},   // an audit programme: the opening changes one cell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        click(c.node);
        frmMain->pnlExcel->SetEnableProtection(false);
        frmMain->pnlExcel->SetCellNumberAt(40, 9, 97531);

        TfrmNyito window;
        window.btnInditasClick();
        ASSERT_EQ(window.candidates().size(), 1);
        window.btnAtvetelClick();
        ASSERT_EQ(dialogs.last().title, QStringLiteral("Információ")) << dialogs.last().text.toStdString();

        SheetBook summary;
        short type = 12;
        summary.ReadWorkbook(folder + "/osszes.vts", type);
        summary.SetSheet(1);
        EXPECT_EQ(summary.CellNumberAt(6, 2), 4321);
        SheetBook programme;
        programme.ReadWorkbook(folder + "/III.A1.vts", type);
        programme.SetSheet(1);
        EXPECT_EQ(programme.CellTextAt(7, 1),
                  QStringLiteral("A vizsgált mérlegsor értéke - Tárgyévi terv (eFt):"));
        if (QString(c.file) == "III.A1.vts")
            EXPECT_EQ(programme.CellNumberAt(40, 9), 97531) << "the pending edit was written first";

        // The pane shows the files as the opening left them.
        click(c.node);
        if (QString(c.file) == "osszes.vts")
            EXPECT_EQ(frmMain->pnlExcel->CellNumberAt(6, 2), 4321);
        else
            EXPECT_EQ(frmMain->pnlExcel->CellTextAt(7, 1),
                      QStringLiteral("A vizsgált mérlegsor értéke - Tárgyévi terv (eFt):"));
        click("19100");
    }
}
