// The makers' maintenance commands: hidden buttons that build an update package, repair
// data files and workbooks, show two notices of services to come and open the ledger
// test window. No user of the finished program meets them.
#include "uMain.h"
#include "ToolButtons.h"

#include "core/AppPaths.h"
#include "core/UpdatePackages.h"
#include "core/uDM.h"
#include "ledger/uMainXML.h"
#include "platform/dbf/LocalSql.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "platform/files/SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>

namespace {

// The makers' own paths: they exist only on the machine the packages are built on.
const QString kPackerSource = QStringLiteral("d:\\Kestro\\2026\\updates\\Kestro_Update_2026_07_16");
// A bare file name: ToolButton8Click puts the program folder in front of it. It carries the same
// day as the source folder above, so the two belong together.
const QString kPackerArchive = QStringLiteral("upd_20260716.7z");
// The path is fixed in the statement, so running it changes the tree table of that single dossier
// and no other.
const QString kFltrStatement = QStringLiteral(
    "ALTER TABLE \"d:\\Kestro\\2017\\source\\Data\\Save\\00_2017.01_2017.12_02\\tree.dbf\" "
    "ADD FLTR CHAR(2)");

// Used both as the label of the group's subtotal on the detail sheet and as the caption of its
// line on sheet 3, which keeps the two identical.
const QString kShareholding = QStringLiteral("Tartós jelentős tulajdoni részesedés");
const QString kShareholdingLoan = QStringLiteral(
    "Tartósan adott kölcsön jelentős tulajdoni részesedési viszonyban álló vállalkozásban");

void plainMessage(QWidget* parent, const QString& text)
{
    Dialogs::message(MainTitle, text, Dialogs::Icon::None, QMessageBox::Ok, QMessageBox::NoButton,
                     parent);
}

// Works for columns 1 to 26 only, a single letter: 2 gives B and 14 gives N, the range used for
// the subtotals.
QString columnLetter(int col)
{
    return QString(QChar(QLatin1Char('A').unicode() + col - 1));
}

// The summary workbook's tables and totals, one group of rows at a time.
class ShareholdingRows
{
public:
    ShareholdingRows(TfrmMain& main, SheetView& sheet) : m_main(main), m_s(sheet) {}

    // Steps of one group on the detail sheet (21): finds the row after the `count`-th
    // numeric formula of column B from `startRow` on, inserts the group's rows there and
    // its subtotal, and adds the subtotal to the total row. `firstRow` is the group's
    // first row. False, with a warning, when column B runs out before.
    bool insertGroup(int startRow, int count, const QString& label, int& firstRow)
    {
        // The calls below that take no sheet number work on the current sheet, so the detail sheet
        // has to be selected first.
        m_s.SetSheet(21);
        int found = 0;
        // btn7Click passes the page's first row less one, which is -1 when no node is focused; the
        // search then starts at row 1.
        int row = qMax(1, startRow);
        const int last = m_s.LastRow();
        // With numeric formulas in B9 and B13, a start at row 8 and a count of 2, the loop stops
        // at row 13. The examples below go on with that row.
        for (; row <= last; ++row)
            if (m_s.CellType(row, 2) == -1 && ++found == count)
                break;
        // Tested on the count and not on the row, and before any change, so a failed search leaves
        // the sheet as it was.
        if (found < count) {
            Dialogs::warning(QStringLiteral("A(z) %1 munkalap B oszlopában a(z) %2. sortól az "
                                            "utolsó sorig nincs %3 képletes cella, ezért a(z) "
                                            "\"%4\" sorai nem szúrhatók be.")
                                 .arg(m_s.SheetName(21))
                                 .arg(qMax(1, startRow))
                                 .arg(count)
                                 .arg(label),
                             &m_main);
            return false;
        }
        // The row right below the formula found: 14 in the example.
        const int r = row + 1;
        m_s.SetActiveCell(r, 1);
        m_s.SetEnableProtection(false);

        // Two rows are opened, 14 and 15, and then filled from the two rows above, 12 and 13. The
        // new group thus starts as a copy of the preceding detail row and subtotal row, with their
        // formats and formulas.
        m_s.InsertRange(r, 1, r, 1, SheetBook::kInsertRows);
        m_s.InsertRange(r, 1, r, 1, SheetBook::kInsertRows);
        const int lastCol = qMax(1, m_s.LastCol());
        m_s.CopyCells(21, r, 1, r + 1, lastCol, m_s.BookHandle(), 21, r - 2, 1, r - 1, lastCol);

        // Two more rows go in by the same routine the user's row button calls, at the active cell
        // set above. The rest of the method counts on three detail rows followed by the subtotal
        // row.
        m_main.btnRowInsertClick();
        m_main.btnRowInsertClick();

        // Set again so that the clearing does not depend on the protection state the row
        // insertions leave.
        m_s.SetEnableProtection(false);
        // The first row is read back from the active cell rather than assumed to be r, because the
        // row insertions may have moved it.
        const int R = m_s.Row();
        for (int rr = R; rr <= R + 2; ++rr)
            for (int c = 1; c <= m_s.LastCol(); ++c) {
                // Only typed-in content copied from the older group is cleared: numbers become 0
                // and texts empty. Formula cells have other type codes and are left alone, so the
                // new rows go on calculating.
                const int type = m_s.CellType(rr, c);
                if (type == 1)
                    m_s.SetNumberRC(rr, c, 0);
                else if (type == 2)
                    m_s.SetCellText(rr, c, QString());
            }
        // Minimal recalculation is off just for this one pass and is switched on again straight
        // after it.
        m_s.SetMinimalRecalc(false);
        m_s.Recalc();
        m_s.SetMinimalRecalc(true);
        m_s.SetEnableProtection(true);
        m_s.SetActiveCell(R, 1);

        // The subtotal follows the three detail rows: with R = 14 it is row 17.
        const int sub = R + 3;
        // The protection goes off first: the label's cell may be locked.
        m_s.SetEnableProtection(false);
        m_s.SetCellText(sub, 1, label);
        m_s.SetActiveCell(sub, 2);
        m_s.SetAllowFormulas(true);
        // Columns B to N. For column B with R = 14 the subtotal becomes
        // IF(SUM(B14:B16)=0,0,SUM(B14:B16)).
        for (int col = 2; col <= 14; ++col) {
            const QString x = columnLetter(col);
            const QString range = x + QString::number(R) + QLatin1Char(':') + x + QString::number(R + 2);
            m_s.SetCellFormula(sub, col, QStringLiteral("IF(SUM(") + range + QStringLiteral(")=0,0,SUM(") +
                                             range + QStringLiteral("))"));
            // The total stands in the last row but one. It is looked up after the insertions,
            // which have pushed it down. A column without a total formula gets its subtotal and
            // nothing more.
            const int total = m_s.LastRow() - 1;
            QString f = m_s.CellFormula(total, col);
            if (f.isEmpty())
                continue;
            const QString cell = x + QString::number(sub);
            // The total is extended by editing its text. IF(SUM(B10)=0,0,SUM(B10)) with the cell
            // B17 first gains ;B17 in front of )=0, then in front of the closing brackets. A
            // formula containing neither pattern is written back unchanged.
            f.replace(QStringLiteral(")=0"), QLatin1Char(';') + cell + QStringLiteral(")=0"),
                      Qt::CaseInsensitive);
            f.replace(QStringLiteral("))"), QLatin1Char(';') + cell + QStringLiteral("))"),
                      Qt::CaseInsensitive);
            m_s.SetCellFormula(total, col, f);
        }
        m_s.ShowActiveCell();
        m_s.setFocus();
        // Set only on success; callers add 3 to it to reach the subtotal row.
        firstRow = R;
        return true;
    }

    // A row inserted at `at` on `sheet` and filled from the row below it.
    void insertRowCopyingBelow(int sheet, int at, int kind)
    {
        // The old row `at` moves to at + 1 and its copy takes its place, so both are alike until
        // the caller rewrites one of them. The sheet stays selected and unprotected afterwards,
        // and the callers' cell writes rely on that.
        m_s.SetSheet(sheet);
        m_s.SetActiveCell(at, 1);
        m_s.SetEnableProtection(false);
        m_s.InsertRange(at, 1, at, 1, kind);
        const int lastCol = qMax(1, m_s.LastCol());
        m_s.CopyCells(sheet, at, 1, at, lastCol, m_s.BookHandle(), sheet, at + 1, 1, at + 1, lastCol);
    }

    // Works on the current sheet and adds to the present height, so each further call makes the
    // row taller again.
    void taller(int row) { m_s.SetRowHeight(row, m_s.RowHeight(row) + 100); }

private:
    TfrmMain& m_main;
    SheetView& m_s;
};

} // namespace

// Creates four buttons, hidden at once, and connects them along with seven that must already exist
// when this runs.
void TfrmMain::BuildMaintenanceControls()
{
    ToolButton65 = AddToolButton(tbCommon, "ToolButton65", QString(), QString());
    SetToolButtonVisible(ToolButton65, false);
    btn4 = AddToolButton(tbExcelControls, "btn4", QString(), QString());
    SetToolButtonVisible(btn4, false);
    btn5 = AddToolButton(tbExcelControls, "btn5", QString(), QString());
    SetToolButtonVisible(btn5, false);
    btn7 = AddToolButton(tbExcelControls, "btn7", QString(), QStringLiteral("bl:"));
    SetToolButtonVisible(btn7, false);

    connect(ToolButton8, &QToolButton::clicked, this, &TfrmMain::ToolButton8Click);
    connect(ToolButton44, &QToolButton::clicked, this, &TfrmMain::ToolButton44Click);
    connect(btn2, &QToolButton::clicked, this, &TfrmMain::btn2Click);
    connect(ToolButton54, &QToolButton::clicked, this, &TfrmMain::ToolButton54Click);
    connect(gomb2, &QToolButton::clicked, this, &TfrmMain::gomb2Click);
    connect(btn3, &QToolButton::clicked, this, &TfrmMain::btn3Click);
    connect(ToolButton32, &QToolButton::clicked, this, &TfrmMain::ToolButton32Click);
    connect(ToolButton65, &QToolButton::clicked, this, &TfrmMain::ToolButton65Click);
    connect(btn4, &QToolButton::clicked, this, &TfrmMain::btn4Click);
    connect(btn5, &QToolButton::clicked, this, &TfrmMain::btn5Click);
    connect(btn7, &QToolButton::clicked, this, &TfrmMain::btn7Click);
}

void TfrmMain::ToolButton8Click()
{
    // The name is joined on directly, so the program folder's text has to end with its separator.
    const QString package = AppPaths::programFolder() + kPackerArchive;
    const ArchiveResult r = PackUpdatePackage(kPackerSource, package);
    // "OK" only for a package that is really there.
    if (r.ok() && QFileInfo::exists(package)) {
        plainMessage(this, QStringLiteral("OK"));
        return;
    }
    Dialogs::error(QStringLiteral("A frissítőcsomag nem készült el.\r\n\r\n") + r.text, this);
}

void TfrmMain::ToolButton44Click()
{
    // The program's own tree table is closed first, so that it is not held open while the
    // statement alters a table. It is not opened again here.
    if (dm->tblTree->active())
        dm->tblTree->close();
    LocalSql query(QCoreApplication::instance());
    try {
        query.setSql(kFltrStatement);
        query.execSql();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

void TfrmMain::btn2Click()
{
    const QString name = QStringLiteral("beszur.dbf");
    const InsertPackResult r = ApplyTreeInsertPack(name);
    if (!r.packFound) {
        Dialogs::error(QStringLiteral("A beszúrandó tábla nem található: %1")
                           .arg(QDir::toNativeSeparators(AppPaths::path(QStringLiteral("Data\\") + name))),
                       this);
        return;
    }
    // The errors are listed together, since the rows may have reached some dossiers and not
    // others. The success message appears only when the list is empty.
    if (!r.errors.isEmpty()) {
        Dialogs::error(QStringLiteral("A(z) %1 sorai nem kerültek be minden dossziéba:\r\n\r\n").arg(name) +
                           r.errors.join(QStringLiteral("\r\n")),
                       this);
        return;
    }
    plainMessage(this, QStringLiteral("KÉSZ"));
}

void TfrmMain::ToolButton54Click()
{
    if (frmMainXML)
        Dialogs::modal(frmMainXML);
}

void TfrmMain::gomb2Click()
{
    Dialogs::message(QStringLiteral("Figyelem"),
                     QStringLiteral("Szokatlan tételek elemzése.\r\n\r\nFejlesztés alatt. HAMAROSAN JÖN!"),
                     Dialogs::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
}

void TfrmMain::btn3Click()
{
    Dialogs::message(QStringLiteral("Figyelem"),
                     QStringLiteral("A 2026. évre vonatkozó adatszolgáltatás -  MKVK -döntéstől "
                                    "függően - várhatóan. 2026 júliusban fog működni."),
                     Dialogs::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
}

void TfrmMain::ToolButton32Click() {}

void TfrmMain::ToolButton65Click()
{
    // Works on the open pane itself, not on a copy: the sheet choice, protection and zero display
    // set below apply to what the user has on screen.
    SheetView& s = *pnlExcel;
    try {
        s.SetSheet(1);
        s.SetEnableProtection(false);
        s.SetShowZeroValues(false);
        const QString xlsx = AppPaths::path(QStringLiteral("Data\\proba.xlsx"));
        s.WriteWorkbook(xlsx, SheetBook::kTypeExcel97);

        // The page shows what the Excel file holds, so it is made from the file read back.
        SheetBook written;
        short type = SheetBook::kTypeExcel5;
        written.ReadWorkbook(xlsx, type);
        QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>") +
                       written.SheetName(1).toHtmlEscaped() +
                       QStringLiteral("</title></head>\n<body>\n<table border=\"1\">\n");
        // LastRow and LastCol refer to the current sheet, so sheet 1 is selected before they are
        // used as limits.
        written.SetSheet(1);
        for (int r = 1; r <= written.LastRow(); ++r) {
            html += QStringLiteral("<tr>");
            // Empty cells get a table cell too, which keeps the columns of the page aligned. The
            // text is escaped, so a < or & in a cell cannot break the markup.
            for (int c = 1; c <= written.LastCol(); ++c)
                html += QStringLiteral("<td>") + written.FormattedText(1, r, c).toHtmlEscaped() +
                        QStringLiteral("</td>");
            html += QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n</body>\n</html>\n");
        // QSaveFile writes to a temporary file and replaces the page only at commit, so a failed
        // write leaves an earlier page intact.
        QSaveFile page(AppPaths::path(QStringLiteral("Data\\proba.htm")));
        if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0 || !page.commit())
            throw std::runtime_error(
                QStringLiteral("A proba.htm nem írható: %1").arg(FileErrorText(page)).toStdString());
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

void TfrmMain::btn4Click()
{
    pnlExcel->SetAllowFormulas(true);
}

void TfrmMain::btn5Click()
{
    // Shows the type code of the active cell, the same codes insertGroup tests: 1 for a number, 2
    // for a text and -1 for a numeric formula.
    plainMessage(this, QString::number(pnlExcel->CellType(pnlExcel->Row(), pnlExcel->Col())));
}

void TfrmMain::btn7Click()
{
    SheetView& s = *pnlExcel;
    const QTreeWidgetItem* item = FocusedNode();
    const DossierTreeNode* node = item ? NodeRecord(item) : nullptr;
    // Without a focused node the value is 0, and the search for the first group starts at the top
    // of the sheet.
    const int pageFirstRow = node ? node->PAGE_FROW : 0;
    ShareholdingRows rows(*this, s);
    try {
        int R = 0;
        // The first group goes in after the second numeric formula. On failure the warning has
        // been shown and no sheet has been changed, so the command just ends.
        if (!rows.insertGroup(pageFirstRow - 1, 2, kShareholding, R))
            return;
        const QString sub1 = QString::number(R + 3);

        // The former row 10 of sheet 3 is now row 11, with its copy in row 10. Row 10 keeps the
        // old line, while row 11 is rewritten as the new group's.
        rows.insertRowCopyingBelow(3, 10, SheetBook::kInsertRows + SheetBook::kFixupGrowStart);
        s.SetActiveCell(11, 1);
        const int a1 = s.Row();   // the sheet-3 row of the first group
        s.SetCellText(a1, 1, kShareholding);
        // Columns B and D of the line take the subtotals of columns M and N. With R = 14 the first
        // reference is A.III.20!$M$17.
        s.SetCellFormula(a1, 2, QStringLiteral("A.III.20!$M$") + sub1);
        s.SetCellFormula(a1, 4, QStringLiteral("A.III.20!$N$") + sub1);

        // The same step on sheet 45: row 27 is pointed at the old line in row 10 of sheet 3, and
        // row 28 at the new one in row 11.
        rows.insertRowCopyingBelow(45, 27, SheetBook::kInsertRows + SheetBook::kFixupGrowEnd);
        s.SetActiveCell(27, 1);
        rows.taller(27);
        s.SetCellFormula(27, 3, QStringLiteral("A.III!$B$") + QString::number(a1 - 1));
        s.SetCellFormula(27, 5, QStringLiteral("A.III!$F$") + QString::number(a1 - 1));
        s.SetCellText(28, 1, QStringLiteral("21."));
        s.SetCellText(28, 2, QStringLiteral("3. Tartós jelentős tulajdoni részesedés"));
        s.SetCellFormula(28, 3, QStringLiteral("A.III!$B$") + QString::number(a1));
        s.SetCellFormula(28, 5, QStringLiteral("A.III!$F$") + QString::number(a1));

        int R2 = 0;
        // The count runs over the sheet as the first group left it, so that group's subtotal can
        // be among the formulas counted. If this search fails, the command ends with the first
        // group's lines in place on all three sheets.
        if (!rows.insertGroup(5, 3, kShareholdingLoan, R2))
            return;
        const QString sub2 = QString::number(R2 + 3);

        // Here the inserted row 12 itself becomes the new line; what stood in row 12 moves to row
        // 13.
        rows.insertRowCopyingBelow(3, 12, SheetBook::kInsertRows + SheetBook::kFixupGrowEnd);
        s.SetActiveCell(12, 1);
        s.SetCellText(12, 1, kShareholdingLoan);
        s.SetCellFormula(12, 2, QStringLiteral("A.III.20!$M$") + sub2);
        s.SetCellFormula(12, 4, QStringLiteral("A.III.20!$N$") + sub2);

        // The first group's line moves from row 28 to 29 and leaves its copy in 28. The copy
        // already has the right number and caption and is only pointed at row 11 again, while row
        // 29 is rewritten for the loans and row 12.
        rows.insertRowCopyingBelow(45, 28, SheetBook::kInsertRows + SheetBook::kFixupGrowEnd);
        s.SetActiveCell(28, 1);
        rows.taller(28);
        s.SetCellFormula(28, 3, QStringLiteral("A.III!$B$11"));
        s.SetCellFormula(28, 5, QStringLiteral("A.III!$F$11"));
        rows.taller(29);
        s.SetCellText(29, 1, QStringLiteral("22."));
        s.SetCellText(29, 2, QStringLiteral("4. Tartósan adott kölcsön jelentős tulajdoni "
                                            "részesedési viszonyban álló vállalkozásban"));
        s.SetCellFormula(29, 3, QStringLiteral("A.III!$B$12"));
        s.SetCellFormula(29, 5, QStringLiteral("A.III!$F$12"));

        const QList<std::pair<QString, QString>> items = {
            {QStringLiteral("23."), QStringLiteral("5. Egyéb tartós részesedés")},
            {QStringLiteral("24."), QStringLiteral("6. Tartósan adott kölcsön egyéb részesedési "
                                                   "viszonyban álló vállalkozásban")},
            {QStringLiteral("25."), QStringLiteral("7. Egyéb tartósan adott kölcsön")},
            {QStringLiteral("26."), QStringLiteral("8. Tartós hitelviszonyt megtestesítő értékpapír")},
            {QStringLiteral("27."), QStringLiteral("9. Befektetett pénzügyi eszközök értékhelyesbítése")},
            {QStringLiteral("28."), QStringLiteral("10. Befektetett pénzügyi eszközök értékelési "
                                                   "különbözete")},
        };
        // The six lines after the loans, rows 30 to 35, get their numbers and captions anew,
        // because the inserted lines shift the numbering. Their formulas are not touched.
        int row = 30;
        for (const auto& [number, caption] : items) {
            s.SetCellText(row, 1, number);
            s.SetCellText(row, 2, caption);
            ++row;
        }
    } catch (const std::exception& e) {
        // There is no rollback: whatever was inserted or written before the error stays in the
        // open book.
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}
