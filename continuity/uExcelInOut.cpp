/*
 * Exports the table shown in the main window's sheet pane to an .xlsx file in a chosen folder, and
 * can read such a file back into the pane. The two radio buttons pick the direction;
 * btnInditasClick checks the path typed for it and starts runOutput or runReinput. Output works on
 * a copy of the pane's book, since the dossier may be closed before the file is saved. Re-input
 * changes the live pane row by row and puts back a snapshot when a step fails. Both directions
 * build the file name with ExchangeFileName, and both write to globals shared with the main
 * window, such as CurrentWorkbookFileType and SheetEditCount.
 */
#include "uExcelInOut.h"

#include "ExcelOutputs.h"
#include "core/AppPaths.h"
#include "core/DialogKeys.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "workspace/DossierTree.h"
#include "workspace/uMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The constructor does not set this pointer, so the creator of the dialog has to; the destructor
// clears it.
TfrmExcel_in_out* frmExcel_in_out = nullptr;

namespace {

// Only the opening of a sentence: it ends in a comma and a space and is handed to
// CloseDossierPrompt.
const QString kCloseText =
    QStringLiteral("Részletező tábla kihelyezése Excelbe funkció végrehajtása elött, ");

// A heading over a group of controls: bold text with a rule beside it.
QLabel* groupHeader(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QFrame* rule(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// The sheets whose table rows carry the row-number formula in column 1.
bool numberedTable(const QString& code, int sheet)
{
    // Codes are compared as two-character text, so "1" would not match "01". Code "01" with sheet
    // 24 gives true, code "03" with sheet 24 gives false but with sheet 56 true, and a code
    // outside "01" to "06" gives false for any sheet.
    static const QStringList plain{QStringLiteral("01"), QStringLiteral("02"),
                                   QStringLiteral("05"), QStringLiteral("06")};
    if (plain.contains(code))
        return sheet == 23 || sheet == 24 || sheet == 26 || sheet == 31 || sheet == 38;
    if (code == QLatin1String("03") || code == QLatin1String("04"))
        return sheet == 56 || sheet == 60;
    return false;
}

// A re-input step that went wrong: what was being done and why.
struct StepFailure
{
    // Both texts reach the user as they are, the step in brackets and the reason below it. The
    // struct does not derive from std::exception, so runReinput needs a separate catch block for
    // it.
    QString step;
    QString reason;
};

} // namespace

TfrmExcel_in_out::TfrmExcel_in_out(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExcel_in_out"));
    setWindowTitle(QStringLiteral("Részletező tábla kihelyezése Excelbe..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(4);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    rbKi = new QRadioButton(this);
    rbKi->setObjectName(QStringLiteral("rbKi"));
    rbKi->setChecked(true);
    ghHova = groupHeader(QStringLiteral("Kihelyezés"), "ghHova", this);
    auto* ruleHova = rule(this);
    lblHova = new QLabel(QStringLiteral("Hova:"), this);
    lblHova->setObjectName(QStringLiteral("lblHova"));
    brwHova = new QLineEdit(this);
    brwHova->setObjectName(QStringLiteral("brwHova"));
    lblHova->setBuddy(brwHova);
    brwHovaButton = new QToolButton(this);
    brwHovaButton->setObjectName(QStringLiteral("brwHovaButton"));
    brwHovaButton->setText(QStringLiteral("..."));
    brwHovaButton->setToolTip(QStringLiteral("Mappa kiválasztása"));
    grid->addWidget(rbKi, 0, 0);
    grid->addWidget(ghHova, 0, 1);
    grid->addWidget(ruleHova, 0, 2, 1, 2);
    grid->addWidget(lblHova, 1, 1);
    grid->addWidget(brwHova, 1, 2);
    grid->addWidget(brwHovaButton, 1, 3);

    // The re-input is built but not offered in this edition.
    rbBe = new QRadioButton(this);
    rbBe->setObjectName(QStringLiteral("rbBe"));
    ghHonnan = groupHeader(QStringLiteral("Visszatöltés"), "ghHonnan", this);
    lblHonnan = new QLabel(QStringLiteral("Honnan:"), this);
    lblHonnan->setObjectName(QStringLiteral("lblHonnan"));
    brwHonnan = new QLineEdit(this);
    brwHonnan->setObjectName(QStringLiteral("brwHonnan"));
    lblHonnan->setBuddy(brwHonnan);
    brwHonnanButton = new QToolButton(this);
    brwHonnanButton->setObjectName(QStringLiteral("brwHonnanButton"));
    brwHonnanButton->setText(QStringLiteral("..."));
    grid->addWidget(rbBe, 2, 0);
    grid->addWidget(ghHonnan, 2, 1);
    grid->addWidget(lblHonnan, 3, 1);
    grid->addWidget(brwHonnan, 3, 2);
    grid->addWidget(brwHonnanButton, 3, 3);
    // An explicit hide outlasts the show of the dialog, so these controls stay out of view and
    // their grid rows take no height. They must still exist, because setDirection touches them on
    // each call.
    for (QWidget* w : std::initializer_list<QWidget*>{rbBe, ghHonnan, lblHonnan, brwHonnan,
                                                      brwHonnanButton})
        w->setVisible(false);
    grid->setColumnStretch(2, 1);
    root->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    chkInfoBand = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), this);
    chkInfoBand->setObjectName(QStringLiteral("chkInfoBand"));
    chkInfoBand->setChecked(true);
    btnInditas = new QPushButton(QStringLiteral("&Indítás"), this);
    btnInditas->setObjectName(QStringLiteral("btnInditas"));
    btnInditas->setDefault(true);
    btnInditas->setAutoDefault(true);
    btnKilepes = new QPushButton(QStringLiteral("Kilépés"), this);
    btnKilepes->setObjectName(QStringLiteral("btnKilepes"));
    // Push buttons in a QDialog are auto-default, so without this Enter would press this button
    // instead of btnInditas while it has the focus.
    btnKilepes->setAutoDefault(false);
    buttons->addWidget(chkInfoBand);
    buttons->addStretch(1);
    buttons->addWidget(btnInditas);
    buttons->addWidget(btnKilepes);
    root->addLayout(buttons);

    pgArchiveInfo = new QTabWidget(this);
    pgArchiveInfo->setObjectName(QStringLiteral("pgArchiveInfo"));
    auto* info = new QLabel(
        QStringLiteral(
            "<b>Részletező tábla kihelyezése Excelbe:</b><br>"
            "<b>Cél:</b> A III. Tartalmi rész Részletező tábláinak adatbevitele, Excel 97 "
            "formátumban.<br>"
            "<b>Lépések:</b> külső adathordozón kiválasztott mappa kitallózása után "
            "<b>INDÍTÁS.</b><br>"
            "a kimásolt Excel állomány <b>Ügyfélkód, Időszak tól-ig</b> fejrovat alapján "
            "felismerhető, bármely gép, Excel 97 változatban beolvasható és rögzíthető.<br>"
            "<b>Nem cél:</b> a fenti rögzítés után, az Kestro szoftverbe történő "
            "„visszamásolás”"),
        pgArchiveInfo);
    info->setObjectName(QStringLiteral("lblInfo"));
    info->setTextFormat(Qt::RichText);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info->setMargin(4);
    pgArchiveInfo->addTab(info, QStringLiteral("Fontos tudnivalók"));
    root->addWidget(pgArchiveInfo, 1);
    root->addStretch(0);

    // This must agree with the initial state of chkInfoBand. The box was checked before its signal
    // was connected, so chkInfoBandClick has not run and has not set the size.
    setFixedSize(kWidth, kHeightWithInfo);

    // The radio buttons use clicked, which setChecked does not emit, so setDirection cannot call
    // itself again through these handlers. The check box uses toggled, so a change made by code
    // resizes the window too.
    connect(rbKi, &QRadioButton::clicked, this, [this] { rbKiClick(); });
    connect(rbBe, &QRadioButton::clicked, this, [this] { rbBeClick(); });
    connect(btnInditas, &QPushButton::clicked, this, [this] { btnInditasClick(); });
    connect(btnKilepes, &QPushButton::clicked, this, [this] { btnKilepesClick(); });
    connect(chkInfoBand, &QCheckBox::toggled, this, [this] { chkInfoBandClick(); });
    connect(brwHovaButton, &QToolButton::clicked, this, [this] { brwHovaClick(); });
    connect(brwHonnanButton, &QToolButton::clicked, this, [this] { brwHonnanClick(); });
    FormShow();
}

TfrmExcel_in_out::~TfrmExcel_in_out()
{
    // The test keeps the destruction of one dialog from clearing the pointer when it already
    // refers to another.
    if (frmExcel_in_out == this)
        frmExcel_in_out = nullptr;
}

QString TfrmExcel_in_out::ExchangeFileName(const QString& methodCode)
{
    // The re-input compares the chosen file's name with this result, so a change of the pattern
    // makes it refuse files written under the old one.
    return ExcelOutputs::DossierKey(methodCode) + QStringLiteral(".xlsx");
}

void TfrmExcel_in_out::setDirection(bool output)
{
    // The buttons share a parent and are therefore exclusive: Qt ignores unchecking the one that
    // is checked. For output == false the first call has no effect and the second, checking rbBe,
    // is what clears rbKi. That is why both are set.
    rbKi->setChecked(output);
    rbBe->setChecked(!output);
    for (QWidget* w : std::initializer_list<QWidget*>{ghHova, lblHova, brwHova, brwHovaButton})
        w->setEnabled(output);
    for (QWidget* w : std::initializer_list<QWidget*>{ghHonnan, lblHonnan, brwHonnan,
                                                      brwHonnanButton})
        w->setEnabled(!output);
}

void TfrmExcel_in_out::FormShow()
{
    // Called by the constructor and again on each show event, so a dialog that is reopened starts
    // in the output direction, while the typed paths stay as they were.
    setDirection(true);
}

void TfrmExcel_in_out::rbKiClick()
{
    setDirection(true);
}

void TfrmExcel_in_out::rbBeClick()
{
    setDirection(false);
}

void TfrmExcel_in_out::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmExcel_in_out::keyPressEvent(QKeyEvent* event)
{
    // A key reported as handled stops here; the others go on to QDialog, which gives Enter and
    // Escape their usual meaning.
    if (DialogHelpKeys(event))
        return;
    QDialog::keyPressEvent(event);
}

void TfrmExcel_in_out::chkInfoBandClick()
{
    const bool on = chkInfoBand->isChecked();
    pgArchiveInfo->setVisible(on);
    // The window has a fixed size, so it must shrink with the hidden tab or leave a gap: from 287
    // to 155 pixels, 132 less, at the same width.
    setFixedSize(kWidth, on ? kHeightWithInfo : kHeightWithoutInfo);
}

void TfrmExcel_in_out::btnKilepesClick()
{
    reject();
    if (frmMain && frmMain->pnlExcel)
        frmMain->pnlExcel->setFocus();
}

void TfrmExcel_in_out::brwHovaClick()
{
    const QString start = brwHova->text().trimmed().isEmpty() ? AppPaths::documentsFolder()
                                                              : brwHova->text().trimmed();
    const QString picked = Dialogs::folder(QStringLiteral("Hova:"), start, this);
    // An empty answer means no folder was picked, and the old text stays. The text is shown with
    // the platform's separators, so code that uses it as a path passes it through AppPaths::native
    // first.
    if (!picked.isEmpty())
        brwHova->setText(QDir::toNativeSeparators(picked));
}

void TfrmExcel_in_out::brwHonnanClick()
{
    const QString picked =
        Dialogs::openFile(QStringLiteral("Honnan:"), brwHonnan->text().trimmed(),
                          QStringLiteral("Microsoft Excel munkafüzet (*.xlsx)"), this);
    if (!picked.isEmpty())
        brwHonnan->setText(QDir::toNativeSeparators(picked));
}

void TfrmExcel_in_out::btnInditasClick()
{
    // runOutput and runReinput dereference frmMain without a test of their own, so they rely on
    // being entered from here.
    if (!frmMain)
        return;
    if (rbKi->isChecked()) {
        const QString target = brwHova->text().trimmed();
        // The folder has to exist already; it is not created. The emptiness test comes first, and
        // after the warning the dialog stays open so that the path can be corrected.
        if (target.isEmpty() || !QFileInfo(AppPaths::native(target)).isDir()) {
            Dialogs::warning(QStringLiteral("A megadott elérési út helytelen..."), this);
            return;
        }
        runOutput();
    } else {
        const QString source = brwHonnan->text().trimmed();
        // Only the existence of a plain file is tested here; runReinput checks its name and
        // whether it can be loaded.
        if (source.isEmpty() || !QFileInfo(AppPaths::native(source)).isFile()) {
            Dialogs::warning(QStringLiteral("A megadott Microsoft Excel(97)-file nem található..."),
                             this);
            return;
        }
        runReinput();
    }
}

void TfrmExcel_in_out::runOutput()
{
    TfrmMain& main = *frmMain;
    SheetView& pane = *main.pnlExcel;
    // With no focused node rec is null and type stays empty, which skips the preparation for types
    // "5" and "6". The type is copied into a string, so the record is not needed after the dossier
    // is closed.
    const DossierTreeNode* rec = NodeRecord(main.FocusedNode());
    const QString type = rec ? rec->TYPE.trimmed() : QString();
    const QString code = ExcelOutputs::TakeMethodCode();
    const QString target = AppPaths::native(brwHova->text().trimmed());

    QList<Placeholder> markers;
    try {
        // Fetched before anything is changed, so a failure here leaves the pane and the open
        // dossier as they were.
        markers = ExcelOutputs::Markers();
    } catch (const std::exception& e) {
        Dialogs::error(QStringLiteral("A cégadatok nem olvashatók:\r\n\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
        return;
    }
    // These steps must come before the book is copied, so that what they change in the pane also
    // goes into the exported file. The header lines are refreshed only when the sheet was
    // modified.
    if (type == QLatin1String("5") || type == QLatin1String("6")) {
        pane.EndCellEditing();
        SheetEditCount = 0;
        main.btnUndo->setEnabled(false);
        if (SheetModified)
            main.RefreshWorkbookHeaderLines();
    }
    // The table as it stands now goes out, whatever closing the dossier puts into the pane.
    SheetBook pnlExcelExport;
    // Filling the markers and lifting the protection below act on this copy, so the dossier's own
    // workbook keeps its markers and its protection.
    pnlExcelExport.AssignBook(pane.book());

    if (main.DossierOpen()) {
        // The title is read before the close and set again after it, so a change made by closing
        // does not last. A refused close ends the run with no file written and the dialog still
        // open.
        const QString caption = main.windowTitle();
        if (!main.CloseDossierPrompt(kCloseText))
            return;
        main.setWindowTitle(caption);
    }
    {
        const QString caption = main.windowTitle();
        main.HideWorkArea();
        main.setWindowTitle(caption);
    }

    // With the target /mnt/usb and the name K_01.xlsx this gives /mnt/usb/K_01.xlsx.
    const QString output = target + QLatin1Char('/') + ExchangeFileName(code);
    try {
        const int sheets = pnlExcelExport.NumSheets();
        for (int s = 1; s <= sheets; ++s) {
            // Sheets are counted from 1. The three setters below take no sheet number, so the
            // sheet has to be selected before they are called.
            pnlExcelExport.SetSheet(s);
            ExcelOutputs::FillMarkers(pnlExcelExport, s, markers);
            pnlExcelExport.SetShowEditBar(true);
            pnlExcelExport.SetShowTabs(1);
            pnlExcelExport.SetEnableProtection(false);
        }
        // The loop ends on the last sheet; going back to the first makes that the current one in
        // the saved file.
        pnlExcelExport.SetSheet(1);
        // The global and the save call get the same number and must be changed together; the
        // re-input does likewise with 12.
        CurrentWorkbookFileType = 11;
        pnlExcelExport.SaveBookFile(output, 11);
    } catch (const std::exception& e) {
        Dialogs::error(ExcelOutputs::WorkbookFailureText(output, QString::fromUtf8(e.what())), this);
        return;
    }
    // accept() only hides the dialog, so it can still serve as the parent of the message. After a
    // failed save this point is not reached and the dialog stays open.
    accept();
    Dialogs::information(QStringLiteral("Az aktuális részletező tábla mentése Microsoft Excel(97) "
                                        "formátumba sikeresen elkészült..."),
                         this);
}

void TfrmExcel_in_out::runReinput()
{
    TfrmMain& main = *frmMain;
    SheetView& pane = *main.pnlExcel;
    const QString code = ExcelOutputs::TakeMethodCode();
    const QString source = AppPaths::native(brwHonnan->text().trimmed());
    // The match is exact, letter case included: if K_01.xlsx is expected, a copy named "K_01
    // (1).xlsx" is refused. It ties the file to the dossier and method code by name alone, before
    // the file is opened.
    if (QFileInfo(source).fileName() != ExchangeFileName(code)) {
        Dialogs::error(QStringLiteral("A kiválasztott Microsoft Excel file nem egyeztethető össze "
                                      "a betöltött dossziéval..."),
                       this);
        return;
    }
    const DossierTreeNode* rec = NodeRecord(main.FocusedNode());
    const QString type = rec ? rec->TYPE.trimmed() : QString();
    // The table goes back only into the workbook of its own node, open in the pane.
    if (!rec || !main.DossierOpen() || (type != QLatin1String("5") && type != QLatin1String("6")) ||
        LoadedNodeId != rec->ID || rec->NAME.trimmed().isEmpty()) {
        Dialogs::error(QStringLiteral("A visszatöltéshez a dossziéban nyissa meg azt a részletező "
                                      "táblát, amelyikbe az adatok kerülnek..."),
                       this);
        return;
    }
    // A copy, so that the sheet, first row and file name stay fixed whatever the row buttons
    // pressed below do to the tree's record.
    const DossierTreeNode node = *rec;

    SheetBook pnlExcelTemp;
    short fileType = SheetBook::kTypeExcel5;
    try {
        // Loaded before the pane is touched, so a file that cannot be read needs no restoring.
        pnlExcelTemp.LoadBookFile(source, fileType);
    } catch (const std::exception&) {
        Dialogs::error(QStringLiteral("A kiválasztott file nem nyitható meg mert nem Microsoft "
                                      "Excel(5.0/95) típusú..."),
                       this);
        return;
    }

    // Everything below is taken back as a whole when any step fails.
    const Workbook kept = pane.book();
    // Both catch blocks put these values back together with the book. Any further state that the
    // steps come to change has to be saved here and restored in both places.
    const int keptSheet = pane.Sheet();
    int keptRow = 1, keptCol = 1;
    pane.GetActiveCell(keptRow, keptCol);
    const bool keptModified = SheetModified;
    const int keptEdits = SheetEditCount;
    const bool keptUndo = main.btnUndo->isEnabled();

    const int sheet = node.SHEET;
    const int firstRow = node.PAGE_FROW;
    const bool numbered = numberedTable(code, sheet);
    // Tells whether row r belongs to the table. A numbered table is known by the exact formula
    // text in column 1, which shows 1 in row 12 and 2 in row 13; other tables by column 2 not
    // holding a formula. The cell calls take no sheet number, so both books must be on the right
    // sheet first.
    auto tableRow = [numbered](const SheetBook& b, int r) {
        if (numbered)
            return b.CellFormulaAt(r, 1) == QLatin1String("ROW()-11");
        return b.CellKindAt(r, 2) >= 0;   // anything but a formula
    };
    // NAME was found non-empty above; an empty one would leave the dossier folder itself as the
    // path to save to.
    const QString path =
        AppPaths::resolveCase(CurrentDossierFolder + QLatin1Char('/') + node.NAME.trimmed());

    // Declared outside the try block so that the std::exception handler can name the step that was
    // running.
    QString step;
    try {
        step = QStringLiteral("3. lépés: a munkalap kiválasztása");
        if (firstRow < 1)
            throw StepFailure{step, QStringLiteral("A táblázat első sora nincs megadva.")};
        // A file with 20 sheets and a node whose SHEET is 24 stops here, before the pane is
        // changed.
        if (sheet < 1 || sheet > pnlExcelTemp.NumSheets())
            throw StepFailure{step, QStringLiteral("A kiválasztott fájlban nincs %1. munkalap.")
                                        .arg(sheet)};
        if (pane.Sheet() != sheet)
            pane.SetSheet(sheet);
        pane.PlaceActiveCell(firstRow, 1);
        pnlExcelTemp.SetSheet(sheet);
        // Lowered while the loop may press the delete button many times. It has to be raised again
        // on each way out, so the normal path and both catch blocks do so.
        RowDeleteWarning = false;

        step = QStringLiteral("4. lépés: a táblázat sorainak egyeztetése");
        // Up to the file's last used row itself: when a table's total is the last row
        // of the sheet, the rows the user removed show only there.
        const int last = pnlExcelTemp.LastRow();
        // Makes the pane's table as long as the file's. If the file's table has rows 12 to 15 and
        // the pane's 12 to 13, one row is inserted at r = 14 and another at r = 15. Only the
        // number of rows matters here, as the block copy afterwards replaces the contents.
        for (int r = firstRow; r <= last; ++r) {
            const bool fileRow = tableRow(pnlExcelTemp, r);
            if (fileRow && !tableRow(pane, r)) {
                // btnRowInsertClick returns nothing, so an unchanged last row is the sign that no
                // row was added.
                const int before = pane.LastRow();
                pane.PlaceActiveCell(r - 1, 1);
                main.btnRowInsertClick();
                if (pane.LastRow() == before)
                    throw StepFailure{step, QStringLiteral("A(z) %1. sorhoz nem szúrható be új sor.")
                                                .arg(r - 1)};
            } else if (!fileRow && tableRow(pane, r)) {
                // The surplus is removed at one r, since the rows below move up. With file rows 12
                // to 13 and pane rows 12 to 15, two rounds at r = 14 leave row 14 outside the
                // table.
                do {
                    const int before = pane.LastRow();
                    pane.PlaceActiveCell(r - 1, 1);
                    main.btnRowDeleteClick();
                    // Without this test a refused deletion would leave the loop condition true and
                    // the loop would not end.
                    if (pane.LastRow() == before)
                        throw StepFailure{step, QStringLiteral("A(z) %1. sor nem törölhető.")
                                                    .arg(r - 1)};
                    pane.PlaceActiveCell(r, 1);
                } while (!tableRow(pnlExcelTemp, r) && tableRow(pane, r));
            }
        }
        RowDeleteWarning = true;

        step = QStringLiteral("6. lépés: az adatok átmásolása és mentése");
        pane.PlaceActiveCell(3, 1);
        // The table's own cells are locked too (the numbering, the totals): the copy
        // brings the file's version of each.
        const bool protection = pane.EnableProtection();
        pane.SetEnableProtection(false);
        try {
            // Source and target ranges are the same, which is right only because the loop above
            // has lined up the rows. Rows above firstRow and columns past 40 keep what the pane
            // had.
            pane.CopySheetBlock(sheet, firstRow, 1, last, 40, pnlExcelTemp.BookHandleOf(), sheet,
                                firstRow, 1, last, 40);
        } catch (...) {
            // The protection is put back on this path too, then the exception goes on to the outer
            // handlers, which restore the book and report the step.
            pane.SetEnableProtection(protection);
            throw;
        }
        pane.SetEnableProtection(protection);
        pane.RepaintBook();
        CurrentWorkbookFileType = 12;
        // Saving comes last, so a failure in an earlier step has only the pane to put back and the
        // dossier's file has not been written.
        pane.SaveBookFile(path, 12);
    } catch (const StepFailure& f) {
        RowDeleteWarning = true;
        // The book is restored first and the flags after it, so that any change the restoring
        // makes to them is overwritten.
        main.RestorePaneBook(kept, keptSheet, keptRow, keptCol);
        SheetModified = keptModified;
        SheetEditCount = keptEdits;
        main.btnUndo->setEnabled(keptUndo);
        Dialogs::error(QStringLiteral("A részletező tábla visszatöltése nem sikerült (%1).\r\n\r\n%2"
                                      "\r\n\r\nA dosszié dokumentuma nem változott.")
                           .arg(f.step, f.reason),
                       this);
        return;
    } catch (const std::exception& e) {
        // The same restoring for exceptions from the sheet and file calls, which carry no step of
        // their own; the text comes from the step variable.
        RowDeleteWarning = true;
        main.RestorePaneBook(kept, keptSheet, keptRow, keptCol);
        SheetModified = keptModified;
        SheetEditCount = keptEdits;
        main.btnUndo->setEnabled(keptUndo);
        Dialogs::error(QStringLiteral("A részletező tábla visszatöltése nem sikerült (%1).\r\n\r\n%2"
                                      "\r\n\r\nA dosszié dokumentuma nem változott.")
                           .arg(step, QString::fromUtf8(e.what())),
                       this);
        return;
    }
    // The pane's workbook is the dossier's now; leaving the node stores it again.
    SheetModified = true;
    accept();
    // Runs the main window's handler for a click in the tree once the dialog is hidden, and then
    // gives the keyboard to the pane.
    main.vstTreeClick();
    pane.setFocus();
}
