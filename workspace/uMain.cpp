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

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    buildWindow();
    BuildTreeCommandControls();
    BuildAttachmentControls();
    BuildCommandControls();
    BuildPrintControls();
    BuildSheetRuleControls();
    resize(1024, 720);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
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

    buildTree();
    buildPanes();
    buildToolbars();

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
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
    auto* h = new QHBoxLayout(caption);
    h->setContentsMargins(0, 0, 0, 0);
    m_treeCaption = captionLabel(QStringLiteral("Tartalomjegyzék"), caption);
    h->addWidget(m_treeCaption, 1);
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
    vstTree->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont treeFont(QStringLiteral("Tahoma"), 8);
    treeFont.setBold(true);
    vstTree->setFont(treeFont);
    v->addWidget(vstTree, 1);
    connect(vstTree, &QTreeWidget::currentItemChanged, this, &TfrmMain::onCurrentItemChanged);
    connect(vstTree, &QTreeWidget::itemClicked, this, [this] { vstTreeClick(); });
    connect(vstTree, &QTreeWidget::itemChanged, this, &TfrmMain::onItemChanged);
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
    QPalette pal = lblWorkCaption->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    lblWorkCaption->setPalette(pal);
    auto* workCaption = new QWidget(pnlWork);
    auto* wh = new QHBoxLayout(workCaption);
    wh->setContentsMargins(0, 0, 0, 0);
    wh->setSpacing(0);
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
    v->addWidget(tbExcelControls);

    pnlExcel = new SheetView(pnlWork);
    pnlExcel->setObjectName(QStringLiteral("pnlExcel"));
    v->addWidget(pnlExcel, 1);
    connect(pnlExcel, &SheetView::EndRecalc, this, &TfrmMain::pnlExcelEndRecalc);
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
    pnlWord->setButtonBar(bbWord);
    pnlWord->setRuler(rulerWord);
    pnlWord->setStatusBar(statWord);
    connect(pnlWord, &TextControl::Change, this, &TfrmMain::pnlWordChange);
    connect(pnlWord, &TextControl::ViewClicked, this, &TfrmMain::pnlWordViewClicked);
    for (QWidget* w : {static_cast<QWidget*>(bbWord), static_cast<QWidget*>(rulerWord),
                       static_cast<QWidget*>(pnlWord), static_cast<QWidget*>(statWord)})
        w->setVisible(false);

    tsLinks = new QTabBar(pnlWork);
    tsLinks->setObjectName(QStringLiteral("tsLinks"));
    tsLinks->setVisible(false);   // attachments are tree nodes in this edition
    v->addWidget(tsLinks);
    eAttachment = new QLineEdit(pnlWork);
    eAttachment->setObjectName(QStringLiteral("eAttachment"));
    eAttachment->setVisible(false);
    mnuCsatolTorles = new QMenu(QStringLiteral("Csatolás törlése"), this);
    mnuCsatolTorles->setObjectName(QStringLiteral("mnuCsatolTorles"));
    popFulek = new QMenu(this);
    popFulek->setObjectName(QStringLiteral("popFulek"));
    popFulek->addMenu(mnuCsatolTorles);
    panels->addWidget(pnlWork);
    panels->setStretchFactor(0, 0);
    panels->setStretchFactor(1, 1);
    panels->setSizes({300, 700});
}

void TfrmMain::buildToolbars()
{
    btnElozoEvbol = AddToolButton(tbCommon, "btnElozoEvbol", QString(), QStringLiteral("Előző év"));
    btnWordRefresh = AddToolButton(tbCommon, "btnWordRefresh",
                                QStringLiteral("Az aktuális dokumentum cseréje az üres sablonra"),
                                QStringLiteral("Sablon"));
    btnTableToXLS = AddToolButton(tbCommon, "btnTableToXLS",
                               QStringLiteral("Részletező tábla kihelyezése Excelbe"),
                               QStringLiteral("Excelbe"));
    btnExcel = AddToolButton(tbCommon, "btnExcel", QStringLiteral("Egyszerűsített beszámoló"),
                          QStringLiteral("Beszámoló"));
    btnPenzmosas = AddToolButton(tbCommon, "btnPenzmosas", QStringLiteral("Ügyfél-értékelő lap"),
                              QStringLiteral("PMT"));
    sepAttachment = tbCommon->addSeparator();
    btnAttachment = AddToolButton(tbCommon, "btnAttachment", QStringLiteral("Küldés e-mailben"),
                               QStringLiteral("E-mail"));
    btnPrintPreview = AddToolButton(tbCommon, "btnPrintPreview", QStringLiteral("Nyomtatási kép"),
                                 QStringLiteral("Nyomtatási kép"));
    btnUndo = AddToolButton(tbCommon, "btnUndo", QStringLiteral("Visszavonás"),
                         QStringLiteral("Visszavonás"));
    btnLinks = AddToolButton(tbCommon, "btnLinks", QStringLiteral("Csatolások"),
                          QStringLiteral("Csatolások"));
    SetToolButtonVisible(btnLinks, false);
    tbCommon->addSeparator();
    trkZoom = new QSlider(Qt::Horizontal, tbCommon);
    trkZoom->setObjectName(QStringLiteral("trkZoom"));
    trkZoom->setRange(10, 400);
    trkZoom->setValue(100);
    trkZoom->setMaximumWidth(160);
    tbCommon->addWidget(trkZoom);
    connect(trkZoom, &QSlider::valueChanged, this, [this](int v) {
        // The zoom of the pane that shows the document follows the track bar.
        if (pnlWord->isVisible())
            pnlWord->setZoomFactor(v);
        else
            pnlExcel->SetViewScale(v);
    });
    btnZoomPlus10 = AddToolButton(tbCommon, "btnZoomPlus10", QStringLiteral("Nagyítás +10%"),
                               QStringLiteral("+10"));
    connect(btnZoomPlus10, &QToolButton::clicked, this, &TfrmMain::btnZoomPlus10Click);
    tbCommon->addSeparator();
    tbCommon->addWidget(new QLabel(QStringLiteral(" Aktuális dátum: "), tbCommon));
    dtpAktualisDatum = new QDateTimeEdit(tbCommon);
    dtpAktualisDatum->setObjectName(QStringLiteral("dtpAktualisDatum"));
    dtpAktualisDatum->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    dtpAktualisDatum->setCalendarPopup(true);
    tbCommon->addWidget(dtpAktualisDatum);
    connect(dtpAktualisDatum, &QDateTimeEdit::dateTimeChanged, this,
            [](const QDateTime& dt) { CurrentDate = dt; });
}

bool TfrmMain::DossierOpen() const
{
    return !panels->isHidden();
}

void TfrmMain::ShowWorkArea()
{
    panels->setVisible(true);
}

void TfrmMain::HideWorkArea()
{
    panels->setVisible(false);
    setWindowTitle(MainCaptionClosed());
}

void TfrmMain::setZoomMaximum(int maximum)
{
    trkZoom->setMaximum(maximum);
}

void TfrmMain::btnZoomPlus10Click()
{
    trkZoom->setValue(std::min(trkZoom->value() + 10, trkZoom->maximum()));
}
