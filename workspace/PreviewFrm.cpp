/*
 * Shows a read-only print preview of the main window's document in a dialog and prints it. The
 * constructor builds a toolbar, the text control and a status bar, and the preview stays blank
 * until FormActivate copies the document in. Zoom has one path: the buttons just move the slider,
 * whose change signal updates the control, the label and the hints. Printing works from the
 * preview's own copy and page layout.
 */
#include "PreviewFrm.h"

#include "core/DialogKeys.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Printers.h"
#include "platform/text/TextControl.h"
#include "workspace/DossierTree.h"
#include "workspace/uMain.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmPreview* frmPreview = nullptr;

namespace {

QToolButton* toolButton(QToolBar* bar, const char* name, const QString& hint, const QString& text)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setText(text);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

} // namespace

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Nyomtatási kép - "));
    resize(863, 700);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    tbPreview = new QToolBar(this);
    tbPreview->setObjectName(QStringLiteral("tbPreview"));
    btnZoomPlus10 = toolButton(tbPreview, "btnZoomPlus10",
                               QStringLiteral("A dokumentum nagyítása 10 %-al"), QStringLiteral("+10"));
    btnZoomMinus10 = toolButton(tbPreview, "btnZoomMinus10",
                                QStringLiteral("A dokumentum kicsinyítése 10 %-al"), QStringLiteral("-10"));
    btnZoom100 = toolButton(tbPreview, "btnZoom100",
                            QStringLiteral("A dokumentum eredeti (100 %-os) méretének beállítása"),
                            QStringLiteral("100 %"));
    trkZoomPreview = new QSlider(Qt::Horizontal, tbPreview);
    trkZoomPreview->setObjectName(QStringLiteral("trkZoomPreview"));
    trkZoomPreview->setRange(10, 400);
    trkZoomPreview->setValue(100);
    trkZoomPreview->setMaximumWidth(200);
    tbPreview->addWidget(trkZoomPreview);
    lblZoom = new QLabel(QStringLiteral("100 % "), tbPreview);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    tbPreview->addWidget(lblZoom);
    btnCommonPrint = toolButton(tbPreview, "btnCommonPrint", QStringLiteral("A dokumentum nyomtatása"),
                                QStringLiteral("Nyomtatás"));
    ToolButton65 = toolButton(tbPreview, "ToolButton65", QStringLiteral("A nyomtatási kép bezárása"),
                              QStringLiteral("Bezárás"));
    v->addWidget(tbPreview);
    txPreview = new TextControl(this);
    txPreview->setObjectName(QStringLiteral("txPreview"));
    txPreview->setReadOnly(true);
    v->addWidget(txPreview, 1);
    sbPreview = new QStatusBar(this);
    sbPreview->setObjectName(QStringLiteral("sbPreview"));
    for (int i = 0; i < 4; ++i)
        sbPreview->addWidget(new QLabel(sbPreview), i == 0 ? 1 : 0);
    v->addWidget(sbPreview);

    // Connected after the slider got its range and start value, so building the dialog runs no
    // zoom handler.
    connect(trkZoomPreview, &QSlider::valueChanged, this, &TfrmPreview::trkZoomPreviewChange);
    connect(btnZoomPlus10, &QToolButton::clicked, this, &TfrmPreview::btnZoomPlus10Click);
    connect(btnZoomMinus10, &QToolButton::clicked, this, &TfrmPreview::btnZoomMinus10Click);
    connect(btnZoom100, &QToolButton::clicked, this, &TfrmPreview::btnZoom100Click);
    connect(btnCommonPrint, &QToolButton::clicked, this, &TfrmPreview::btnCommonPrintClick);
    connect(ToolButton65, &QToolButton::clicked, this, &TfrmPreview::ToolButton65Click);
}

void TfrmPreview::FormActivate()
{
    // The pane's document as it stands, with nothing written to the dossier on the way.
    QTextDocument* target = txPreview->document();
    // The control's read-only state is lifted for the copy and later put back as it was found.
    const bool readOnly = txPreview->ReadOnly();
    txPreview->setReadOnly(false);
    target->clear();
    // Without a main window or its text pane the preview stays empty.
    if (frmMain && frmMain->pnlWord) {
        QTextCursor cursor(target);
        // The fragment is a copy of the whole document, so the preview shares no text with the
        // pane.
        cursor.insertFragment(QTextDocumentFragment(frmMain->pnlWord->document()));
        // A local copy of the layout is turned, so the pane keeps its own orientation.
        QPageLayout layout = frmMain->pnlWord->pageLayout();
        layout.setOrientation(Orientation);
        txPreview->setPageLayout(layout);
    }
    txPreview->setReadOnly(readOnly);
    // Called directly, as the slider may not have moved and would then send no signal.
    trkZoomPreviewChange();
}

// With no main window, or a focused node without a dossier record, type is empty: the label and
// hints follow the slider but the control's zoom stays as it was.
void TfrmPreview::trkZoomPreviewChange()
{
    const int position = trkZoomPreview->value();
    const DossierTreeNode* rec = frmMain ? NodeRecord(frmMain->FocusedNode()) : nullptr;
    const QString type = rec ? rec->TYPE.trimmed() : QString();
    // A text reference zooms like a text.
    if (type == QLatin1String("1") || type == QLatin1String("8"))
        txPreview->setZoomFactor(position);
    lblZoom->setText(QString::number(position) + QStringLiteral(" %"));
    const QString hint = QStringLiteral(" Méretezés: ") + lblZoom->text();
    lblZoom->setToolTip(hint);
    trkZoomPreview->setToolTip(hint);
}

void TfrmPreview::btnZoomPlus10Click()
{
    const int p = trkZoomPreview->value();
    // The step is held at the maximum: from 380 it goes to 390, from 395 to 400. The slider sends
    // valueChanged just when the value differs, so at 400 a click changes nothing.
    trkZoomPreview->setValue(p > trkZoomPreview->maximum() - 10 ? trkZoomPreview->maximum() : p + 10);
}

void TfrmPreview::btnZoomMinus10Click()
{
    const int p = trkZoomPreview->value();
    trkZoomPreview->setValue(p < trkZoomPreview->minimum() + 10 ? trkZoomPreview->minimum() : p - 10);
}

void TfrmPreview::btnZoom100Click()
{
    trkZoomPreview->setValue(100);
}

void TfrmPreview::btnCommonPrintClick()
{
    QString reason;
    std::unique_ptr<QPagedPaintDevice> device = Printers::paperDevice(reason);
    bool ok = device != nullptr;
    if (ok) {
        // Set before painting begins, so that the first page already has the preview's size and
        // orientation.
        device->setPageLayout(txPreview->pageLayout());
        QPainter painter;
        ok = painter.begin(device.get());
        if (ok) {
            txPreview->setPrintDevice(device.get());
            const int pages = txPreview->CurrentPages();
            for (int page = 1; page <= pages && ok; ++page) {
                // The device already stands on its first page when painting begins, so three pages
                // need two breaks.
                if (page > 1)
                    device->newPage();
                ok = txPreview->PrintPage(page);
            }
            // Detached while the device still exists: the unique_ptr deletes it at the end of the
            // method, and the control mustn't be left holding it.
            txPreview->setPrintDevice(nullptr);
            // end() comes first in the expression so that it runs even when a page failed.
            ok = painter.end() && ok;
        }
    }
    if (!ok)
        Dialogs::error(reason.isEmpty() ? QStringLiteral("A nyomtatás nem sikerült.") : reason, this);
}

void TfrmPreview::ToolButton65Click()
{
    close();
}

void TfrmPreview::keyPressEvent(QKeyEvent* event)
{
    // Keys that the help handler doesn't take go on to QDialog, which closes on Escape.
    if (DialogHelpKeys(event))
        return;
    QDialog::keyPressEvent(event);
}
