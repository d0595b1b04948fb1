/*
 * Shows the register of dossiers as a coloured grid and opens, bins, restores or deletes the one
 * selected. The dataset behind dm->tblSave holds the selection: a click or arrow key moves its
 * cursor, and its change signal brings followCursor to refresh the highlight, the labels and the
 * enabled buttons. Edits to a row's status or location stay pending in the dataset until they are
 * posted or cancelled. Opening first saves the document of the dossier being left, then rewrites
 * the settings record and the shared Current... and Opened... values, and only then rebuilds the
 * main window's tree. That order matters, because the saving and the tree both work from those
 * shared values.
 */
#include "uOpen.h"


#include "AppPaths.h"
#include "DialogKeys.h"
#include "DossierRegister.h"
#include "Formats.h"
#include "InstallSettings.h"
#include "SharedRoutines.h"
#include "uAboutBox.h"
#include "uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TfrmOpen* frmOpen = nullptr;

namespace {
// Multiplied by the default row height in the constructor to give the grid its minimum height,
// header and scroll bar added.
constexpr int kMinimumVisibleRows = 5;
}

using namespace DossierRegister;

// ---------------------------------------------------------------- grid

RegisterCellColours RegisterCellColoursFor(const QString& location, const QString& status,
                                           bool statusColumn, bool selected)
{
    // Two rules are applied in turn and the second replaces the first whole. A row with location
    // "L" and status "3", not selected, gets white and blue in its ordinary cells but red and
    // white in the status column. When neither rule matches, the result goes back as constructed
    // and the delegate draws the cell normally.
    RegisterCellColours c;
    // A selected bin row skips this colour, so its ordinary cells show the normal selection
    // highlight instead.
    if (location.trimmed() == QLatin1String("L") && !selected) {
        c = {true, Qt::white, Qt::blue};
    }
    // From here on only the status cell is concerned. Selection is not tested again, so the status
    // colour stays visible on the selected row too.
    if (!statusColumn)
        return c;
    const QString s = status.trimmed();
    if (s == QLatin1String("1") || s == QLatin1String("2"))
        c = {true, QApplication::palette().color(QPalette::Window), Qt::black};
    else if (s == QLatin1String("3") || s == QLatin1String("4") || s == QLatin1String("6"))
        c = {true, Qt::red, Qt::white};
    else if (s == QLatin1String("5") || s == QLatin1String("7"))
        c = {true, Qt::green, Qt::white};
    return c;
}

namespace {
// One grid column. The order of the table below is the order on screen, and the delegate takes
// column 0 for the status cell, so STATUS has to stay first.
struct GridColumn
{
    const char* field;
    const char* title;
    int width;   // 0: default
    bool centred;
};
const GridColumn kColumns[] = {
    {"STATUS", "s", 13, true},           {"ID", "##", 0, false},
    {"MEGNEVEZES", "ügyfél", 290, false}, {"TOL", "tól", 60, true},
    {"IG", "ig", 60, true},              {"FORDNAP", "fordulónap", 77, true},
    {"MODSZERNEV", "módszer", 207, false},
};
// Derived from the table, seven entries at present, so a new column needs only a new row there.
constexpr int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);

// Draws a cell with the register's colours; a coloured cell keeps them when selected.
class RegisterCellDelegate : public QStyledItemDelegate
{
public:
    RegisterCellDelegate(RegisterGridModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

    // Asks RegisterCellColoursFor for each cell, reading the location and status of the cell's row
    // through the model. HOL_VAN is not a grid column, which is why the colours come from
    // fieldText and not from the index's own data.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        const bool selected = option.state & QStyle::State_Selected;
        const RegisterCellColours c = RegisterCellColoursFor(
            m_model->fieldText(index.row(), QStringLiteral("HOL_VAN")),
            m_model->fieldText(index.row(), QStringLiteral("STATUS")), index.column() == 0,
            selected);
        // The rectangle is filled first and the base class then draws the text over it.
        // State_Selected is removed so that the style does not paint its highlight across the
        // fill; both text colours are set so the text looks the same either way.
        if (c.set) {
            painter->fillRect(option.rect, c.background);
            opt.state &= ~QStyle::State_Selected;
            opt.backgroundBrush = c.background;
            opt.palette.setColor(QPalette::Text, c.text);
            opt.palette.setColor(QPalette::HighlightedText, c.text);
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    // Not owned. The dialog is the model's parent and the grid is the delegate's.
    RegisterGridModel* m_model;
};
} // namespace

// Mirrors the dataset, which it does not own, as a flat read-only table. The closing reset takes
// the row count of a dataset that was already open before the signals were connected.
RegisterGridModel::RegisterGridModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::rowsChanged, this, &RegisterGridModel::reset);
    // A reset makes the view drop its selection, so a mere change between browsing and editing
    // must not cause one. Only closing the dataset or a changed number of records does.
    connect(dataset, &Dataset::stateChanged, this, [this] {
        if (!m_dataset->active() || m_dataset->recordCount() != m_rows)
            reset();
    });
    // Cells are repainted without a reset, because the values shown for a row can differ once it
    // is the current one. With no rows there is no last index to name, hence the test.
    connect(dataset, &Dataset::currentChanged, this, [this] {
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, kColumnCount - 1));
    });
    reset();
}

// Built once, on first use, in the order of kColumns, so that a column number finds its field name
// at the same position.
const QStringList& RegisterGridModel::columnFields()
{
    static const QStringList fields = [] {
        QStringList f;
        for (const GridColumn& c : kColumns)
            f << QString::fromLatin1(c.field);
        return f;
    }();
    return fields;
}

// The row count is cached and changes only between the begin and end calls, as Qt demands of a
// model. A closed dataset counts as zero rows.
void RegisterGridModel::reset()
{
    beginResetModel();
    m_rows = m_dataset->active() ? m_dataset->recordCount() : 0;
    endResetModel();
}

// A valid parent means a request for children of a cell; a flat table has none.
int RegisterGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RegisterGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// Gives the trimmed text of any field of a row, also of fields that are not grid columns. A closed
// dataset, a row out of range or an unknown field gives an empty string. The range is checked
// against the live record count, not the cached m_rows, since the dataset may have shrunk before
// the model was reset.
QString RegisterGridModel::fieldText(int row, const QString& field) const
{
    if (!m_dataset->active() || row < 0 || row >= m_dataset->recordCount())
        return {};
    // The column order of the grid is independent of the table's field order, so the field is
    // looked up by name and its own index is used below.
    const DbfField* f = m_dataset->findField(field);
    if (!f)
        return {};
    // The row being edited shows what was chosen for it.
    if (m_dataset->state() == Dataset::State::Edit && row == m_dataset->recNo() - 1)
        return f->asString().trimmed();
    // Rows here count from 0 while recNo() counts from 1: record number 3 is row 2, which is why 1
    // is subtracted in the test above.
    return m_dataset->displayText(row, f->index()).trimmed();
}

QVariant RegisterGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return fieldText(index.row(), columnFields().at(index.column()));
    if (role == Qt::TextAlignmentRole)
        return kColumns[index.column()].centred ? int(Qt::AlignCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant RegisterGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= kColumnCount)
        return {};
    // The titles contain accented letters and are read as UTF-8; the field names are plain ASCII,
    // so Latin-1 is enough for them.
    return QString::fromUtf8(kColumns[section].title);
}

// ---------------------------------------------------------------- shared switch steps

void SaveLoadedDocumentBeforeSwitch()
{
    // Leaves the open document through the main window, but only for node types "1", "5" and "6";
    // for any other type it does nothing. It works on whatever dossier the shared values describe,
    // so it has to run before they are switched.
    if (!frmMain)
        return;
    // A workbook whose header shows summary values ("6") is a workbook like "5": it is
    // saved the same way, or its last edits would be lost at the switch.
    const bool workbook = LoadedNodeType == QLatin1String("5") || LoadedNodeType == QLatin1String("6");
    if (!workbook && LoadedNodeType != QLatin1String("1"))
        return;
    // Cell editing is ended before the document is left, so that a value still being typed is not
    // pending when the workbook is put away.
    if (workbook && frmMain->pnlExcel)
        frmMain->pnlExcel->EndCellEditing();
    frmMain->leaveOpenDocument();
}

void FocusFirstNodeAndOpen()
{
    // Calls the tree's click handler itself after moving the focus, since setting the focus from
    // code is no click and the first document would not be opened by it.
    if (!frmMain)
        return;
    frmMain->FocusFirstNode();
    frmMain->vstTree->viewport()->update();
    frmMain->vstTreeClick();
}

void ApplyRoleToTreeButtons()
{
    if (!frmMain)
        return;
    // The two branches are not mirror images: on a workstation three buttons are disabled,
    // elsewhere just the full-tree button is enabled and the other two keep the state they have.
    if (InstallationRole == kRoleWorkstation) {
        frmMain->btnTreeSelectedSave->setEnabled(false);
        frmMain->btnSavedSelect->setEnabled(false);
        frmMain->btnFullTree->setEnabled(false);
    } else {
        frmMain->btnFullTree->setEnabled(true);
    }
}

// ---------------------------------------------------------------- the dialog

// A field of the register row the dialog stands on, trimmed.
static QString registerText(const char* field)
{
    // Reads the dataset's current record without any check of its own, so callers first make sure
    // that the table is active and not empty.
    return dm->tblSave->fieldByName(QString::fromLatin1(field)).asString().trimmed();
}


// Builds the controls and their connections but opens no table; FormShow does that at each show.
// The data module must already exist, because the model and several connections attach to
// dm->tblSave here.
TfrmOpen::TfrmOpen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpen"));
    setWindowTitle(QStringLiteral("Könyvvizsgálati dokumentáció dosszié megnyítása"));
    // With these flags the window has a title but no close button, so it is left through its own
    // buttons and keys.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);

    grdOpen = new QTableView(this);
    grdOpen->setObjectName(QStringLiteral("grdOpen"));
    grdOpenModel = new RegisterGridModel(dm->tblSave, this);
    grdOpen->setModel(grdOpenModel);
    // A view does not take ownership of its delegate, so the grid is given as parent to have it
    // deleted with the grid.
    grdOpen->setItemDelegate(new RegisterCellDelegate(grdOpenModel, grdOpen));
    grdOpen->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdOpen->setSelectionMode(QAbstractItemView::SingleSelection);
    grdOpen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdOpen->verticalHeader()->setVisible(false);
    for (int i = 0; i < kColumnCount; ++i)
        if (kColumns[i].width > 0)
            grdOpen->setColumnWidth(i, kColumns[i].width);
    layout->addWidget(grdOpen, 1);
    connect(grdOpen, &QTableView::clicked, this, [this](const QModelIndex& i) {
        SelectRow(i.row());
    });
    connect(grdOpen, &QTableView::doubleClicked, this, [this] { grdOpenDblClick(); });
    // Arrow keys change the view's current row without a click, and this carries the move over to
    // the dataset. While followCursor is itself setting the row, m_updatingControls stops the move
    // from being sent back. The connection must come after setModel, which gives the view a new
    // selection model.
    connect(grdOpen->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_updatingControls && current.isValid())
                    dm->dsrSave->setCurrentRow(current.row());
            });
    grdOpen->installEventFilter(this);
    connect(dm->tblSave, &Dataset::currentChanged, this, &TfrmOpen::followCursor);

    auto* created = new QHBoxLayout;
    created->addWidget(new QLabel(
        QStringLiteral("A könyvvizsgálati dokumentáció dosszié létrehozásának ideje:"), this));
    DBText1 = new QLabel(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    created->addWidget(DBText1, 1);
    layout->addLayout(created);

    auto* middle = new QHBoxLayout;
    rgDosszieHelye = new QGroupBox(
        QStringLiteral(" A könyvvizsgálati dokumentáció dosszié helye "), this);
    rgDosszieHelye->setObjectName(QStringLiteral("rgDosszieHelye"));
    auto* rgLayout = new QVBoxLayout(rgDosszieHelye);
    rgDosszieHelyeSaved = new QRadioButton(QStringLiteral("mentések között"), rgDosszieHelye);
    rgDosszieHelyeBin = new QRadioButton(QStringLiteral("lomtárban"), rgDosszieHelye);
    rgLayout->addWidget(rgDosszieHelyeSaved);
    rgLayout->addWidget(rgDosszieHelyeBin);
    // The clicked signal comes from the user alone, not from setChecked. So showLocation can set
    // these buttons without starting an edit of the row.
    connect(rgDosszieHelyeSaved, &QRadioButton::clicked, this,
            [this] { userChoseLocation(QStringLiteral("N")); });
    connect(rgDosszieHelyeBin, &QRadioButton::clicked, this,
            [this] { userChoseLocation(QStringLiteral("L")); });
    middle->addWidget(rgDosszieHelye);

    auto* statusFrame = new QGroupBox(QStringLiteral(" A dosszié státusza "), this);
    auto* statusLayout = new QHBoxLayout(statusFrame);
    dblkcbbSTATUS = new QComboBox(statusFrame);
    dblkcbbSTATUS->setObjectName(QStringLiteral("dblkcbbSTATUS"));
    statusLayout->addWidget(dblkcbbSTATUS, 1);
    // The activated signal is likewise sent for a user's choice only, so showStatus may change the
    // index without writing to the table.
    connect(dblkcbbSTATUS, &QComboBox::activated, this, &TfrmOpen::userChoseStatus);
    dbnvgr1 = new QWidget(statusFrame);
    dbnvgr1->setObjectName(QStringLiteral("dbnvgr1"));
    auto* navLayout = new QHBoxLayout(dbnvgr1);
    navLayout->setContentsMargins(0, 0, 0, 0);
    dbnvgr1Post = new QToolButton(dbnvgr1);
    dbnvgr1Post->setText(QStringLiteral("✔"));
    dbnvgr1Post->setToolTip(QStringLiteral("Rendben"));
    dbnvgr1Cancel = new QToolButton(dbnvgr1);
    dbnvgr1Cancel->setText(QStringLiteral("✘"));
    dbnvgr1Cancel->setToolTip(QStringLiteral("Mégsem"));
    navLayout->addWidget(dbnvgr1Post);
    navLayout->addWidget(dbnvgr1Cancel);
    statusLayout->addWidget(dbnvgr1);
    connect(dbnvgr1Post, &QToolButton::clicked, this, [] {
        if (dm->tblSave->active() && dm->tblSave->state() != Dataset::State::Browse)
            dm->tblSave->post();
    });
    // Cancelling drops the pending status and location, and followCursor then sets the combo box
    // and radio buttons back to the stored values.
    connect(dbnvgr1Cancel, &QToolButton::clicked, this, [this] {
        if (dm->tblSave->active() && dm->tblSave->state() != Dataset::State::Browse)
            dm->tblSave->cancel();
        followCursor();
    });
    connect(dm->tblSave, &Dataset::stateChanged, this, [this] {
        const bool editing = dm->tblSave->active() && dm->tblSave->state() != Dataset::State::Browse;
        dbnvgr1Post->setEnabled(editing);
        dbnvgr1Cancel->setEnabled(editing);
    });
    middle->addWidget(statusFrame, 1);
    layout->addLayout(middle);

    chkLomtar = new QCheckBox(QStringLiteral("Láthatóak a lomtárban elhelyezett dossziék is"), this);
    chkLomtar->setObjectName(QStringLiteral("chkLomtar"));
    chkLomtar->setChecked(true);
    connect(chkLomtar, &QCheckBox::clicked, this, &TfrmOpen::chkLomtarClick);
    layout->addWidget(chkLomtar);
    chkInfoBand = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), this);
    chkInfoBand->setObjectName(QStringLiteral("chkInfoBand"));
    chkInfoBand->setChecked(true);
    connect(chkInfoBand, &QCheckBox::clicked, this, &TfrmOpen::chkInfoBandClick);
    layout->addWidget(chkInfoBand);

    pgOpenInfo = new QGroupBox(QStringLiteral("Fontos tudnivalók"), this);
    pgOpenInfo->setObjectName(QStringLiteral("pgOpenInfo"));
    auto* infoLayout = new QVBoxLayout(pgOpenInfo);
    // The lines read as one text; the list above keeps the room.
    infoLayout->setSpacing(0);
    infoLayout->setContentsMargins(8, 4, 8, 4);
    // Each array element becomes one label. Literals with no comma between them are joined by the
    // compiler, so a missing comma merges two lines into one.
    for (const char* line : {
             "Könyvvizsgálati dokumentáció dosszié megnyitása, lomtárazása, törlése:",
             "Munkahelyen, kizárólag, az engedélyezett dokumentumok nyithatók meg !",
             "Már létező könyvvizsgálati dokumentáció dosszié megnyitása, munkavégzés céljára.",
             "A munkavégzésről részletesen tájékozódhat, a Felhasználói Útmutató alapján.",
             "Az egyes dokumentumokhoz, a Tartalomjegyzék fejezeteinek megnyitásával juthat el.",
             "Érdemes alkalmazni, a Tartalomjegyzék funkcióit és a DOSSZIÉ STÁTUSZ beállítását, "
             "mert segítik a hatékony alkalmazást!",
             "Adatbevitel, a bal egérgombbal való kattintással kezdhető.",
             "Az egyes dokumentumok belső mentéséről a program gondoskodik, amikor másik "
             "dokumentumra lép.",
             "Munkavégzés közben, az adatok gyakori mentése, az Ön feladata, és felelőssége, "
             "ezért az Archiválás = Adatok mentése",
             "programot kell futtatni,  belső szabályzat szerint !",
             "Ha másik dosszié megnyitását kezdeményezi, a jelenlegi dosszié bezárását és az "
             "adatok tárolását, a program biztosítja."})
        infoLayout->addWidget(new QLabel(QString::fromUtf8(line), pgOpenInfo));
    layout->addWidget(pgOpenInfo);

    auto* buttons = new QHBoxLayout;
    btnDosszieTorles = new QPushButton(QStringLiteral("Dosszié törlése"), this);
    btnDosszieTorles->setObjectName(QStringLiteral("btnDosszieTorles"));
    // A push button in a dialog becomes the default when it gets the focus unless this is off.
    // Without it, Enter on the focused delete button would press that button instead of the open
    // button.
    btnDosszieTorles->setAutoDefault(false);
    buttons->addWidget(btnDosszieTorles);
    buttons->addStretch(1);
    btnRendben = new QPushButton(QStringLiteral("Megnyitás"), this);
    btnRendben->setObjectName(QStringLiteral("btnRendben"));
    btnRendben->setDefault(true);
    btnMegsem = new QPushButton(QStringLiteral("Mégsem"), this);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    btnMegsem->setAutoDefault(false);
    buttons->addWidget(btnRendben);
    buttons->addWidget(btnMegsem);
    layout->addLayout(buttons);
    connect(btnRendben, &QPushButton::clicked, this, &TfrmOpen::btnRendbenClick);
    connect(btnMegsem, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog closes with kResultNo whatever the handler did: after a deletion, after a "No" to
    // the question and after a folder that could not be removed.
    connect(btnDosszieTorles, &QPushButton::clicked, this, [this] {
        btnDosszieTorlesClick();
        done(kResultNo);
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar1);
        StatusBar1->addWidget(panel, i == 0 ? 1 : 0);
        StatusBar1Panels << panel;
    }
    layout->addWidget(StatusBar1);

    // The list always shows several rows, also beside the information page.
    grdOpen->setMinimumHeight(grdOpen->verticalHeader()->defaultSectionSize() * kMinimumVisibleRows +
                              grdOpen->horizontalHeader()->sizeHint().height() +
                              grdOpen->horizontalScrollBar()->sizeHint().height() +
                              2 * grdOpen->frameWidth());
    resize(860, 587);
}

void TfrmOpen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Reloading then would reopen the tables and move the cursor back to the first row.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmOpen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdOpen) {
        // The dialog sees key presses before its controls.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // These keys are passed to FormKeyDown and kept from the table. All others, arrows
            // included, go on to the table so that moving through the rows works as usual.
            if (key->key() == Qt::Key_F1 || key->key() == Qt::Key_Escape ||
                (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier))) {
                FormKeyDown(key);
                return true;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            grdOpenKeyUp();
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmOpen::registerHasRows() const
{
    return dm->tblSave->active() && dm->tblSave->recordCount() > 0;
}

void TfrmOpen::setRegisterFilter(const QString& filter)
{
    // The text is set before filtering is switched on, so the table is not filtered by an earlier
    // text in between.
    dm->tblSave->setFilter(filter);
    dm->tblSave->setFiltered(true);
}

void TfrmOpen::FormShow()
{
    // The installation's role is read again at every open.
    InstallationRole = InstallSettings::load().role;
    // Any role other than the workstation counts as the main machine, which may move and delete
    // dossiers.
    const bool mainMachine = InstallationRole != kRoleWorkstation;

    QString memory;
    if (frmNevjegy && frmNevjegy->lblMem)
        memory = frmNevjegy->lblMem->text().trimmed();
    StatusBar1Panels[0]->setText(QStringLiteral("Telepített memória: ") + memory);

    rgDosszieHelye->setEnabled(mainMachine);
    btnDosszieTorles->setEnabled(mainMachine);
    chkLomtar->setEnabled(mainMachine);

    // Opening tables and moving to the first record can signal a new current row. The flag makes
    // followCursor return at once until the tables and the status list are complete.
    m_updatingControls = true;
    Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                   QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
    Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
    Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
    Tdm::OpenTable(dm->tblStatus, QStringLiteral("Data\\status.dbf"));
    Tdm::OpenTable(dm->tblSave, QStringLiteral("Data\\save.dbf"),
                   QStringLiteral("Data\\save.mdx"), QStringLiteral("SAVE_1"));

    // Refilled at every show, so it is cleared first or the entries would double. The entry shows
    // the name and carries the code as its data, which showStatus searches and userChoseStatus
    // writes.
    dblkcbbSTATUS->clear();
    for (dm->tblStatus->first(); !dm->tblStatus->eof(); dm->tblStatus->next())
        dblkcbbSTATUS->addItem(
            dm->tblStatus->fieldByName(QStringLiteral("MEGNEVEZES")).asString().trimmed(),
            dm->tblStatus->fieldByName(QStringLiteral("KOD")).asString().trimmed());

    if (mainMachine) {
        if (chkLomtar->isChecked()) {
            setRegisterFilter(kFilterListedAndBin);
            rgDosszieHelye->setEnabled(true);
            btnRendben->setEnabled(false);
        } else {
            setRegisterFilter(kFilterListed);
            rgDosszieHelye->setEnabled(false);
        }
    }
    dm->tblSave->first();

    btnDosszieTorles->setEnabled(false);
    btnRendben->setEnabled(registerHasRows());

    // Has to be lifted before followCursor is called below, which would otherwise return without
    // doing anything.
    m_updatingControls = false;
    m_shownLocation.clear();
    chkInfoBandClick();
    followCursor();
    grdOpenCellClick();
}

// Brings the whole dialog into line with the dataset's current row: highlight, creation time,
// status, location and, from these, the enabled buttons. It runs on each cursor signal and is also
// called directly after a filter change or a cancel.
void TfrmOpen::followCursor()
{
    if (m_updatingControls)
        return;
    // Setting the current index below fires currentRowChanged, which would set the dataset's row
    // again and come back here.
    m_updatingControls = true;
    const int row = dm->dsrSave->currentRow();
    // A negative row means there is no current record, as with an empty list; the highlight is
    // then removed.
    if (row >= 0) {
        const QModelIndex i = grdOpenModel->index(row, 0);
        grdOpen->selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        grdOpen->selectionModel()->clearSelection();
    }
    const bool has = dm->tblSave->active() && !dm->tblSave->isEmpty();
    DBText1->setText(has ? dm->tblSave->fieldByName(QStringLiteral("LETREJOTT")).asString() : QString());
    showStatus();
    m_updatingControls = false;
    showLocation();
    // A filter change or a move to another row must not leave the controls as the row
    // before allowed them.
    grdOpenCellClick();
}

void TfrmOpen::showStatus()
{
    const bool has = dm->tblSave->active() && !dm->tblSave->isEmpty();
    const QString code =
        has ? dm->tblSave->fieldByName(QStringLiteral("STATUS")).asString().trimmed() : QString();
    // A code that no entry carries makes findData return -1, which leaves the combo box without a
    // choice.
    dblkcbbSTATUS->setCurrentIndex(dblkcbbSTATUS->findData(code));
}

void TfrmOpen::showLocation()
{
    const bool has = dm->tblSave->active() && !dm->tblSave->isEmpty();
    const QString value =
        has ? dm->tblSave->fieldByName(QStringLiteral("HOL_VAN")).asString().trimmed() : QString();
    // "N" stands for the saved dossiers and "L" for the recycle bin. The radio buttons are set
    // before rgDosszieHelyeChange is called, because that method and applyDeleteRule read the bin
    // button, not the field.
    rgDosszieHelyeSaved->setChecked(value == QLatin1String("N"));
    rgDosszieHelyeBin->setChecked(value == QLatin1String("L"));
    // The buttons follow the row's location after every move and filter change, also
    // when the row before had the same location: a filter change may have set them apart.
    m_shownLocation = value;
    // With no row, or no location in it, the open button stays as the caller left it.
    if (!value.isEmpty())
        rgDosszieHelyeChange();
}

void TfrmOpen::userChoseLocation(const QString& value)
{
    if (!dm->tblSave->active() || dm->tblSave->isEmpty())
        return;
    // edit() is called only from browsing. A status chosen just before has already opened the
    // edit, and both changes are then posted or cancelled together.
    if (dm->tblSave->state() == Dataset::State::Browse)
        dm->tblSave->edit();
    dm->tblSave->fieldByName(QStringLiteral("HOL_VAN")).setAsString(value);
    showLocation();
    // The new location changes the row's colours. fieldText reads the edited row from the field
    // itself, so a repaint shows the choice before it is posted.
    grdOpen->viewport()->update();
}

void TfrmOpen::userChoseStatus(int index)
{
    // A negative index is no entry, and its empty data would otherwise overwrite the status.
    if (!dm->tblSave->active() || dm->tblSave->isEmpty() || index < 0)
        return;
    if (dm->tblSave->state() == Dataset::State::Browse)
        dm->tblSave->edit();
    dm->tblSave->fieldByName(QStringLiteral("STATUS"))
        .setAsString(dblkcbbSTATUS->itemData(index).toString());
    grdOpen->viewport()->update();
}

void TfrmOpen::SelectRow(int row)
{
    // The dataset is moved, not the grid; the highlight follows through the cursor signal and
    // followCursor.
    dm->dsrSave->setCurrentRow(row);
    grdOpenCellClick();
}

int TfrmOpen::SelectedRow() const
{
    return dm->dsrSave->currentRow();
}

bool TfrmOpen::selectedRowIsSample() const
{
    if (!dm->tblSave->active() || dm->tblSave->isEmpty())
        return false;
    // All three fields have to match, so client "00" with another period is an ordinary dossier.
    return registerText("ID") == QLatin1String("00") &&
           registerText("TOL") == QLatin1String("2026.01") &&
           registerText("IG") == QLatin1String("2026.12");
}

bool TfrmOpen::selectedRowIsCurrent() const
{
    if (!dm->tblSave->active() || dm->tblSave->isEmpty())
        return false;
    // Compares client and period but not the method. A dossier of the same client and period made
    // with another method therefore counts as the current one too, and is kept from deletion.
    return registerText("ID") == CurrentClientId && registerText("TOL") == CurrentPeriodFrom &&
           registerText("IG") == CurrentPeriodTo;
}

void TfrmOpen::applyDeleteRule()
{
    // Deleting removes a dossier for good: only the main machine does it, and never to
    // the sample dossier or the one open now, whatever location the row shows.
    const bool bin = rgDosszieHelyeBin->isChecked();
    // The rule goes by the radio button, so choosing the bin enables deletion before the edit is
    // posted; btnDosszieTorlesClick posts it first.
    btnDosszieTorles->setEnabled(bin && InstallationRole != kRoleWorkstation &&
                                 !selectedRowIsSample() && !selectedRowIsCurrent());
}

void TfrmOpen::grdOpenCellClick()
{
    // On a workstation the location group and the bin box stay as FormShow disabled them; only the
    // delete button is brought up to date.
    if (InstallationRole == kRoleWorkstation || !dm->tblSave->active()) {
        applyDeleteRule();
        return;
    }
    // Both are enabled first and then taken away for the special rows, so that moving from the
    // sample or current dossier to an ordinary one gives them back.
    chkLomtar->setEnabled(true);
    rgDosszieHelye->setEnabled(true);
    if (!dm->tblSave->isEmpty()) {
        if (selectedRowIsCurrent())
            rgDosszieHelye->setEnabled(false);
        if (selectedRowIsSample()) {
            rgDosszieHelye->setEnabled(false);
            chkLomtar->setEnabled(false);
        }
    }
    applyDeleteRule();
}

void TfrmOpen::grdOpenDblClick()
{
    // A double click is the open button: where the button is disabled (a row in the
    // recycle bin, an empty list), the double click opens nothing either.
    if (btnRendben->isEnabled())
        btnRendbenClick();
}

void TfrmOpen::chkLomtarClick()
{
    if (InstallationRole == kRoleWorkstation)
        return;
    if (chkLomtar->isChecked()) {
        btnRendben->setEnabled(false);
        rgDosszieHelye->setEnabled(true);
        setRegisterFilter(kFilterListedAndBin);
    } else {
        rgDosszieHelye->setEnabled(false);
        btnDosszieTorles->setEnabled(false);
        setRegisterFilter(kFilterListed);
        // Counted after the new filter is set, since what matters is whether the shorter list
        // still has rows.
        btnRendben->setEnabled(registerHasRows());
    }
    // The row the cursor now stands on has the last word: followCursor sets the open button by
    // that row's location, over what was set above.
    followCursor();
}

void TfrmOpen::rgDosszieHelyeChange()
{
    const bool bin = rgDosszieHelyeBin->isChecked();
    // A dossier in the bin cannot be opened; it has to be moved back among the saved ones first.
    btnRendben->setEnabled(!bin);
    applyDeleteRule();
}

void TfrmOpen::btnDosszieTorlesClick()
{
    if (!dm->tblSave->active() || dm->tblSave->isEmpty())
        return;
    // Tested again here and not left to the disabled button, so a direct call from code is held to
    // the same limits.
    if (InstallationRole == kRoleWorkstation || selectedRowIsSample() || selectedRowIsCurrent())
        return;
    // A pending change of location or status is stored first, so the record is no longer in edit
    // when its fields are read and it is deleted.
    if (dm->tblSave->state() != Dataset::State::Browse)
        dm->tblSave->post();
    const QString folder = DossierFolder(registerText("ID"), registerText("TOL"),
                                         registerText("IG"), registerText("MODSZER"));
    // "No" is the default answer, so pressing Enter without reading keeps the dossier.
    if (Dialogs::message(QStringLiteral("Figyelem"),
                         QStringLiteral("A dosszié törlésekor az adatok véglegesen "
                                        "megsemmisítésre kerülnek !!!\r\n\r\nBiztosan törölhető "
                                        "a dosszié ?"),
                         Dialogs::Icon::Warning, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No, this) != QMessageBox::Yes)
        return;
    // The whole folder goes, subfolders included. When anything of it stays, the register
    // row stays too, so that the dossier can still be reached and deleted again, and no
    // folder is left behind that nothing lists.
    if (!RemoveFolderRecursive(folder)) {
        Dialogs::error(QStringLiteral("A dosszié mappája nem törölhető teljesen:\r\n\r\n") +
                           QDir::toNativeSeparators(folder) +
                           QStringLiteral("\r\n\r\nA dosszié a lomtárban marad. Kérem, zárja be "
                                          "a mappa fájljait használó programokat, és próbálja "
                                          "újra..."),
                       this);
        return;
    }
    dm->tblSave->deleteRecord();
    Dialogs::notice(QStringLiteral("Információ"),
                    QStringLiteral("A dosszié törlése sikeresen befejezödött..."), 3, this);
}

void TfrmOpen::btnRendbenClick()
{
    if (!dm->tblSave->active() || dm->tblSave->isEmpty())
        return;
    // Stores a pending edit before anything is read; the table is closed further down.
    if (dm->tblSave->state() != Dataset::State::Browse)
        dm->tblSave->post();
    const QString id = registerText("ID"), from = registerText("TOL"), to = registerText("IG");
    const QString balanceDate = registerText("FORDNAP"), methodCode = registerText("MODSZER");
    const QString clientName = registerText("MEGNEVEZES");
    const QString savePath = registerText("UTVONAL");
    const QString folder = DossierFolder(id, from, to, methodCode);

    // A dossier that cannot be loaded is refused before anything changes: the settings
    // record and the current dossier stay as they were.
    const QString problem = DossierFolderProblem(folder);
    if (!problem.isEmpty()) {
        Dialogs::error(problem, this);
        return;
    }

    frmMain->HideWorkArea();
    // The shared values are set back to the dossier recorded in the settings, so that the document
    // still open is saved under its own client and period. This has to happen before
    // WriteSettingsKey puts the new dossier in the record; CurrentDossierFolder also still names
    // the old folder at this point.
    SettingsKey previous = ReadSettingsKey();
    CurrentClientId = previous.id;
    CurrentPeriodFrom = previous.from;
    CurrentPeriodTo = previous.to;
    CurrentMethod = previous.methodCode;
    SaveLoadedDocumentBeforeSwitch();

    OpenedClientId = id;
    OpenedPeriodFrom = from;
    OpenedPeriodTo = to;
    OpenedClientText = clientName;
    OpenedMethodCode = methodCode;
    OpenedSavePath = savePath;

    CurrentDocumentsFolder = DocumentsFolderFor(id, clientName, from, to);
    // The result of mkpath is not looked at: the second isDir test decides, and the root folder is
    // used when the client's folder could not be made.
    if (!QFileInfo(CurrentDocumentsFolder).isDir())
        QDir().mkpath(CurrentDocumentsFolder);
    if (!QFileInfo(CurrentDocumentsFolder).isDir())
        CurrentDocumentsFolder = QDir::rootPath();
    frmMain->dlgCsatolasok =
        CurrentDocumentsFolder.trimmed().isEmpty() ? QDir::rootPath() : CurrentDocumentsFolder;

    // Written after the old document is saved and before ReadSettingsKey below, which reads the
    // new dossier back from this record.
    WriteSettingsKey(id, from, to, balanceDate, methodCode);

    CurrentDossierFolder = folder;
    MiscFolder = AppPaths::path(QStringLiteral("Data\\Misc"));
    // The slash at the end lets file names be appended to MiscFolder directly.
    if (!MiscFolder.endsWith('/'))
        MiscFolder += '/';

    // The opened dossier's client and dates are in place before its tree opens a first
    // document, whose placeholders are filled from them.
    const SettingsKey now = ReadSettingsKey(true);
    CurrentClientId = now.id;
    CurrentPeriodFrom = now.from;
    CurrentPeriodTo = now.to;
    CurrentBalanceDate = now.balanceDate;
    CurrentClientName = now.clientName;
    CurrentMethod = now.methodName;

    ApplyRoleToTreeButtons();
    // The handler is called as a method, so the call is made even where ApplyRoleToTreeButtons has
    // just disabled the button.
    frmMain->btnFullTreeClick();

    frmMain->setWindowTitle(MainCaptionOpen(id + QStringLiteral(". ") + clientName, from, to,
                                            methodCode));

    frmMain->vstTree->setEnabled(true);
    dm->tblSave->close();
    // accept() hides the dialog but does not leave this method. The remaining steps run before
    // control returns to whoever opened the dialog, with the modal window already out of the way.
    accept();

    FocusFirstNodeAndOpen();
    frmMain->ShowWorkArea();
    frmMain->btnFullTreeClick();

    KeepSummaryCopy(CurrentDossierFolder, Formats::now());

    Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
    dm->tblCeg->first();
    // Taken from the first record of the table, to which the cursor was just moved.
    AuditorTaxId = dm->tblCeg->fieldByName(QStringLiteral("ADOSZAM")).asString().trimmed();

    // The main window is the parent here, because the dialog itself is already hidden.
    Dialogs::notice(QStringLiteral("Információ"),
                    QStringLiteral("A megadott könyvvizsgálati dokumentáció dosszié betöltése "
                                   "sikeresen befejezödött..."),
                    2, frmMain);
}

void TfrmOpen::chkInfoBandClick()
{
    // The page is shown or hidden first, then the layout is activated so that minimumSizeHint
    // reflects it. With the page hidden, a hint of 420 gives max(383, 420) = 420, and a hint of
    // 350 gives 383.
    pgOpenInfo->setVisible(chkInfoBand->isChecked());
    // The fixed heights, unless the controls need more with this screen's fonts.
    layout()->activate();
    resize(width(), std::max(chkInfoBand->isChecked() ? 587 : 383, minimumSizeHint().height()));
}

void TfrmOpen::FormKeyDown(QKeyEvent* event)
{
    // A key that is handled is accepted and any other is ignored at the end. keyPressEvent relies
    // on that flag to decide whether QDialog still gets the key.
    if (DialogHelpKeys(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Both "Mégsem" and "Dosszié törlése" are cancel buttons; Esc presses the delete
        // button while it is enabled, and its confirmation still applies.
        event->accept();
        if (btnDosszieTorles->isEnabled())
            btnDosszieTorles->click();
        else
            btnMegsem->click();
        return;
    }
    event->ignore();
}

void TfrmOpen::keyPressEvent(QKeyEvent* event)
{
    // Runs before the base class because QDialog rejects the dialog on Esc by itself, which would
    // bypass the choice of button made in FormKeyDown. Keys left over, such as Enter for the
    // default button, go on to QDialog.
    FormKeyDown(event);
    if (!event->isAccepted())
        QDialog::keyPressEvent(event);
}
