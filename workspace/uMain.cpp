/*
 * Builds the main window's fixed parts, the tree pane, the work area with its sheet and text
 * panes, the common toolbar and the status bar, and handles zooming and the showing of the work
 * area. The constructor runs buildWindow first, then the other Build steps and FormCreate. The
 * zoom buttons only move the slider trkZoom; its valueChanged signal leads to trkZoomChange, which
 * scales the pane and updates the label. Whether a dossier is open is not stored apart: it is read
 * from the visibility of the splitter panels.
 */
#include "uMain.h"
#include "ToolBarOverflow.h"
#include "ToolButtons.h"

#include "platform/sheet/SheetView.h"
#include "platform/text/TextControl.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

namespace {

// Makes a bold caption strip. The background fill matters, because without it the Window colour
// that buildPanes sets in the palette would not be painted.
QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setContentsMargins(4, 2, 4, 2);
    l->setAutoFillBackground(true);
    return l;
}

} // namespace

// buildWindow must stay first, so that the tree, the panes and the toolbars exist when the later
// steps run. FormCreate comes last and finds the whole set of controls in place.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    buildWindow();
    BuildTreeCommandControls();
    BuildAttachmentControls();
    BuildCommandControls();
    BuildTransferControls();
    BuildPrintControls();
    BuildSheetRuleControls();
    BuildExcelOutControls();
    BuildPrevYearControls();
    BuildMaintenanceControls();
    resize(1024, 720);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Code such as the group printing tests frmMain for null before using it, so the pointer must
    // not outlive the window. The comparison keeps the destruction of another instance from
    // clearing a pointer that is not its own.
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::buildWindow()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tbCommon = new QToolBar(QStringLiteral("tbCommon"), this);
    tbCommon->setObjectName(QStringLiteral("tbCommon"));
    addToolBar(Qt::TopToolBarArea, tbCommon);

    panels = new QSplitter(Qt::Horizontal, central);
    panels->setObjectName(QStringLiteral("panels"));
    layout->addWidget(panels);
    setCentralWidget(central);

    // The order matters twice. The tree pane has to enter the splitter before the work area, since
    // buildPanes addresses them as indexes 0 and 1, and buildToolbars connects to pnlWord, which
    // buildPanes creates.
    buildTree();
    buildPanes();
    buildToolbars();

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    // Makes sbMainPanel1 to sbMainPanel4. The first takes up the spare width through its stretch
    // of 1; the others keep to their contents, with at least 120 pixels, or 60 for the last.
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(sbMain);
        panel->setObjectName(QStringLiteral("sbMainPanel%1").arg(i + 1));
        panel->setMinimumWidth(i == 3 ? 60 : 120);
        sbMain->addWidget(panel, i == 0 ? 1 : 0);
        sbMainPanels << panel;
    }
    setStatusBar(sbMain);
}

void TfrmMain::buildTree()
{
    pnlTree = new QWidget(panels);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    auto* v = new QVBoxLayout(pnlTree);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* caption = new QWidget(pnlTree);
    caption->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2 = caption;
    auto* h = new QHBoxLayout(caption);
    h->setContentsMargins(0, 0, 0, 0);
    // The caption keeps 140 pixels of the bar free whatever the tree's width (ToolBar2Resize).
    Panel1 = new QWidget(caption);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p = new QHBoxLayout(Panel1);
    p->setContentsMargins(0, 0, 0, 0);
    m_treeCaption = captionLabel(QStringLiteral("Tartalomjegyzék"), Panel1);
    // Lets the layout squeeze the caption below the width of its text when the tree pane is
    // narrow.
    m_treeCaption->setMinimumWidth(0);
    p->addWidget(m_treeCaption, 1);
    h->addWidget(Panel1, 1);
    m_treeFoldButton = new QToolButton(caption);
    m_treeFoldButton->setObjectName(QStringLiteral("pnlTreeButton"));
    m_treeFoldButton->setText(QStringLiteral("«"));
    m_treeFoldButton->setAutoRaise(true);
    connect(m_treeFoldButton, &QToolButton::clicked, this, &TfrmMain::pnlTreeButtonClick);
    h->addWidget(m_treeFoldButton);
    h->addStretch(0);
    v->addWidget(caption);

    tbTreeControls = new QToolBar(QStringLiteral("tbTreeControls"), pnlTree);
    tbTreeControls->setObjectName(QStringLiteral("tbTreeControls"));
    btnFullTree = AddToolButton(tbTreeControls, "btnFullTree",
                                QStringLiteral("Teljes tartalomjegyzék"), QStringLiteral("Teljes"));
    btnTreeSelectedSave = AddToolButton(tbTreeControls, "btnTreeSelectedSave",
                                        QStringLiteral("Szűkített tartalomjegyzék mentése"),
                                        QStringLiteral("Minta mentése"));
    btnSavedSelect = AddToolButton(tbTreeControls, "btnSavedSelect",
                                   QStringLiteral("Szűkített tartalomjegyzék"),
                                   QStringLiteral("Minta bemásolása"));
    connect(btnFullTree, &QToolButton::clicked, this, &TfrmMain::btnFullTreeClick);
    // Beside a working paper the pane is narrow: the buttons that do not fit stay
    // reachable behind "»".
    ToolBarOverflow::install(tbTreeControls);
    v->addWidget(tbTreeControls);

    vstTree = new QTreeWidget(pnlTree);
    vstTree->setObjectName(QStringLiteral("vstTree"));
    vstTree->setHeaderHidden(true);
    vstTree->setColumnCount(1);
    vstTree->setExpandsOnDoubleClick(true);
    // With this policy a right click only emits customContextMenuRequested, so a menu appears only
    // if a handler for that signal opens one.
    vstTree->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont treeFont(QStringLiteral("Tahoma"), 8);
    treeFont.setBold(true);
    vstTree->setFont(treeFont);
    v->addWidget(vstTree, 1);
    // Folded, the caption with its restore button keeps to the top of the strip.
    v->addStretch(0);
    // Fires when the current item changes, by mouse, keyboard or code, whereas itemClicked below
    // needs a real click in the tree. Code that wants the effect of a click has to call
    // vstTreeClick itself, as the group printing does.
    connect(vstTree, &QTreeWidget::currentItemChanged, this, &TfrmMain::onCurrentItemChanged);
    // The click is handled before the focus moves, so focusShownPaper acts on the state that
    // vstTreeClick leaves behind.
    connect(vstTree, &QTreeWidget::itemClicked, this, [this] {
        vstTreeClick();
        focusShownPaper();
    });
    // The tree emits itemChanged for changes made by code as well as for the user's ticks, so
    // onItemChanged can be entered while nodes are being filled or altered.
    connect(vstTree, &QTreeWidget::itemChanged, this, &TfrmMain::onItemChanged);
    // Unfolding refreshes the look of the node and then runs vstTreeExpanded; folding, below, only
    // refreshes the look.
    connect(vstTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        showNodeLook(item);
        vstTreeExpanded();
    });
    connect(vstTree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { showNodeLook(item); });
    panels->addWidget(pnlTree);
}

void TfrmMain::buildPanes()
{
    pnlWork = new QWidget(panels);
    pnlWork->setObjectName(QStringLiteral("pnlWork"));
    auto* v = new QVBoxLayout(pnlWork);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    lblWorkCaption = captionLabel(QString(), pnlWork);
    lblWorkCaption->setObjectName(QStringLiteral("lblWorkCaption"));
    // The caption wears the selection colours. They are taken from the window's palette, so they
    // follow the desktop theme at the time of building.
    QPalette pal = lblWorkCaption->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    lblWorkCaption->setPalette(pal);
    auto* workCaption = new QWidget(pnlWork);
    auto* wh = new QHBoxLayout(workCaption);
    wh->setContentsMargins(0, 0, 0, 0);
    wh->setSpacing(0);
    // The label was created under pnlWork and moves into the caption strip, so that it shares a
    // row with the fold button.
    lblWorkCaption->setParent(workCaption);
    wh->addWidget(lblWorkCaption, 1);
    // The work area's restore button acts on the tree pane as well, so a folded tree
    // can be brought back from here.
    auto* workFold = new QToolButton(workCaption);
    workFold->setObjectName(QStringLiteral("pnlWorkButton"));
    workFold->setText(QStringLiteral("↔"));
    workFold->setAutoRaise(true);
    connect(workFold, &QToolButton::clicked, this, &TfrmMain::pnlTreeButtonClick);
    wh->addWidget(workFold);
    v->addWidget(workCaption);

    tbExcelControls = new QToolBar(QStringLiteral("tbExcelControls"), pnlWork);
    tbExcelControls->setObjectName(QStringLiteral("tbExcelControls"));
    btn10 = AddToolButton(tbExcelControls, "btn10", QStringLiteral("Fejléc rögzítése"),
                          QStringLiteral("Fejléc"));
    btn10->setCheckable(true);
    btn10->setChecked(true);
    btnVisszaAllitas = AddToolButton(tbExcelControls, "btnVisszaAllitas",
                                     QStringLiteral("Visszaállítás"),
                                     QStringLiteral("Visszaállítás"));
    SetToolButtonVisible(btnVisszaAllitas, false);
    btnVisszaAllitas->setEnabled(false);   // its command comes with the worksheet rules
    v->addWidget(tbExcelControls);

    pnlExcel = new SheetView(pnlWork);
    pnlExcel->setObjectName(QStringLiteral("pnlExcel"));
    v->addWidget(pnlExcel, 1);
    connect(pnlExcel, &SheetView::EndRecalc, this, &TfrmMain::pnlExcelEndRecalc);
    // A workbook without a widget of its own here: it has no Qt parent and is held by the smart
    // pointer instead.
    pnlExcelPlus = std::make_unique<SheetBook>();

    bbWord = new TextButtonBar(pnlWork);
    bbWord->setObjectName(QStringLiteral("bbWord"));
    v->addWidget(bbWord);
    rulerWord = new TextRuler(pnlWork);
    rulerWord->setObjectName(QStringLiteral("rulerWord"));
    v->addWidget(rulerWord);
    pnlWord = new TextControl(pnlWork);
    pnlWord->setObjectName(QStringLiteral("pnlWord"));
    v->addWidget(pnlWord, 1);
    statWord = new TextStatusBar(pnlWork);
    statWord->setObjectName(QStringLiteral("statWord"));
    v->addWidget(statWord);
    // The text control is tied to its button bar, ruler and status bar only now, when all of them
    // exist.
    pnlWord->setButtonBar(bbWord);
    pnlWord->setRuler(rulerWord);
    pnlWord->setStatusBar(statWord);
    connect(pnlWord, &TextControl::Change, this, &TfrmMain::pnlWordChange);
    connect(pnlWord, &TextControl::ViewClicked, this, &TfrmMain::pnlWordViewClicked);
    // The text pane and its three helpers start hidden as a group, while the sheet pane is left as
    // it is. Both panes share one column, so the group has to be switched together.
    for (QWidget* w : {static_cast<QWidget*>(bbWord), static_cast<QWidget*>(rulerWord),
                       static_cast<QWidget*>(pnlWord), static_cast<QWidget*>(statWord)})
        w->setVisible(false);

    tsLinks = new QTabBar(pnlWork);
    tsLinks->setObjectName(QStringLiteral("tsLinks"));
    tsLinks->setVisible(false);   // attachments are tree nodes in this edition
    v->addWidget(tsLinks);
    // Belongs to pnlWork but is put in no layout, so if it were shown it would need a position of
    // its own.
    eAttachment = new QLineEdit(pnlWork);
    eAttachment->setObjectName(QStringLiteral("eAttachment"));
    eAttachment->setVisible(false);
    mnuCsatolTorles = new QMenu(QStringLiteral("Csatolás törlése"), this);
    mnuCsatolTorles->setObjectName(QStringLiteral("mnuCsatolTorles"));
    popFulek = new QMenu(this);
    popFulek->setObjectName(QStringLiteral("popFulek"));
    popFulek->addMenu(mnuCsatolTorles);
    panels->addWidget(pnlWork);
    // When the window is resized, the work area takes the change in width and the tree keeps its
    // own. The sizes below set the starting split at 300 to 700, which the splitter scales to the
    // width it really has.
    panels->setStretchFactor(0, 0);
    panels->setStretchFactor(1, 1);
    panels->setSizes({300, 700});
    // splitterMoved reports a dragged handle, so the starting sizes set above are not taken for a
    // choice of the user.
    connect(panels, &QSplitter::splitterMoved, this, [this] { rememberTreeSplit(); });
}

void TfrmMain::buildToolbars()
{
    // The yearly opening's and the generated workbooks' buttons wait hidden until their
    // commands exist; the client evaluation is reached from its tree node in this edition.
    btnElozoEvbol = AddToolButton(tbCommon, "btnElozoEvbol", QString(), QStringLiteral("Előző év"));
    SetToolButtonVisible(btnElozoEvbol, false);
    btnWordRefresh = AddToolButton(tbCommon, "btnWordRefresh",
                                QStringLiteral("Az aktuális dokumentum cseréje az üres sablonra"),
                                QStringLiteral("Sablon"));
    SetToolButtonVisible(btnWordRefresh, false);
    btnTableToXLS = AddToolButton(
        tbCommon, "btnTableToXLS",
        QStringLiteral("A III. Tartalmi rész Részletező tábláinak és minden számszaki "
                       "dokumentumának mentése választható eszközre."),
        QStringLiteral("Excelbe"));
    btnTableToXLS->setEnabled(false);
    btnExcel = AddToolButton(tbCommon, "btnExcel", QStringLiteral("Egyszerűsített beszámoló"),
                          QStringLiteral("Beszámoló"));
    SetToolButtonVisible(btnExcel, false);
    btnPenzmosas = AddToolButton(tbCommon, "btnPenzmosas", QStringLiteral("Ügyfél-értékelő lap..."),
                              QStringLiteral("PMT"));
    SetToolButtonVisible(btnPenzmosas, false);
    btnPenzmosas->setEnabled(false);
    sepAttachment = tbCommon->addSeparator();
    btnAttachment = AddToolButton(
        tbCommon, "btnAttachment",
        QStringLiteral("Szöveges dokumentum kiküldése levélmellékletként, a Felhasználói "
                       "Útmutató (F1) IV. rész."),
        QStringLiteral("E-mail"));
    // Shown while a text document is (uMainDocuments.cpp).
    SetToolButtonVisible(btnAttachment, false);
    // The separator is hidden along with the button it introduces, otherwise a lone line would
    // stay on the toolbar. The two have to be shown together as well.
    sepAttachment->setVisible(false);
    btnPrintPreview = AddToolButton(tbCommon, "btnPrintPreview", QStringLiteral("Nyomtatási kép"),
                                 QStringLiteral("Nyomtatási kép"));
    SetToolButtonVisible(btnPrintPreview, false);
    // The undo of the worksheet rules: it follows the text pane's undo but changes nothing.
    btnUndo = AddToolButton(tbCommon, "btnUndo", QStringLiteral("Visszavonás"),
                         QStringLiteral("Visszavonás"));
    SetToolButtonVisible(btnUndo, false);
    btnLinks = AddToolButton(tbCommon, "btnLinks", QStringLiteral("Csatolások"),
                          QStringLiteral("Csatolások"));
    SetToolButtonVisible(btnLinks, false);
    tbCommon->addSeparator();
    btnZoomMinus10 = AddToolButton(tbCommon, "btnZoomMinus10",
                                   QStringLiteral("A dokumentum kicsinyítése 10 %-al"),
                                   QStringLiteral("-10"));
    trkZoom = new QSlider(Qt::Horizontal, tbCommon);
    trkZoom->setObjectName(QStringLiteral("trkZoom"));
    // Range and value are set before valueChanged is connected further down. Otherwise
    // trkZoomChange would run here, before lblZoom has been created.
    trkZoom->setRange(10, 400);
    trkZoom->setValue(100);
    // A full toolbar at 1024 pixels would squeeze the slider too short to aim at a zoom.
    trkZoom->setFixedWidth(90);
    tbCommon->addWidget(trkZoom);
    btnZoomPlus10 = AddToolButton(tbCommon, "btnZoomPlus10",
                                  QStringLiteral("A dokumentum nagyítása 10 %-al"),
                                  QStringLiteral("+10"));
    btnZoom100 = AddToolButton(tbCommon, "btnZoom100",
                               QStringLiteral("A dokumentum eredeti (100 %-os) méretének "
                                              "beállítása"),
                               QStringLiteral("Eredeti"));
    lblZoom = new QLabel(QStringLiteral("100 % "), tbCommon);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    // Reserves room for a four-digit percentage, so the controls to the right do not shift when
    // the zoom goes from 90 % to 100 %.
    lblZoom->setMinimumWidth(lblZoom->fontMetrics().horizontalAdvance(QStringLiteral("1000 % ")));
    tbCommon->addWidget(lblZoom);
    connect(trkZoom, &QSlider::valueChanged, this, &TfrmMain::trkZoomChange);
    connect(btnZoomPlus10, &QToolButton::clicked, this, &TfrmMain::btnZoomPlus10Click);
    connect(btnZoomMinus10, &QToolButton::clicked, this, &TfrmMain::btnZoomMinus10Click);
    connect(btnZoom100, &QToolButton::clicked, this, &TfrmMain::btnZoom100Click);
    tbCommon->addSeparator();
    tbCommon->addWidget(new QLabel(QStringLiteral(" Aktuális dátum: "), tbCommon));
    dtpAktualisDatum = new QDateTimeEdit(tbCommon);
    dtpAktualisDatum->setObjectName(QStringLiteral("dtpAktualisDatum"));
    dtpAktualisDatum->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    dtpAktualisDatum->setCalendarPopup(true);
    tbCommon->addWidget(dtpAktualisDatum);
    // Connected after the display format is set, so dtpAktualisDatumChange hears only of dates
    // that are set from here on.
    connect(dtpAktualisDatum, &QDateTimeEdit::dateTimeChanged, this,
            &TfrmMain::dtpAktualisDatumChange);
    // The way back from the text pane: a zoom made there is reported to pnlWordZoomed, while the
    // slider drives the pane through trkZoomChange.
    connect(pnlWord, &TextControl::Zoomed, this, &TfrmMain::pnlWordZoomed);
    // The slider's room comes from the text buttons' side padding, which the style makes
    // wide enough to push the date picker off the toolbar at 1024 pixels.
    for (QToolButton* b : tbCommon->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (!b->text().isEmpty())
            b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 6);
}

// isHidden looks at the splitter's own state and not at that of its parents, so a hidden main
// window does not make an open dossier look closed. isVisible would mix the two up.
bool TfrmMain::DossierOpen() const
{
    return !panels->isHidden();
}

void TfrmMain::ShowWorkArea()
{
    panels->setVisible(true);
}

// Besides hiding the panes, this puts the title back to the one for no open dossier. ShowWorkArea
// leaves the title alone, so whoever opens a dossier sets it.
void TfrmMain::HideWorkArea()
{
    panels->setVisible(false);
    setWindowTitle(MainCaptionClosed());
}

// A slider pulls its value inside a new range. At 400 with a new maximum of 200 it drops to 200,
// and trkZoomChange then rescales the document.
void TfrmMain::setZoomMaximum(int maximum)
{
    trkZoom->setMaximum(maximum);
}

// Steps by 10 and stops at the current maximum: with 400, position 385 goes to 395 and 395 goes to
// 400. The limit is read from the slider, so it follows setZoomMaximum.
void TfrmMain::btnZoomPlus10Click()
{
    trkZoom->setValue(trkZoom->value() > trkZoom->maximum() - 10 ? trkZoom->maximum()
                                                                  : trkZoom->value() + 10);
}

// The mirror of the step up: with a minimum of 10, position 25 goes to 15 and 15 goes to 10.
void TfrmMain::btnZoomMinus10Click()
{
    trkZoom->setValue(trkZoom->value() < trkZoom->minimum() + 10 ? trkZoom->minimum()
                                                                  : trkZoom->value() - 10);
}

// At 100 already, the slider emits no signal, so trkZoomChange does not run and nothing is applied
// again.
void TfrmMain::btnZoom100Click()
{
    trkZoom->setValue(100);
}

// The one place where a slider position becomes a zoom, reached by dragging, by the three buttons
// and by a lowered maximum. It reads the slider itself, so it can be called directly too.
void TfrmMain::trkZoomChange()
{
    const int position = trkZoom->value();
    // A text pane on screen follows the slider whatever node has the focus, even when there is
    // none.
    if (pnlWord->isVisible())
        pnlWord->setZoomFactor(position);
    // The pane of the focused node's kind, whichever pane is on screen.
    if (const DossierTreeNode* node = NodeRecord(FocusedNode())) {
        const QString type = node->TYPE.trimmed();
        // Types 1 and 8 scale the text pane, types 5, 6 and 9 the sheet. For any other type, or
        // with no focused node, only the label and the hints below change. The type is trimmed
        // first, so padded values still match.
        if (type == QLatin1String("1") || type == QLatin1String("8"))
            pnlWord->setZoomFactor(position);
        else if (type == QLatin1String("5") || type == QLatin1String("6") ||
                 type == QLatin1String("9"))
            pnlExcel->SetViewScale(position);
    }
    lblZoom->setText(QString::number(position) + QStringLiteral(" %"));
    // Built from the label's new text, so the label must be set first. At 110 the hint reads "
    // Méretezés: 110 %", the same on the label and the slider.
    const QString hint = QStringLiteral(" Méretezés: ") + lblZoom->text();
    lblZoom->setToolTip(hint);
    trkZoom->setToolTip(hint);
}
