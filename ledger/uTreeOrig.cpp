/*
 * Runs the window in which accounts of a ledger are hung under the rows of a lead-sheet tree, and
 * posts their sums into a dossier's workbook. The commands that load data close the open tables,
 * prepare replacements aside, swap them in and then rebuild the account menu and, as a rule, the
 * tree. AccountList, AccountMenuItems and the sets of disabled positions share one index, so the
 * list is set before buildAccountMenu runs. Tree nodes carry records, from which captions and
 * icons are derived. The enabled state of btnFilter doubles as the view mode, read by
 * filteredView().
 */
#include "uTreeOrig.h"

#include "ControllerBuild.h"
#include "ControllerLedgerReader.h"
#include "ControllerPosting.h"
#include "LedgerTables.h"
#include "core/AppPaths.h"
#include "core/DialogKeys.h"
#include "core/Formats.h"
#include "core/TableLayouts.h"
#include "core/uDM.h"
#include "ledger/uFokarton.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Printers.h"
#include "workspace/DossierTree.h"
#include "workspace/uMain.h"
#include "workspace/uMainState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QSplitter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

TfrmTreeOrig* frmTreeOrig = nullptr;

using namespace ControllerAccounts;
using ControllerFiles::TreeRow;

// The owner-drawn look of the account menu: every item of the menu and its submenus
// goes through AccountMenuItemDraw.
class AccountMenuStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    // Items of the two kinds that carry text are painted by AccountMenuItemDraw; separators and
    // the rest go to the base style. A painted item fills its whole rectangle, so the arrow of a
    // submenu has to be drawn after it.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                if (item->menuItemType == QStyleOptionMenuItem::Normal ||
                    item->menuItemType == QStyleOptionMenuItem::SubMenu) {
                    TfrmTreeOrig::AccountMenuItemDraw(painter, *item);
                    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
                        QStyleOption arrow = *item;
                        // An arrow half the row's height, centred vertically: a row 22 high gives
                        // s = 11, starting 5 below the top and 15 left of the right edge, inside
                        // the 16 pixels AccountMenuItemDraw keeps clear of the name.
                        const int s = item->rect.height() / 2;
                        arrow.rect = QRect(item->rect.right() - s - 4,
                                           item->rect.top() + (item->rect.height() - s) / 2, s, s);
                        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
                    }
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // A menu still taller than the screen scrolls instead of spreading into columns that
    // run off the screen's edge.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem) {
            // Room for the number column, which the base style knows nothing of: it measures the
            // caption as plain text, while AccountMenuItemDraw gives the number up to 60 pixels
            // and a dividing line. The least height of 22 leaves 16 for the text after its
            // margins.
            s.rwidth() += 70;
            s.setHeight(std::max(s.height(), 22));
        }
        return s;
    }
};

namespace {

const char* const kHint = "Használja az egér jobb gombját...";

QString dataPath(const char* relative)
{
    return AppPaths::path(QString::fromUtf8(relative));
}

// The window's image list: only the indexes the tree uses carry a picture.
QList<QIcon> treeIcons()
{
    auto draw = [](const std::function<void(QPainter&)>& paint) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        return QIcon(pm);
    };
    auto folder = [&](QColor c, bool open) {
        return draw([=](QPainter& p) {
            p.setPen(c.darker(150));
            p.setBrush(c);
            p.drawRect(1, 4, 13, 10);
            p.drawRect(1, 2, 6, 2);
            if (open) {
                p.setBrush(c.lighter(130));
                p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 14), QPoint(1, 14)}));
            }
        });
    };
    auto sheet = [&](QColor c, bool open) {
        return draw([=](QPainter& p) {
            p.setPen(c.darker(160));
            p.setBrush(Qt::white);
            p.drawRect(2, 1, 11, 14);
            p.setBrush(c);
            p.drawRect(2, 1, 11, 3);
            for (int y = 6; y < 14; y += 3)
                p.drawLine(4, y, open ? 11 : 8, y);
        });
    };
    // The list has 27 slots so that indexes up to 26 are valid; those not filled below stay null
    // icons. iconIndex returns 4, 19, 20, 21, 25 or 26, and a new number there needs its picture
    // here.
    QList<QIcon> icons(27);
    icons[4] = draw([](QPainter& p) {   // an account with postings
        p.setPen(QColor(150, 0, 0));
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(3, 3, 10, 10);
    });
    icons[19] = folder(QColor(230, 190, 60), false);
    icons[20] = folder(QColor(230, 190, 60), true);
    icons[21] = draw([](QPainter& p) {  // an account of the chart
        p.setPen(QColor(0, 0, 140));
        p.setBrush(QColor(120, 150, 230));
        p.drawRect(4, 4, 8, 8);
    });
    icons[25] = sheet(QColor(40, 140, 60), false);
    icons[26] = sheet(QColor(40, 140, 60), true);
    return icons;
}

int iconIndex(const TemplateTreeNode& rec, bool expanded)
{
    // Later rules override earlier ones. Level 1 gives 25 or 26, other levels 19 or 20, level 3 is
    // then set to 21, and a "*" anywhere in the text wins over all of it with 4. A level 3 record
    // "381*Pénztár" thus yields 4, "381 Pénztár" 21.
    int index = rec.LEVEL == 1 ? (expanded ? 26 : 25) : (expanded ? 20 : 19);
    if (rec.LEVEL == 3)
        index = 21;
    if (rec.TEXT.contains(u'*'))
        index = 4;
    return index;
}

// Opens a table of "Data\" by full path, exclusively when it is to be rewritten.
void openTable(DbfTable& t, const QString& path, const QString& index = {},
               const QString& tag = {})
{
    t.setTableName(path);
    if (!index.isEmpty()) {
        t.setIndexFile(index);
        t.setIndexName(tag);
    }
    t.open();
}

// The marks table, keyed by account number.
class Marks
{
public:
    // Opens fokjel.dbf with its FOKSZAM tag, the order in which set() looks numbers up. Opening
    // can throw, so the callers create the object inside their try blocks; the destructor then
    // closes the table however the block is left.
    explicit Marks(const QString& folder)
    {
        m_table.setTableName(folder + QStringLiteral("/fokjel.dbf"));
        m_table.setIndexFile(folder + QStringLiteral("/fokjel.mdx"));
        m_table.setIndexDefs(TableLayouts::fokjelTags());
        m_table.setIndexName(QStringLiteral("FOKSZAM"));
        m_table.open();
    }
    ~Marks() { m_table.close(); }
    // Writes the mark into the account's existing record; an empty or unknown number is passed
    // over without an error or a new record. "1" means placed in the tree, a blank means free
    // again.
    void set(const QString& number, const QString& mark)
    {
        if (number.isEmpty() || !m_table.findKey({number}))
            return;
        // The field is compared in full before the record is edited, so a partial key match, such
        // as 3811 for a search of 381, would not get the mark meant for another account.
        if (m_table.fieldByName(QStringLiteral("FOKSZAM")).asString() != number)
            return;
        m_table.edit();
        m_table.fieldByName(QStringLiteral("JELOLVE")).setAsString(mark);
        m_table.post();
    }
    DbfTable& table() { return m_table; }

private:
    DbfTable m_table;
};

using XmlInfo = ControllerBuild::Header;

// Reads the first record of an xml_info table. An empty table or an absent field gives empty
// strings, not an error; a table that cannot be opened throws, and the callers show the message.
XmlInfo readXmlInfo(const QString& path)
{
    XmlInfo x;
    DbfTable t;
    openTable(t, path);
    t.first();
    if (!t.eof()) {
        auto get = [&](const char* f) {
            DbfField* field = t.findField(QString::fromLatin1(f));
            return field ? field->asString().trimmed() : QString();
        };
        x.idopont = get("IDOPONT");
        x.cegnev = get("CEGNEV");
        x.adoszam = get("ADOSZAM");
        x.tol = get("TOL");
        x.ig = get("IG");
    }
    t.close();
    return x;
}

// The list positions whose account the marks table of `folder` marks "1". With
// `appendMissing`, an account item without a marks record gets one (TIPUS "s").
QSet<int> markedPositions(const QString& folder, const QStringList& list, bool appendMissing)
{
    // known holds every number that has a record, and marked its subset with JELOLVE "1". Both are
    // filled in one pass, so that each list line afterwards costs a set lookup instead of a search
    // in the table.
    QSet<QString> marked, known;
    DbfTable marks;
    openTable(marks, folder + QStringLiteral("/fokjel.dbf"));
    DbfField& number = marks.fieldByName(QStringLiteral("FOKSZAM"));
    DbfField& mark = marks.fieldByName(QStringLiteral("JELOLVE"));
    for (marks.first(); !marks.eof(); marks.next()) {
        known.insert(number.asString().trimmed());
        if (mark.asString() == QLatin1String("1"))
            marked.insert(number.asString().trimmed());
    }
    QSet<int> positions;
    for (int j = 0; j < list.size(); ++j) {
        // The caption's number: every "*" a blank, up to the first blank.
        const QString caption = QString(list[j]).replace(u'*', u' ').trimmed();
        // With the "*" blanked, "381*Pénztár" and "381 Pénztár" both give "381"; a caption with no
        // blank is taken whole. What is collected are positions in the list, the form
        // buildAccountMenu expects for its disabled accounts.
        const qsizetype blank = caption.indexOf(u' ');
        const QString n = blank >= 0 ? caption.left(blank) : caption;
        if (marked.contains(n))
            positions.insert(j);
        if (appendMissing && IsAccountItem(list[j]) && !known.contains(n)) {
            marks.append();
            number.setAsString(n);
            marks.fieldByName(QStringLiteral("TIPUS")).setAsString(QStringLiteral("s"));
            marks.post();
            // Remembered at once, so a number occurring twice in the list gets one record. The new
            // record is not added to marked, so its account stays selectable.
            known.insert(n);
        }
    }
    marks.close();
    return positions;
}

// Keeps the window painting while it waits. User input is handled during the wait too, so callers
// must have their state in order before calling.
void waitMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, ms);
}

// Restores the cursor however a command ends.
struct BusyCursor
{
    // Override cursors stack in Qt, so each one set must be restored once; the pairing with the
    // destructor ensures that when an exception leaves the block. Where the scope ends before a
    // message box, the box is shown with the normal cursor.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ---------------------------------------------------------------- the window

TfrmTreeOrig::TfrmTreeOrig(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTreeOrig"));
    setWindowTitle(WindowCaption());
    buildWindow();
}

TfrmTreeOrig::~TfrmTreeOrig() = default;

QString TfrmTreeOrig::WindowCaption()
{
    return QStringLiteral("Főlap vezérlők müveletei");
}

void TfrmTreeOrig::buildWindow()
{
    resize(760, 640);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 0);

    auto* buttons = new QHBoxLayout;
    // Makes a button and adds it to the row in call order. autoDefault is switched off because a
    // QDialog would otherwise make the focused button the default; with it off, Enter goes to
    // btnSemaNyitas, the one set as default below.
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnUjSema, "btnUjSema", "Új vezérlő");
    button(btnSemaNyitas, "btnSemaNyitas", "Megnyitás");
    button(btnSemaMentes, "btnSemaMentes", "Mentés");
    button(btnFeldolgozas, "btnFeldolgozas", "Feldolgozás");
    buttons->addStretch();
    button(btnKilepes, "btnKilepes", "Kilépés");
    btnSemaNyitas->setDefault(true);
    btnFeldolgozas->setEnabled(false);
    root->addLayout(buttons);

    gbTree = new QGroupBox(QStringLiteral(" A főlapok tartalomjegyzéke "), this);
    gbTree->setObjectName(QStringLiteral("gbTree"));
    auto* treeBox = new QVBoxLayout(gbTree);
    tbTreeControls = new QToolBar(gbTree);
    tbTreeControls->setObjectName(QStringLiteral("tbTreeControls"));
    tbTreeControls->setIconSize(QSize(16, 16));
    auto tool = [&](QToolButton*& b, const char* name, const char* hint, QStyle::StandardPixmap pm) {
        b = new QToolButton(tbTreeControls);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setIcon(style()->standardIcon(pm));
        tbTreeControls->addWidget(b);
    };
    tool(btnTreeFullExpand, "btnTreeFullExpand", "A tartalomjegyzék teljes feltárása",
         QStyle::SP_ArrowDown);
    tool(btnTreeFullCollapse, "btnTreeFullCollapse", "A tartalomjegyzék teljes összezárása",
         QStyle::SP_ArrowUp);
    tool(ToolButton1, "ToolButton1", "A megjelenített tartalomjegyzék nyomtatása",
         QStyle::SP_FileDialogDetailedView);
    tbTreeControls->addSeparator();
    tool(btnFilter, "btnFilter", "Forgalom szerint szűrt tartalomjegyzék",
         QStyle::SP_FileDialogContentsView);
    tool(btnFull, "btnFull", "Teljes tartalomjegyzék (főlapok szerint)",
         QStyle::SP_FileDialogListView);
    // btnFilter and btnFull are kept opposite and together record which view is shown. The window
    // starts in the full view.
    btnFull->setEnabled(false);
    tbTreeControls->addSeparator();
    gSzamlalo2 = new QProgressBar(tbTreeControls);
    gSzamlalo2->setObjectName(QStringLiteral("gSzamlalo2"));
    gSzamlalo2->setMaximumWidth(240);
    // A widget on a toolbar is shown and hidden through its action.
    m_gaugeAction = tbTreeControls->addWidget(gSzamlalo2);
    m_gaugeAction->setVisible(false);
    treeBox->addWidget(tbTreeControls);

    vstTreeOrig = new QTreeWidget(gbTree);
    vstTreeOrig->setObjectName(QStringLiteral("vstTreeOrig"));
    vstTreeOrig->setHeaderHidden(true);
    vstTreeOrig->setColumnCount(1);
    vstTreeOrig->setContextMenuPolicy(Qt::CustomContextMenu);
    vstTreeOrig->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    treeBox->addWidget(vstTreeOrig, 1);

    chkEzres = new QCheckBox(QStringLiteral("a feldolgozás során ezres kerekítés alkalmazása"),
                             gbTree);
    chkEzres->setObjectName(QStringLiteral("chkEzres"));
    chkEzres->setChecked(true);
    chkEzres->setStyleSheet(QStringLiteral("QCheckBox { color: red; font-weight: bold; }"));
    treeBox->addWidget(chkEzres);
    root->addWidget(gbTree, 1);

    gbBeolvas = new QGroupBox(
        QStringLiteral(" A főkönyvi adatokat tartalmazó (.xml) állomány beolvasása... "), this);
    gbBeolvas->setObjectName(QStringLiteral("gbBeolvas"));
    auto* readBox = new QVBoxLayout(gbBeolvas);
    auto* wait = new QLabel(QStringLiteral("Türelmet kérek..."), gbBeolvas);
    wait->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    readBox->addWidget(wait);
    // A progress bar whose range is 0 to 0 shows a busy pattern in Qt, so these gauges can run
    // before a length is known. pgb1 gets a fixed range of 10 right after it is made.
    auto gauge = [&](QProgressBar*& g, const char* name, const char* label) {
        readBox->addWidget(new QLabel(QString::fromUtf8(label), gbBeolvas));
        g = new QProgressBar(gbBeolvas);
        g->setObjectName(QString::fromLatin1(name));
        g->setRange(0, 0);
        g->setValue(0);
        readBox->addWidget(g);
    };
    gauge(pgb1, "pgb1", "xml adattárak létrehozása");
    pgb1->setRange(0, 10);
    gauge(pgb2, "pgb2", "xml adatok beolvasása és ellenőrzése");
    gauge(gSzamlalo, "gSzamlalo", "adatok feldolgozása");
    gbBeolvas->setVisible(false);
    root->addWidget(gbBeolvas);

    // Hidden: only code reaches them.
    Button2 = new QPushButton(QStringLiteral("Button2"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setVisible(false);
    LMDFileOpenEdit1 = new QLineEdit(this);
    LMDFileOpenEdit1->setObjectName(QStringLiteral("LMDFileOpenEdit1"));
    LMDFileOpenEdit1->setVisible(false);
    btnFokImport = new QPushButton(QStringLiteral("Főkönyvi forgalom import"), this);
    btnFokImport->setObjectName(QStringLiteral("btnFokImport"));
    btnFokImport->setVisible(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels << panel;
        if (i < 3)
            StatusBar1->addWidget(panel, 1);
    }
    StatusPanels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->addPermanentWidget(StatusPanels[3], 2);
    root->addWidget(StatusBar1);

    m_menuStyle = new AccountMenuStyle;
    // QWidget::setStyle does not take ownership of a style, so the dialog is made its parent.
    // Child widgets do not inherit such a style either, which is why buildAccountMenu sets it on
    // each submenu.
    m_menuStyle->setParent(this);
    pmFokonyv = new QMenu(this);
    pmFokonyv->setObjectName(QStringLiteral("pmFokonyv"));
    pmFokonyv->setStyle(m_menuStyle);
    pmFokonyvTorles = new QMenu(this);
    pmFokonyvTorles->setObjectName(QStringLiteral("pmFokonyvTorles"));
    Fknyviszmtrlse1 = pmFokonyvTorles->addAction(QStringLiteral("Főkönyviszám törlése"));
    Fknyviszmtrlse1->setObjectName(QStringLiteral("Fknyviszmtrlse1"));

    connect(btnUjSema, &QPushButton::clicked, this, &TfrmTreeOrig::btnUjSemaClick);
    connect(btnSemaNyitas, &QPushButton::clicked, this, &TfrmTreeOrig::btnSemaNyitasClick);
    connect(btnSemaMentes, &QPushButton::clicked, this, &TfrmTreeOrig::btnSemaMentesClick);
    connect(btnKilepes, &QPushButton::clicked, this, &TfrmTreeOrig::btnKilepesClick);
    connect(btnFeldolgozas, &QPushButton::clicked, this, &TfrmTreeOrig::btnFeldolgozasClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmTreeOrig::Button2Click);
    connect(btnFokImport, &QPushButton::clicked, this, &TfrmTreeOrig::btnFokImportClick);
    connect(LMDFileOpenEdit1, &QLineEdit::textChanged, this,
            &TfrmTreeOrig::LMDFileOpenEdit1Change);
    connect(btnTreeFullExpand, &QToolButton::clicked, this,
            &TfrmTreeOrig::btnTreeFullExpandClick);
    connect(btnTreeFullCollapse, &QToolButton::clicked, this,
            &TfrmTreeOrig::btnTreeFullCollapseClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TfrmTreeOrig::ToolButton1Click);
    connect(btnFilter, &QToolButton::clicked, this, &TfrmTreeOrig::btnFilterClick);
    connect(btnFull, &QToolButton::clicked, this, &TfrmTreeOrig::btnFullClick);
    connect(Fknyviszmtrlse1, &QAction::triggered, this, &TfrmTreeOrig::Fknyviszmtrlse1Click);
    connect(vstTreeOrig, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // vstTreeOrigContextPopup picks the menu, and returns null when none applies. The position
        // is relative to the viewport, so it is mapped to the screen from there and not from the
        // tree widget.
        if (QMenu* menu = vstTreeOrigContextPopup(pos))
            menu->popup(vstTreeOrig->viewport()->mapToGlobal(pos));
    });
    connect(vstTreeOrig, &QTreeWidget::itemExpanded, this, &TfrmTreeOrig::DecorateNode);
    connect(vstTreeOrig, &QTreeWidget::itemCollapsed, this, &TfrmTreeOrig::DecorateNode);
}

// ---------------------------------------------------------------- states

void TfrmTreeOrig::closeTables()
{
    // Called before table files are read afresh, replaced or deleted, since an open component
    // would still be working on the old file. Without a data module, or for a table that is not
    // active, there is nothing to do.
    if (!dm)
        return;
    for (DbfTable* t : {dm->tblTreeOrig, dm->tblTreeUres, dm->tblFokAdat, dm->tblFok,
                        dm->tblFokJel, dm->tblXML_info})
        if (t && t->active())
            t->close();
}

void TfrmTreeOrig::enableEditing(bool on, bool posting)
{
    // Posting has a switch of its own because a newly made controller can be edited and saved but
    // not yet posted: btnUjSemaClick passes (true, false), btnSemaNyitasClick (true, true).
    vstTreeOrig->setEnabled(on);
    tbTreeControls->setEnabled(on);
    btnSemaMentes->setEnabled(on);
    btnFeldolgozas->setEnabled(posting);
}

bool TfrmTreeOrig::filteredView() const
{
    // Asks for the button's own flag, relative to the toolbar. isEnabled() would also be false
    // while enableEditing has the whole toolbar disabled, and the full view would then be taken
    // for the filtered one.
    return !btnFilter->isEnabledTo(tbTreeControls);
}

void TfrmTreeOrig::PrepareEmpty()
{
    // Puts the window into the state before a controller is made or opened: the tree is shown, but
    // editing, saving and posting are off. No table is written here; ShowTree at the end reads the
    // stored tree again.
    setWindowTitle(WindowCaption());
    StatusPanels[3]->clear();
    enableEditing(false, false);
    btnFokImport->setEnabled(false);
    btnFilter->setEnabled(true);
    btnFull->setEnabled(false);
    gbBeolvas->setVisible(false);
    // The tables were just reset from the template: an earlier menu names nothing now.
    AccountList.clear();
    AccountMenuItems.clear();
    pmFokonyv->clear();
    ShowTree();
}

void TfrmTreeOrig::setStatusPeriod(const QString& tol, const QString& ig)
{
    StatusPanels[3]->setText(ControllerLedger::periodStatus(tol, ig));
}

void TfrmTreeOrig::setCaptionFor(const QString& company, const QString& created)
{
    setWindowTitle(ControllerLedger::caption(company, created));
}

void TfrmTreeOrig::setGauge(QProgressBar* gauge, qint64 position, qint64 maximum)
{
    // The bar counts in int; a very long run is shown in proportion.
    int max = int(std::min<qint64>(maximum, 1'000'000));
    // The product is computed in 64 bits before the division. A run of 3,000,000 at position
    // 1,500,000 has max = 1,000,000 and gives 500,000. With a maximum of 0 the range becomes 0 to
    // 0, which shows as a busy bar.
    int pos = maximum > 0 ? int(position * max / maximum) : 0;
    gauge->setRange(0, std::max(max, 0));
    gauge->setValue(std::clamp(pos, 0, std::max(max, 0)));
    QApplication::processEvents();
}

// ---------------------------------------------------------------- the tree

bool TfrmTreeOrig::ShowTree()
{
    // Rebuilds the widget from the stored tree, so edits not yet written by WriteTheTree are
    // dropped. On failure the message is shown here and false is returned; btnUjSemaClick and
    // btnSemaNyitasClick keep editing off in that case.
    closeTables();
    try {
        LoadTemplateTreeInto(vstTreeOrig);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return false;
    }
    DecorateTree();
    return true;
}

void TfrmTreeOrig::DecorateNode(QTreeWidgetItem* item)
{
    // Derives what is seen from the record and leaves the record alone: "381*Pénztár" is shown as
    // "381 Pénztár" with icon 4, while TEXT keeps its "*" for the filter and for saving. An item
    // without a record is skipped.
    const TemplateTreeNode* rec = TemplateNodeRecord(item);
    if (!rec)
        return;
    static const QList<QIcon> icons = treeIcons();
    QString shown = rec->TEXT;
    const qsizetype star = shown.indexOf(u'*');
    if (star >= 0)
        shown[star] = u' ';
    item->setText(0, shown);
    item->setIcon(0, icons.value(iconIndex(*rec, item->isExpanded())));
    item->setToolTip(0, rec->LEVEL == 2 || rec->LEVEL == 3 ? QString::fromUtf8(kHint) : QString());
}

void TfrmTreeOrig::DecorateTree()
{
    for (QTreeWidgetItemIterator it(vstTreeOrig); *it; ++it)
        DecorateNode(*it);
}

QList<TreeRow> TfrmTreeOrig::TreeRows() const
{
    // Walks the items from top to bottom, parents before their children, and the rows are stored
    // in that order. TEXT comes from the record, not from the caption, so the "*" survives.
    QList<TreeRow> rows;
    for (QTreeWidgetItemIterator it(vstTreeOrig); *it; ++it) {
        const TemplateTreeNode* rec = TemplateNodeRecord(*it);
        if (!rec)
            continue;
        TreeRow r{rec->LEVEL, rec->TEXT, rec->SHEET, rec->ROW};
        if (rec->LEVEL == 3) {
            // An account takes the sheet and row of the item it hangs under, whatever its own
            // record says, so the stored place matches its position in the tree.
            if (const TemplateTreeNode* parent = TemplateNodeRecord((*it)->parent())) {
                r.sheet = parent->SHEET;
                r.row = parent->ROW;
            }
        }
        rows << r;
    }
    return rows;
}

bool TfrmTreeOrig::WriteTheTree()
{
    // Stores what the widget holds, so in the filtered view the accounts taken out would be
    // missing; both callers get here from the full view. The count is checked before the tables
    // are closed, and failures are shown here, so a false needs no further message.
    const QList<TreeRow> rows = TreeRows();
    if (rows.size() > ControllerFiles::MaxTreeNodes) {
        Dialogs::warning(ControllerFiles::TooManyNodesMessage(int(rows.size())), this);
        return false;
    }
    closeTables();
    try {
        // Written aside and put in place whole: a failure keeps the earlier table.
        auto work = ControllerFiles::WorkFolder();
        if (!work)
            throw DbfError(QStringLiteral("Nem hozható létre munkakönyvtár a program mappájában."));
        ControllerFiles::WriteTree(work->filePath(QStringLiteral("treeorig.dbf")), rows);
        ControllerFiles::ReplaceTables(work->path(), {QStringLiteral("treeorig.dbf")});
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return false;
    }
    return true;
}

void TfrmTreeOrig::btnTreeFullExpandClick()
{
    vstTreeOrig->expandAll();
}

void TfrmTreeOrig::btnTreeFullCollapseClick()
{
    vstTreeOrig->collapseAll();
}

void TfrmTreeOrig::btnFilterClick()
{
    // The whole tree is written first, because the accounts without a "*" are then deleted from
    // the widget itself; btnFullClick brings them back by reading the table. If writing fails, the
    // view stays full.
    if (!WriteTheTree())
        return;
    btnFilter->setEnabled(false);
    btnFull->setEnabled(true);
    QTreeWidgetItem* focused = vstTreeOrig->currentItem();
    bool focusedGone = false;
    // Collected first and deleted afterwards, so that no item disappears under the iterator.
    QList<QTreeWidgetItem*> doomed;
    for (QTreeWidgetItemIterator it(vstTreeOrig); *it; ++it) {
        const TemplateTreeNode* rec = TemplateNodeRecord(*it);
        if (rec && rec->LEVEL == 3 && !rec->TEXT.contains(u'*'))
            doomed << *it;
    }
    vstTreeOrig->setUpdatesEnabled(false);
    for (QTreeWidgetItem* item : doomed) {
        // The address is compared before the delete; afterwards focused may point at freed memory,
        // so the flag decides whether the first top-level item takes its place.
        if (item == focused)
            focusedGone = true;
        delete item;
    }
    vstTreeOrig->setUpdatesEnabled(true);
    QTreeWidgetItem* target = focusedGone || !focused ? vstTreeOrig->topLevelItem(0) : focused;
    if (target) {
        vstTreeOrig->setCurrentItem(target);
        target->setSelected(true);
    }
}

void TfrmTreeOrig::btnFullClick()
{
    btnFilter->setEnabled(true);
    btnFull->setEnabled(false);
    ShowTree();
}

void TfrmTreeOrig::ToolButton1Click()
{
    QString reason;
    std::unique_ptr<QPagedPaintDevice> device = Printers::paperDevice(reason);
    if (!device) {
        Dialogs::error(reason, this);
        return;
    }
    // The tree as it is shown: the expanded branches, indented, no header.
    QPainter painter;
    if (!painter.begin(device.get())) {
        Dialogs::error(QStringLiteral("A nyomtatás nem sikerült."), this);
        return;
    }
    const QRect page = painter.viewport();
    // A line takes five quarters of the font height: 16 gives 20. y is the baseline of the next
    // line, so it starts one line down instead of at 0.
    const int line = painter.fontMetrics().height() * 5 / 4;
    const int indent = painter.fontMetrics().horizontalAdvance(QStringLiteral("MMMM"));
    int y = line;
    // A std::function because the lambda calls itself for the children. The page break is tested
    // before an item is drawn, and y is shared by the whole recursion, so the lines run on across
    // branches and pages.
    std::function<void(QTreeWidgetItem*, int)> print = [&](QTreeWidgetItem* item, int depth) {
        if (y + line > page.height()) {
            device->newPage();
            y = line;
        }
        QFont f = painter.font();
        const TemplateTreeNode* rec = TemplateNodeRecord(item);
        f.setBold(rec && rec->LEVEL == 1);
        painter.setFont(f);
        painter.drawText(indent * depth, y, item->text(0));
        y += line;
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                print(item->child(i), depth + 1);
    };
    for (int i = 0; i < vstTreeOrig->topLevelItemCount(); ++i)
        print(vstTreeOrig->topLevelItem(i), 0);
    painter.end();
}

// ---------------------------------------------------------------- the menus

void TfrmTreeOrig::AccountMenuItemDraw(QPainter* painter, const QStyleOptionMenuItem& option)
{
    const QRect r = option.rect;
    const bool enabled = option.state & QStyle::State_Enabled;
    // A disabled item is not highlighted even under the mouse. The save and restore around the
    // drawing are needed because the painter belongs to the caller, which goes on using it.
    const bool selected = enabled && (option.state & QStyle::State_Selected);
    painter->save();
    painter->fillRect(r, selected ? option.palette.highlight() : option.palette.window());
    QString caption = option.text;
    const qsizetype tab = caption.indexOf(u'\t');
    if (tab >= 0)
        caption.truncate(tab);
    QString number, name;
    const bool star = caption.contains(u'*');
    if (caption == CatchAllCaption()) {
        name = caption;
    } else {
        // A "*" takes precedence over a blank as the divider: "381*Pénztár" splits into 381 and
        // Pénztár with a red number, "381 Pénztár" splits the same way with a blue one. Without a
        // divider the whole caption is the number and the name is empty.
        const qsizetype at = star ? caption.indexOf(u'*') : caption.indexOf(u' ');
        // A menu of ours adds no accelerator marks, so an "&" belongs to the account's
        // own text ("&amp;" of a hand-over file) and is drawn as it stands.
        number = at >= 0 ? caption.left(at) : caption;
        name = at >= 0 ? caption.mid(at + 1) : QString();
    }
    const int width = number.trimmed().size() == 1 ? 15 : 60;
    const QColor grey(128, 128, 128);
    QColor numberColour = star ? QColor(Qt::red) : QColor(Qt::blue);
    QColor nameColour = Qt::black;
    // Grey for a disabled item overrides everything, then white on the highlight. White hides the
    // red of a "*" account, and its bold name tells it apart while selected.
    if (!enabled)
        numberColour = nameColour = grey;
    else if (selected)
        numberColour = nameColour = Qt::white;
    QFont bold = option.font;
    bold.setBold(true);
    QFont regular = option.font;
    regular.setBold(selected && star);
    const int h = r.height() - 6;
    painter->setClipRect(r);
    if (!number.isEmpty()) {
        painter->setFont(bold);
        painter->setPen(numberColour);
        painter->drawText(QRect(r.left() + 4, r.top() + 4, width - 4, h),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, number);
        painter->setPen(grey);
        painter->drawLine(r.left() + width, r.top(), r.left() + width, r.bottom());
    }
    // Without a number, as for the catch-all caption, there is no column or line and the name
    // starts at 5. On the right 16 pixels stay free for the submenu arrow.
    const int nameLeft = number.isEmpty() ? r.left() + 5 : r.left() + width + 5;
    painter->setFont(regular);
    painter->setPen(nameColour);
    painter->drawText(QRect(nameLeft, r.top() + 3, r.right() - nameLeft - 16, h + 2),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter->restore();
}

void TfrmTreeOrig::buildAccountMenu(const QList<MenuGroup>& groups, const QSet<int>& disabled,
                                    bool hints)
{
    // AccountList must already hold the list that groups and disabled were made from, as their
    // numbers are positions in it. clear() removes the actions, but a QMenu added by addMenu still
    // belongs to its parent, so the old submenus are deleted by hand; deeper ones go with them.
    pmFokonyv->clear();
    for (QMenu* sub : pmFokonyv->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    // One slot per list line, so position k means the same account in the list and in this vector.
    // Lines that get no action stay null, which AccountMenuItemClick and Fknyviszmtrlse1Click test
    // for.
    AccountMenuItems = QVector<QAction*>(AccountList.size(), nullptr);
    // A class of a real chart has hundreds of accounts; a menu taller than the screen
    // would be laid out in columns beyond its edge, so large classes are split into
    // sub-menus by number prefix.
    std::function<void(QMenu*, const QList<MenuRow>&)> fill = [&](QMenu* menu,
                                                                   const QList<MenuRow>& rows) {
        for (const MenuRow& row : rows) {
            // A negative entry is a prefix group, not an account: it opens a submenu, and its rows
            // are filled by the same function, to any depth.
            if (row.entry < 0) {
                auto* sub = new QMenu(row.caption, menu);
                sub->setStyle(m_menuStyle);
                menu->addMenu(sub);
                fill(sub, row.rows);
                continue;
            }
            const int j = row.entry;
            QAction* a = menu->addAction(AccountList[j].trimmed());
            // The click handler reads the list position from here and takes the account from
            // AccountList, not from the item's text.
            a->setData(j);
            if (hints)
                a->setToolTip(AccountList[j].trimmed());
            // A disabled position is an account already placed in the tree; it becomes selectable
            // again when Fknyviszmtrlse1Click removes it.
            a->setEnabled(!disabled.contains(j));
            connect(a, &QAction::triggered, this, [this, a] { AccountMenuItemClick(a); });
            AccountMenuItems[j] = a;
        }
        if (hints)
            menu->setToolTipsVisible(true);
    };
    for (const MenuGroup& g : groups) {
        const QString caption =
            g.classEntry >= 0 ? AccountList[g.classEntry].trimmed() : CatchAllCaption();
        auto* sub = new QMenu(caption, pmFokonyv);
        sub->setStyle(m_menuStyle);
        pmFokonyv->addMenu(sub);
        fill(sub, MenuRows(AccountList, g.accounts));
    }
}

QMenu* TfrmTreeOrig::vstTreeOrigContextPopup(const QPoint& pos)
{
    // Edits are refused in the filtered view: the table was written when the filter was switched
    // on, and both switching back and saving use that table, so a change made now would be lost.
    if (filteredView()) {
        Dialogs::message(QStringLiteral("Figyelem"),
                         QStringLiteral("A főlap tartalomjegyzék szerkesztése szűrt üzemmódban nem "
                                        "lehetséges... (Kérem váltson teljes tartalomjegyzék "
                                        "nézetre a tartalomjegyzék szerkesztéséhez !)"),
                         Dialogs::Icon::Warning, QMessageBox::Ok, QMessageBox::Ok, this);
        return nullptr;
    }
    QTreeWidgetItem* item = vstTreeOrig->itemAt(pos);
    if (!item)
        return nullptr;
    // The right click moves the focus first, because the handlers of both menus act on
    // currentItem() and not on the clicked position.
    vstTreeOrig->setCurrentItem(item);
    item->setSelected(true);
    vstTreeOrig->viewport()->update();
    const TemplateTreeNode* rec = TemplateNodeRecord(item);
    if (!rec)
        return nullptr;
    if (rec->LEVEL == 2)
        return pmFokonyv;
    if (rec->LEVEL == 3)
        return pmFokonyvTorles;
    return nullptr;
}

void TfrmTreeOrig::AccountMenuItemClick(QAction* item)
{
    QTreeWidgetItem* row = vstTreeOrig->currentItem();
    const TemplateTreeNode* rowRec = TemplateNodeRecord(row);
    if (!item || !rowRec || rowRec->LEVEL != 2)
        return;
    const int p = item->data().toInt();
    // Makes a level 3 node under the chosen row with that row's sheet and row numbers, and cuts
    // the text to 200 characters. The row owns the node from addChild on.
    auto addAccount = [&](const QString& text) {
        auto* node = new TemplateTreeItem;
        node->rec.LEVEL = 3;
        node->rec.TEXT = text.trimmed().left(200);
        node->rec.SHEET = rowRec->SHEET;
        node->rec.ROW = rowRec->ROW;
        row->addChild(node);
        DecorateNode(node);
        return node;
    };
    vstTreeOrig->setUpdatesEnabled(false);
    try {
        // The list's own entry: the item's text may carry an "&" that a menu would take
        // for an accelerator mark.
        QTreeWidgetItem* added = addAccount(AccountList.value(p, item->text()));
        vstTreeOrig->setCurrentItem(added);
        const QString text = TemplateNodeRecord(added)->TEXT;
        const QString number = AccountNumber(text);
        // The number's length serves as the prefix test for the sub-accounts. With 381 chosen, n
        // is 3: 3811 and 3812 following it in the list are added too, and 382 ends the loop. This
        // relies on the list keeping sub-accounts directly after their account, as the loop stops
        // at the first mismatch.
        const qsizetype n = number.size();
        // Opened once for the account and its sub-accounts. The marks are posted to the table
        // here, whereas the tree is stored by a later WriteTheTree.
        Marks marks(AppPaths::path(QStringLiteral("Data")));
        marks.set(number, QStringLiteral("1"));
        // The sub-accounts follow the account in the list; those placed elsewhere
        // already (their item disabled) stay where they are.
        for (int k = p + 1; k < AccountList.size(); ++k) {
            const QString entry = AccountList[k].trimmed();
            if (entry.left(n) != text.left(n))
                break;
            QAction* sub = AccountMenuItems.value(k);
            // Null means the line has no menu item, disabled means it is placed already. The loop
            // goes on, as further sub-accounts may still be free.
            if (!sub || !sub->isEnabled())
                continue;
            addAccount(entry);
            sub->setEnabled(false);
            marks.set(AccountNumber(entry), QStringLiteral("1"));
        }
    } catch (const std::exception& e) {
        vstTreeOrig->setUpdatesEnabled(true);
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    // The chosen item is disabled last, once the nodes and marks are made. The focus returns to
    // the level 2 row so that another account can be added at once.
    item->setEnabled(false);
    vstTreeOrig->setCurrentItem(row);
    row->setSelected(true);
    vstTreeOrig->setUpdatesEnabled(true);
}

void TfrmTreeOrig::Fknyviszmtrlse1Click()
{
    QTreeWidgetItem* node = vstTreeOrig->currentItem();
    const TemplateTreeNode* rec = TemplateNodeRecord(node);
    if (!rec || rec->LEVEL != 3)
        return;
    // A copy, since rec dies with the node deleted below, and the number is needed afterwards for
    // the mark.
    const QString text = rec->TEXT;
    int pos = int(AccountList.indexOf(text));
    // The tree may hold the text without the "*" that the list carries: "381 Pénztár" is tried
    // again as "381*Pénztár". If neither is in the list, the node goes but menu and marks are left
    // as they are.
    if (pos < 0) {
        QString starred = text;
        const qsizetype blank = starred.indexOf(u' ');
        if (blank >= 0)
            starred[blank] = u'*';
        pos = int(AccountList.indexOf(starred));
    }
    QTreeWidgetItem* parent = node->parent();
    QTreeWidgetItem* next = nullptr;
    if (parent) {
        const int i = parent->indexOfChild(node);
        // The neighbour is chosen while the node still exists: the next sibling, else the one
        // before, else the parent. When the third of three children goes, the second takes the
        // focus; after an only child, the parent does.
        next = i + 1 < parent->childCount() ? parent->child(i + 1)
                                            : (i > 0 ? parent->child(i - 1) : parent);
    }
    // Just this node goes; sub-accounts that were added along with it are its siblings and stay.
    delete node;
    if (pos >= 0) {
        if (QAction* a = AccountMenuItems.value(pos))
            a->setEnabled(true);
        try {
            Marks marks(AppPaths::path(QStringLiteral("Data")));
            marks.set(AccountNumber(text), QStringLiteral(" "));
        } catch (const std::exception& e) {
            Dialogs::error(QString::fromUtf8(e.what()), this);
        }
    }
    if (next) {
        vstTreeOrig->setCurrentItem(next);
        next->setSelected(true);
    }
    vstTreeOrig->viewport()->update();
}

// ---------------------------------------------------------------- reading a ledger

void TfrmTreeOrig::Button2Click()
{
    const QString file = Dialogs::openFile(QStringLiteral("Főkönyvi forgalom import"),
                                           AppPaths::path(QStringLiteral("Data")),
                                           QStringLiteral("import főkönyvi adatok (.xml) (*.xml)"),
                                           this);
    // Cleared before the cancel test, so a dismissed dialog cannot leave the success of an earlier
    // reading behind. btnUjSemaClick relies on this flag after the call.
    m_readDone = false;
    if (file.isEmpty())
        return;
    odXMLFileName = file;
    LedgerFileChosen = true;
    if (frmMain && frmMain->panels)
        frmMain->panels->setVisible(false);
    for (QProgressBar* g : {pgb1, pgb2})
        g->setValue(g->minimum());
    pgb1->setRange(0, 10);
    pgb1->setValue(0);
    pgb2->setRange(0, 0);

    ControllerReadRequest request;
    request.file = file;
    request.store = dm;
    // The reading box appears after a Yes, so a No leaves the window as it was. The preset answer
    // is No.
    request.confirm = [this](const QString& question) {
        const bool yes = Dialogs::message(ControllerLedger::questionTitle(), question,
                                          Dialogs::Icon::Information,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                          this) == QMessageBox::Yes;
        if (yes)
            gbBeolvas->setVisible(true);
        return yes;
    };
    request.progress = [this](int gauge, qint64 position, qint64 maximum) {
        QProgressBar* g = gauge == 1 ? pgb1 : gauge == 2 ? pgb2 : gSzamlalo;
        setGauge(g, position, maximum);
    };
    const ControllerReadOutput out = ReadControllerLedger(request);
    switch (out.outcome) {
    case ControllerReadOutcome::Done:
        LedgerCreatedText = out.createdText;
        LedgerCompanyName = out.companyName;
        LedgerTaxNumber = out.taxNumber.trimmed();
        setCaptionFor(LedgerCompanyName, LedgerCreatedText);
        setStatusPeriod(out.tol, out.ig);
        // The ledger tables now hold another file: the analysis window forgets its import.
        if (frmXML)
            frmXML->ResetImported();
        // Success returns with gbBeolvas still visible, because btnUjSemaClick goes on using the
        // bar inside it; the other outcomes break and hide it at the end.
        m_readDone = true;
        return;
    case ControllerReadOutcome::Missing:
        odXMLFileName.clear();
        Dialogs::warning(out.message.isEmpty() ? ControllerLedger::missingMessage() : out.message,
                         this);
        break;
    case ControllerReadOutcome::RefusedStructure:
        odXMLFileName.clear();
        Dialogs::error(out.message.isEmpty()
                           ? QStringLiteral("A kiválasztott xml állomány (főkönyvi adatok) nem "
                                            "felel meg a meghatározott szerkezeti formának vagy "
                                            "sérült...")
                           : out.message,
                       this);
        break;
    case ControllerReadOutcome::Declined:
        odXMLFileName.clear();
        break;
    // The file name is kept here, unlike in the refused and declined outcomes; m_readDone, still
    // false, is what stops btnUjSemaClick.
    case ControllerReadOutcome::Failed:
        Dialogs::error(out.message, this);
        break;
    }
    gbBeolvas->setVisible(false);
}

// ---------------------------------------------------------------- the file commands

void TfrmTreeOrig::btnUjSemaClick()
{
    // Reads a ledger, unpacks the empty template into a folder of its own, lets NewController
    // build there and then loads menu and tree. The window's list and menu are replaced after the
    // build has succeeded, so a failed build leaves them alone.
    LedgerFileChosen = false;
    gSzamlalo->setValue(gSzamlalo->minimum());
    Button2Click();
    // Only a complete reading goes on: a refusal, a No or an error keeps the window,
    // its tree and its tables as they were.
    if (odXMLFileName.isEmpty() || !LedgerFileChosen || !m_readDone) {
        gbBeolvas->setVisible(false);
        return;
    }
    closeTables();
    const ControllerFiles::Unpacked stage = ControllerBuild::UnpackTemplate(
        QStringLiteral("A főlap vezérlők üres sablonja (Data\\Save\\orig_sema.7z) hiányzik vagy "
                       "sérült, az új vezérlő nem hozható létre..."));
    if (!stage.error.isEmpty()) {
        gbBeolvas->setVisible(false);
        Dialogs::error(stage.error, this);
        return;
    }
    btnFeldolgozas->setEnabled(false);
    ControllerBuild::Built built;
    try {
        BusyCursor busy;
        gbBeolvas->setVisible(true);
        built = ControllerBuild::NewController(
            stage.dir->path(), LedgerCreatedText, LedgerCompanyName, LedgerTaxNumber,
            [this](qint64 position, qint64 maximum) { setGauge(gSzamlalo, position, maximum); });
    } catch (const std::exception& e) {
        gbBeolvas->setVisible(false);
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    const QStringList& list = built.list;
    const QList<MenuGroup>& groups = built.groups;
    const QSet<int>& disabled = built.disabled;
    const XmlInfo& info = built.header;
    AccountList = list;
    buildAccountMenu(groups, disabled, false);
    // Posting stays off for a new controller; btnSemaNyitasClick allows it when the saved file is
    // opened.
    enableEditing(true, false);
    btnFilter->setEnabled(true);
    btnFull->setEnabled(false);
    if (!ShowTree()) {
        // The error is shown; a tree that did not load is never saved or posted.
        gbBeolvas->setVisible(false);
        enableEditing(false, false);
        return;
    }
    setCaptionFor(info.cegnev, info.idopont);
    setStatusPeriod(info.tol, info.ig);
    setGauge(gSzamlalo, 5, 5);
    waitMs(300);
    gbBeolvas->setVisible(false);
    Dialogs::information(
        QStringLiteral("Az új főlap vezérlő létrehozzása sikeresen befejezödött..."), this);
    btnFeldolgozas->setEnabled(false);
}

void TfrmTreeOrig::btnSemaMentesClick()
{
    // In the filtered view the table already holds the whole tree, written when the
    // view was switched on, and no edit is possible since; the shown tree lacks the
    // accounts without postings.
    if (!filteredView() && !WriteTheTree())
        return;
    closeTables();
    QString clientCode;
    try {
        DbfTable work;
        openTable(work, dataPath("Data\\work.dbf"));
        // The code prefixes the proposed file name. An empty work.dbf leaves it empty and the name
        // starts with the underscore; a table that cannot be opened ends the saving.
        work.first();
        if (!work.eof())
            clientCode = work.fieldByName(QStringLiteral("ID")).asString().trimmed();
        work.close();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    const QString folder = CurrentDossierFolder.isEmpty() ? dataPath("Data\\Save") : CurrentDossierFolder;
    const QString proposal = folder + u'/' + clientCode + QStringLiteral("_főlap_vezérlő_") +
                             Formats::now().toString(QStringLiteral("yyyy.MM.dd_hh.mm")) +
                             QStringLiteral(".zs");
    QString target = Dialogs::saveFile(QStringLiteral("Főlap vezérlő mentése"), proposal,
                                       QStringLiteral("főlap-séma adatok (.zs) (*.zs)"), this);
    if (target.isEmpty())
        return;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".zs");
    QString problem;
    QString details;
    {
        BusyCursor busy;
        problem = ControllerFiles::Pack(target, &details);
    }
    if (!problem.isEmpty()) {
        Dialogs::errorWithDetails(problem, details, this);
        return;
    }
    Dialogs::information(QStringLiteral("A főlap vezérlő mentése sikeresen befejezödött..."), this);
}

void TfrmTreeOrig::btnSemaNyitasClick()
{
    const QString file = Dialogs::openFile(QStringLiteral("Főlap vezérlő megnyitása"),
                                           dataPath("Data\\Save"),
                                           QStringLiteral("főlap-séma adatok (.zs) (*.zs)"), this);
    if (file.isEmpty())
        return;
    closeTables();
    // A returned text means the archive was refused, and tree, menu and switches stay as they are.
    // After a success they no longer match the files until the list, the menu and the tree have
    // been loaded again below.
    const QString problem = ControllerFiles::ReplaceFromArchive(
        file, ControllerFiles::Members(),
        QStringLiteral("A kiválasztott főlap vezérlő állomány sérült vagy hiányos, a vezérlő nem "
                       "nyitható meg. A korábbi munkatáblák nem változtak..."));
    if (!problem.isEmpty()) {
        Dialogs::error(problem, this);
        return;
    }
    QStringList list;
    QSet<int> disabled;
    XmlInfo info;
    try {
        BusyCursor busy;
        const QString dataFolder = dataPath("Data");
        // Everything is read into locals first, so a throw midway leaves AccountList and the menu
        // untouched.
        list = ControllerBuild::AccountsOf(dataFolder);
        info = readXmlInfo(dataFolder + QStringLiteral("/xml_info.dbf"));
        disabled = markedPositions(dataFolder, list, false);
    } catch (const std::exception& e) {
        // The tables are the new controller's, the tree and menu still the old one's:
        // saving or posting now would mix the two.
        enableEditing(false, false);
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    AccountList = list;
    buildAccountMenu(MenuLayout(list), disabled, false);
    setCaptionFor(info.cegnev, info.idopont);
    setStatusPeriod(info.tol, info.ig);
    btnFilter->setEnabled(true);
    btnFull->setEnabled(false);
    if (!ShowTree()) {
        enableEditing(false, false);
        return;
    }
    // Both switches go on after the tree has loaded: tables, list, menu and tree now come from the
    // same file.
    enableEditing(true, true);
    Dialogs::information(QStringLiteral("A vezérlő megnyitása befejezödött..."), this);
}

void TfrmTreeOrig::btnKilepesClick()
{
    // The tables are closed before their files are deleted. What was not packed into a .zs file
    // goes with them.
    closeTables();
    ControllerFiles::DeleteWorkingTables();
    reject();
}

// ---------------------------------------------------------------- posting into the lead sheets

void TfrmTreeOrig::btnFeldolgozasClick()
{
    // The checks each end the command before anything is changed: an open dossier with a client, a
    // method code of 05 or 06, then the dossier's workbook.
    if (CurrentClientId.trimmed().isEmpty() || !frmMain || !frmMain->DossierOpen()) {
        Dialogs::message(QStringLiteral("Figyelem"),
                         QStringLiteral("A főlap vezérlő feldolgozásához elöször nyisson meg egy "
                                        "létező dossziét, vagy hozzon létre egy újat..."),
                         Dialogs::Icon::Warning, QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    const QString method = OpenedMethodCode.trimmed();
    if (method != QLatin1String("05") && method != QLatin1String("06")) {
        Dialogs::message(QStringLiteral("Figyelem"),
                         QStringLiteral("A főlap vezérlő feldolgozásánál az aktuális dosszié "
                                        "módszer eltérés miatt nem használható..."),
                         Dialogs::Icon::Warning, QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    const QString vts = CurrentDossierFolder + QStringLiteral("/osszes.vts");
    const QString workbook = AppPaths::resolveCase(vts);
    if (!QFileInfo(workbook).isFile()) {
        // Posting into the template instead would change nothing the dossier keeps.
        Dialogs::error(QStringLiteral("A dossziéban nincs meg a főlapokat tartalmazó "
                                      "munkafüzet:\r\n\r\n%1\r\n\r\nA feldolgozás nem "
                                      "indítható...")
                           .arg(QDir::toNativeSeparators(vts)),
                       this);
        return;
    }
    closeTables();
    const QString dataFolder = dataPath("Data");
    XmlInfo info;
    try {
        // The header of the loaded controller is put next to the dossier's data in the question
        // below. The code does not compare them; the user's answer decides.
        info = readXmlInfo(dataFolder + QStringLiteral("/xml_info.dbf"));
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    setCaptionFor(info.cegnev, info.idopont);
    setStatusPeriod(info.tol, info.ig);
    const QString question =
        QStringLiteral("aktuális dosszié\r\n~~~~~~~~~~\r\n\r\ncég: ") + OpenedClientText +
        QStringLiteral("\r\n\r\n") + QStringLiteral("időszak: ") + OpenedPeriodFrom +
        QStringLiteral(" - ") + OpenedPeriodTo + QStringLiteral("\r\n\r\n") + QString(79, u'-') +
        QStringLiteral("\r\n\r\n") + QStringLiteral("főlap vezérlő") + QStringLiteral("\r\n") +
        QStringLiteral("~~~~~~~~") + QStringLiteral("\r\n") + QStringLiteral("\r\n") +
        QStringLiteral("cég: ") + info.cegnev + QStringLiteral("\r\n\r\n") +
        QStringLiteral("időszak: ") + info.tol + QStringLiteral(" - ") + info.ig +
        QStringLiteral("\r\n\r\n") +
        QStringLiteral("Ha az aktuális dosszié és a főlap vezérlő paraméterei megegyeznek, akkor "
                       "indítható a feldolgozás folyamata, de amennyiben eltérést lát ne "
                       "folytassa a feldolgozást, mert az akár adatvesztést is okozhat !") +
        QStringLiteral("\r\n\r\n") + QStringLiteral("Indulhat a feldolgozás ?");
    if (!Dialogs::confirm(question, this))
        return;

    // The open document is stored first, by the focus change to the first node.
    if (QTreeWidgetItem* first = frmMain->vstTree->topLevelItem(0)) {
        // Moving the focus by code does not count as a click, so the click handler is called
        // explicitly.
        frmMain->vstTree->setCurrentItem(first);
        first->setSelected(true);
        frmMain->vstTreeClick();
    }
    // Just 05 and 06 pass the check above, so the folder used here is O or F.
    static const QHash<QString, QString> letters = {
        {QStringLiteral("01"), QStringLiteral("M")}, {QStringLiteral("02"), QStringLiteral("K")},
        {QStringLiteral("03"), QStringLiteral("P")}, {QStringLiteral("04"), QStringLiteral("T")},
        {QStringLiteral("05"), QStringLiteral("O")}, {QStringLiteral("06"), QStringLiteral("F")}};
    CurrentTemplateFolder = AppPaths::path(QStringLiteral("Data\\Orig\\") + letters.value(method)) +
                            QDir::separator();

    QString problem;
    QString details;
    {
        BusyCursor busy;
        m_gaugeAction->setVisible(true);
        try {
            // Every sum first; the workbook is changed once, at the end, or not at all.
            const QHash<QString, ControllerPosting::Account> accounts =
                ControllerPosting::SumAccounts(dataFolder, [this](qint64 done, qint64 total) {
                    // The maximum is set above the total, leaving room for the posting after the
                    // sums: 1000 records give 1101, so the bar stands at 1000 of 1101 when summing
                    // ends. The 1 keeps the maximum above zero when there is nothing to sum.
                    setGauge(gSzamlalo2, done, total + total / 10 + 1);
                });
            // Read from the table and not from the widget, so the filtered view still posts the
            // whole tree; what counts is the tree as last stored.
            const QList<TreeRow> tree = ControllerFiles::ReadTree(dataFolder + QStringLiteral("/treeorig.dbf"));
            const QList<ControllerPosting::Cell> cells =
                ControllerPosting::RowCells(tree, accounts, chkEzres->isChecked());
            problem = ControllerPosting::PostIntoWorkbook(workbook, cells, &details);
        } catch (const std::exception& e) {
            problem = QString::fromUtf8(e.what());
            details = detailsOf(e);
        }
        setGauge(gSzamlalo2, 1, 1);
    }
    if (!problem.isEmpty()) {
        m_gaugeAction->setVisible(false);
        Dialogs::errorWithDetails(problem, details, this);
        return;
    }
    // The pane shows the focused node's document; when that is the summary workbook it
    // is read again, so that a later save does not put the old figures back.
    if (const DossierTreeNode* node = NodeRecord(frmMain->vstTree->currentItem()))
        if (node->NAME.trimmed().compare(QStringLiteral("osszes.vts"), Qt::CaseInsensitive) == 0)
            frmMain->vstTreeClick();
    waitMs(1000);
    Dialogs::information(QStringLiteral("A főlap vezérlő feldolgozása sikeresen befejezödött..."),
                         this);
    m_gaugeAction->setVisible(false);
}

// ---------------------------------------------------------------- the dormant workbook import

void TfrmTreeOrig::LMDFileOpenEdit1Change()
{
    const QString file = LMDFileOpenEdit1->text().trimmed();
    if (file.isEmpty())
        return;
    QStringList list;
    try {
        auto work = ControllerFiles::WorkFolder();
        if (!work)
            throw DbfError(QStringLiteral("Nem hozható létre munkakönyvtár a program mappájában."));
        // The lines are converted in a work folder, and the live tables are closed and replaced
        // after that has succeeded. Table and index move together so that they agree.
        const QString problem =
            ControllerFiles::ReadWorkbookLines(file, work->filePath(QStringLiteral("fokadat.dbf")));
        if (!problem.isEmpty()) {
            Dialogs::error(problem, this);
            return;
        }
        closeTables();
        ControllerFiles::ReplaceTables(work->path(),
                                       {QStringLiteral("fokadat.dbf"), QStringLiteral("fokadat.mdx")});
        list = ControllerBuild::AccountsOf(dataPath("Data"));
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    AccountList = list;
    buildAccountMenu(MenuLayout(list, true), {}, true);
}

void TfrmTreeOrig::btnFokImportClick()
{
    // Asks for the tree's own switch: the import is refused while enableEditing has it off.
    if (!vstTreeOrig->isEnabledTo(this))
        return;
    const QString file = Dialogs::openFile(QStringLiteral("Főkönyvi forgalom import"),
                                           dataPath("Data"),
                                           QStringLiteral("import főkönyvi adatok (.xls) (*.xls *.xlsx)"),
                                           this);
    if (file.isEmpty())
        return;
    // The tables are prepared in an unpacked copy of the template and reach Data in one
    // ReplaceTables call, so a failure before that leaves the live ones alone.
    const ControllerFiles::Unpacked stage = ControllerFiles::Unpack(
        AppPaths::path(ControllerFiles::TemplateArchive()), ControllerFiles::TemplateMembers(),
        QStringLiteral("A főlap vezérlők üres sablonja (Data\\Save\\orig_sema.7z) hiányzik vagy "
                       "sérült, a beolvasás nem indítható..."));
    if (!stage.error.isEmpty()) {
        Dialogs::error(stage.error, this);
        return;
    }
    const QString folder = stage.dir->path();
    QStringList list;
    QSet<int> disabled;
    try {
        BusyCursor busy;
        DbfTable::deleteTable(stage.file(QStringLiteral("fokadat.dbf")));
        const QString problem =
            ControllerFiles::ReadWorkbookLines(file, folder + QStringLiteral("/fokadat.dbf"));
        if (!problem.isEmpty()) {
            Dialogs::error(problem, this);
            return;
        }
        list = ControllerBuild::AccountsOf(folder);
        // Passing true adds records to the staged fokjel.dbf for accounts it lacks, since
        // Marks::set() changes existing records and would ignore such an account later. It has to
        // come before the tables are moved into Data.
        disabled = markedPositions(folder, list, true);
        closeTables();
        // fokadat.mdx is named in addition to the template's members, so that the new index goes
        // with the new table.
        ControllerFiles::ReplaceTables(folder,
                                       ControllerFiles::TemplateMembers() +
                                           QStringList{QStringLiteral("fokadat.mdx")});
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    AccountList = list;
    buildAccountMenu(MenuLayout(list), disabled, false);
    btnFilter->setEnabled(true);
    btnFull->setEnabled(false);
    ShowTree();
    enableEditing(true, true);
    Dialogs::information(QStringLiteral("A főkönyvi forgalom beolvasása sikeresen befejezödött..."),
                         this);
}

// ---------------------------------------------------------------- keys

bool TfrmTreeOrig::FormKeyDown(QKeyEvent* event)
{
    return DialogHelpKeys(event);
}

void TfrmTreeOrig::keyPressEvent(QKeyEvent* event)
{
    // Help keys come first. Escape is stopped below because QDialog would turn it into reject();
    // the remaining keys, such as Enter for the default button, go to the base class.
    if (FormKeyDown(event))
        return;
    // Escape does not leave the window; "Kilépés" and the close box do.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
