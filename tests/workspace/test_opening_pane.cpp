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
};

} // namespace

TEST_F(OpeningWithPane, LeavingTheLeadSheetKeepsTheOpeningData)
{
    // Last year's closing dossier of the same client in this installation's register.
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
