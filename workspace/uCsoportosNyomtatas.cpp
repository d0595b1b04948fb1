/*
 * Prints the checked nodes of the dossier tree one by one by driving the main window as a user
 * would: focus the node, load its document, press print. TreeBatchMode is set for the length of
 * the run, and a progress bar counts the nodes. Afterwards the dialog closes and the first node is
 * loaded again.
 */
#include "uCsoportosNyomtatas.h"

#include "core/DialogKeys.h"
#include "workspace/DossierTree.h"
#include "workspace/uMain.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

TfrmCsoportosNyomtatas* frmCsoportosNyomtatas = nullptr;

namespace {

// Counts the nodes at every depth, folded ones included, and gives 0 without a main window.
int nodeCount()
{
    int n = 0;
    if (frmMain)
        for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
            ++n;
    return n;
}

} // namespace

TfrmCsoportosNyomtatas::TfrmCsoportosNyomtatas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCsoportosNyomtatas"));
    setWindowTitle(QStringLiteral(" Csoportos nyomtatás"));
    // Without the close button in the title bar, the dialog is left through btnKilepes or the
    // keyboard.
    setWindowFlags(windowFlags() & ~Qt::WindowSystemMenuHint & ~Qt::WindowCloseButtonHint);
    auto* v = new QVBoxLayout(this);
    pbTurelem = new QProgressBar(this);
    pbTurelem->setObjectName(QStringLiteral("pbTurelem"));
    v->addWidget(pbTurelem);
    lblAktualis = new QLabel(QStringLiteral("Az aktuális dokumentum: "), this);
    lblAktualis->setObjectName(QStringLiteral("lblAktualis"));
    v->addWidget(lblAktualis);
    auto* h = new QHBoxLayout;
    btnNyomtatas = new QPushButton(QStringLiteral("Nyomtatás"), this);
    btnNyomtatas->setObjectName(QStringLiteral("btnNyomtatas"));
    btnKilepes = new QPushButton(QStringLiteral("Kilépés"), this);
    btnKilepes->setObjectName(QStringLiteral("btnKilepes"));
    h->addStretch(1);
    h->addWidget(btnNyomtatas);
    h->addWidget(btnKilepes);
    v->addLayout(h);
    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    v->addWidget(sbStatus);
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmCsoportosNyomtatas::btnNyomtatasClick);
    connect(btnKilepes, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCsoportosNyomtatas::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    FormShow();
}

void TfrmCsoportosNyomtatas::FormShow()
{
    // A maximum of 0 would turn the bar into an endless busy indicator, so an empty tree counts as
    // 1.
    pbTurelem->setMaximum(std::max(1, nodeCount()));
    pbTurelem->setValue(0);
}

void TfrmCsoportosNyomtatas::btnNyomtatasClick()
{
    if (!frmMain)
        return;
    TreeBatchMode = true;
    FormShow();
    frmMain->FocusFirstNode();
    // The items are collected before anything is focused or printed, so the tree iterator does not
    // run while those handlers work. The pointers must stay valid until the loop ends.
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
        nodes << *it;
    int progress = 0;
    for (QTreeWidgetItem* item : nodes) {
        if (TfrmMain::NodeCheck(item) == csCheckedNormal) {
            if (const DossierTreeNode* rec = NodeRecord(item))
                lblAktualis->setText(QStringLiteral("Az aktuális dokumentum: ") + rec->TEXT.trimmed());
            frmMain->FocusNode(item);
            // The selection ends the batch's quiet focus moves, so the node's own
            // document is loaded and printed, never the one open before.
            frmMain->vstTreeChange();
            frmMain->vstTreeClick();
            frmMain->btnCommonPrintClick();
        }
        // Unchecked nodes advance the bar too, because its maximum is the count of all nodes.
        pbTurelem->setValue(++progress);
    }
    accept();
    // Cleared before the last focus move, so the first node is selected and loaded outside batch
    // mode.
    TreeBatchMode = false;
    frmMain->FocusFirstNode();
    frmMain->vstTreeChange();
    frmMain->vstTree->viewport()->update();
    frmMain->vstTreeClick();
}

void TfrmCsoportosNyomtatas::keyPressEvent(QKeyEvent* event)
{
    if (DialogHelpKeys(event))
        return;
    QDialog::keyPressEvent(event);
}
