/*
 * Runs the window in which the yearly client rows of the chamber report are edited, filled from an
 * earlier edition and written to an XML file. The constructor makes one tab for each of three
 * years with the same routine, and the YearTab records in years hold each tab's table, controls
 * and edit state. A showing opens the 2019 table, and the first activation after it hides the
 * older tabs, opens the code tables and opens the 2019 table again. Edits reach the row through
 * the binder, the masked tax edit and the lists, while import and export reopen the table and so
 * drop an unsaved edit. Closing cancels open edits and closes the tables.
 */
#include "uXMLStat.h"

#include "ChamberReportXml.h"
#include "CodeLookupCombo.h"
#include "core/AppPaths.h"
#include "core/DbGrid.h"
#include "core/DbNavigator.h"
#include "core/DialogKeys.h"
#include "core/EarlierEdition.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFieldBinder.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfrmXMLStat* frmXMLStat = nullptr;

const QString TfrmXMLStat::kIncompleteMaskText = QStringLiteral(
    "Helytelenül töltötte ki a mezőt! Használja az Esc billentyűt a mező helyreállításához...");

// A replaceable function, so the pauses of the export can be changed without touching
// BitBtn2Click. Each round handles the waiting events and sleeps 10 ms, so Wait(250) ends at the
// first test made once 250 ms have passed.
std::function<void(int)> TfrmXMLStat::Wait = [](int ms) {
    // Paints and timers go on meanwhile; what the user clicks waits for the end.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }
};

namespace {

// The values serve as tab positions and as indexes into years and kImportTerms, so the tabs, the
// records and the import terms must stay in the same order.
enum Year { Y2014 = 0, Y2015 = 1, Y2019 = 2 };

const QStringList kNavigatorHints = {
    QStringLiteral("Ugrás az első sorra"),     QStringLiteral("Ugrás az elöző sorra"),
    QStringLiteral("Ugrás a következő sorra"), QStringLiteral("Ugrás az utolsó sorra"),
    QStringLiteral("Új sor beszúrása"),        QStringLiteral("Sor törlése"),
    QStringLiteral("Az adatok szerkesztése"),  QStringLiteral("Rendben"),
    QStringLiteral("Mégsem"),                  QStringLiteral("Frissítés")};

const QString kThousandsHint = QStringLiteral("Ezer forintban kérjük megadni");
const QString kFirmIdHint = QStringLiteral(
    "Ha a jelentés kiadásának értéke \"Társaság\", akkor ide kerüljön a társaság tagszáma");
const QString kTaxHint = QStringLiteral("Az adószámot xxxxxxxx-y-zz formátumban várjuk");
// Eight required digits, a hyphen, one digit, a hyphen, two digits; the hyphens are stored.
const QString kTaxMask = QStringLiteral("99999999-9-99;_");

const QString kExportFolderTitle = QStringLiteral(
    "Kérem adja meg az MKVK egységes adatszolgáltatás (.xml) fájl mentési helyét !\r\n\r\nEz a "
    "fájl kell az ügyfélkapus adatszolgáltatáshoz.");
const QString kIncompleteRowText = QStringLiteral(
    "Sajnálom, a folyamat megszakadt mert az adószám nem konzisztens vagy az aktuális partner "
    "adatai hiányosan lettek kitöltve...\r\n\r\nA hiányos vagy hibás adatmező színe (status "
    "mező (?)) piros, a helyesen kitöltött adatok státusza zöld színű. ");
const QString kExportDoneText = QStringLiteral(
    "Az MKVK egységes adatszolgáltatáshoz szükséges adatállomány (.xml) létrehozása, sikeresen "
    "befejezödött...\r\n\r\nAz ügyfélkapus adatszolgáltatáshoz szükséges adatállományt ezen az "
    "elérési úton találja: ");
const QString kImportDoneText =
    QStringLiteral("A partnertörzs importálása sikeresen befejezödött...");
const QString kImportRepeatsText = QStringLiteral(
    "\r\n\r\nAz alábbi ügyfelek adószáma már szerepelt, ezért nem kerültek át: ");

// What differs between the years. The edition selects the data folder of the import, the year text
// goes into BFORDNAP, and notFound is shown when no folder turns up. The table path is used
// outside the import too: reopen takes the tab's own report table from it.
struct ImportTerms
{
    int edition;
    const char* table;
    const char* year;
    const char* notFound;
};
const ImportTerms kImportTerms[3] = {
    {14, "Data\\xmlstat\\xmlstat.dbf", "2014", "A 2014-es (Kestro14) adatok nem találhatóak."},
    {15, "Data\\xmlstat\\xmlstat15.dbf", "2015", "A 2015-ös (Kestro15) adatok nem találhatóak."},
    {19, "Data\\xmlstat\\xmlstat16.dbf", "2019", "A 2019-as (Kestro19) adatok nem találhatóak."},
};

// Null and a closed table count as not being edited, so callers can pass a table pointer without
// testing it first.
bool editing(const Dataset* ds)
{
    return ds && ds->active() &&
           (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert);
}

// An earlier installation's tax number as a report row stores it: eleven digits get their
// two separators; a number already written with them is taken as it is.
QString importedTaxNumber(const QString& stored)
{
    // "12345678142" becomes "12345678-1-42", while a text of 13 characters is returned without a
    // look at its content. An empty text gives "--", which is also how the masked edit reads when
    // it holds no digits.
    const QString t = stored.trimmed();
    if (t.size() == 13)
        return t;
    return t.left(8) + QLatin1Char('-') + t.mid(8, 1) + QLatin1Char('-') + t.mid(9, 2);
}

// The status column: red for a row that blocks the report, dark green for a complete one.
class StatusDelegate : public QStyledItemDelegate
{
public:
    StatusDelegate(Dataset* table, bool olderYear, QObject* parent)
        : QStyledItemDelegate(parent), m_table(table), m_olderYear(olderYear)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Just the first column is coloured. A missing or closed table falls back to the ordinary
        // drawing, so no row is read from a table that is not open.
        if (index.column() != 0 || !m_table || !m_table->active()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The colour is worked out at each painting and kept nowhere, so a changed row gets its
        // new colour only when the viewport is repainted; buildYearTab requests that when the
        // current row changes.
        const XmlStatRow row = XmlStatRowAt(*m_table, index.row());
        const bool complete =
            m_olderYear ? ReportRowCompleteOlderYear(row) : ReportRowComplete(row);
        painter->fillRect(option.rect, complete ? QColor(0, 128, 0) : QColor(255, 0, 0));
        painter->setPen(Qt::white);
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
    }
    // Gives the same answer as the colour without painting. Unlike paint it does not test the
    // table, so the caller must pass an open one.
    static bool complete(Dataset* table, bool olderYear, int row)
    {
        const XmlStatRow r = XmlStatRowAt(*table, row);
        return olderYear ? ReportRowCompleteOlderYear(r) : ReportRowComplete(r);
    }

private:
    QPointer<Dataset> m_table;
    bool m_olderYear;
};

QFrame* blueHeader(const QString& text, QWidget* parent)
{
    auto* f = new QLabel(text, parent);
    // A label does not fill its background by itself; without this the blue of the palette would
    // not appear behind the white text.
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 160));
    p.setColor(QPalette::WindowText, Qt::white);
    f->setPalette(p);
    f->setContentsMargins(6, 2, 6, 2);
    f->setFixedHeight(20);
    return f;
}

QLabel* note(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("(ezer forintban)"), parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(128, 0, 128));
    l->setPalette(p);
    return l;
}

} // namespace

// The masked tax-number edit over its field. The typed text reaches the field only when it
// fills the mask; leaving the edit with a partial number is refused by the window, and Esc
// brings the stored number back.
class MaskedFieldEdit : public QObject
{
public:
    MaskedFieldEdit(QLineEdit* edit, Dataset* rows, const QString& field, QObject* parent)
        : QObject(parent), m_edit(edit), m_rows(rows), m_field(field)
    {
        edit->setInputMask(kTaxMask);
        connect(rows, &Dataset::currentChanged, this, [this] { refresh(); });
        connect(rows, &Dataset::stateChanged, this, [this] {
            // The flag has to fall before refresh, which returns at once while it is set.
            // Otherwise a cancelled row would go on showing the typed text instead of its stored
            // number.
            if (!editing(m_rows))
                m_dirty = false;
            refresh();
        });
        // A complete number is also stored when the table asks for pending edits, so it does not
        // depend on the focus having left the edit.
        connect(rows, &Dataset::updateRecord, this, [this] {
            if (m_dirty && m_edit->hasAcceptableInput())
                store();
        });
        connect(edit, &QLineEdit::textEdited, this, [this] { beginEdit(); });
        refresh();
    }

    // Only typed text can be incomplete. A stored number that does not fill the mask but was not
    // touched lets the user pass through the edit without a message.
    bool incomplete() const { return m_dirty && !m_edit->hasAcceptableInput(); }
    bool dirty() const { return m_dirty; }

    // The edit was left: a complete number goes into the field.
    void leave()
    {
        if (m_dirty && m_edit->hasAcceptableInput())
            store();
    }

    // Forgets the typed text and shows the field again. The row stays in editing if typing has put
    // it there; only the tax number is taken back, not the changes in other fields.
    void restore()
    {
        m_dirty = false;
        refresh();
    }

    void refresh()
    {
        // Typed text goes before the field's value until it is stored, restored, or the row leaves
        // editing.
        if (m_dirty)
            return;
        QString text;
        if (m_rows && m_rows->active() && !m_rows->isEmpty())
            if (DbfField* f = m_rows->findField(m_field))
                text = f->asString();
        m_edit->setText(text);
        if (text.isEmpty())
            m_edit->setCursorPosition(0);
    }

private:
    void beginEdit()
    {
        if (!m_rows || !m_rows->active())
            return;
        // Set before edit(), because a state signal raised while the row enters editing runs
        // refresh, and refresh would replace the character just typed with the stored number.
        m_dirty = true;
        try {
            if (m_rows->state() == Dataset::State::Browse)
                m_rows->edit();
        } catch (const DbfAbort&) {
            restore();
        } catch (const DbfError& e) {
            restore();
            Dialogs::error(QString::fromUtf8(e.what()), m_edit);
        }
    }

    void store()
    {
        if (!editing(m_rows))
            return;
        // The flag falls before the write, so that a refresh caused by the write or following it
        // shows the field's own value again.
        m_dirty = false;
        m_rows->fieldByName(m_field).setAsString(m_edit->text());
    }

    QLineEdit* m_edit;
    QPointer<Dataset> m_rows;
    QString m_field;
    bool m_dirty = false;
};

// ---------------------------------------------------------------- building

TfrmXMLStat::TfrmXMLStat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXMLStat"));
    setWindowTitle(QStringLiteral("2019. évi MKVK egységes adatszolgáltatás"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"), 8);
    f.setBold(true);
    setFont(f);

    // The window has no layout of its own: the content area takes the height less 22 pixels, and
    // the status bar is placed by hand into those 22.
    constexpr int statusHeight = 22;
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setGeometry(0, 0, kWidth, kHeightWithInfo - statusHeight);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 2);
    pgXMLStat = new QTabWidget(content);
    pgXMLStat->setObjectName(QStringLiteral("pgXMLStat"));
    layout->addWidget(pgXMLStat);
    ts1 = new QWidget;
    ts1->setObjectName(QStringLiteral("ts1"));
    ts2 = new QWidget;
    ts2->setObjectName(QStringLiteral("ts2"));
    ts3 = new QWidget;
    ts3->setObjectName(QStringLiteral("ts3"));
    pgXMLStat->addTab(ts1, QStringLiteral("2014"));
    pgXMLStat->addTab(ts2, QStringLiteral("2015"));
    pgXMLStat->addTab(ts3, QStringLiteral("2019. évi adatok"));
    // The page, the olderYear mark and the tables must be set before buildYearTab runs, as it lays
    // its controls into the page, picks the extra lists and the row rules by the mark, and binds
    // to the table.
    years[Y2014].page = ts1;
    years[Y2015].page = ts2;
    years[Y2019].page = ts3;
    years[Y2014].olderYear = years[Y2015].olderYear = true;
    // Without dm the tables stay unset. The controls are then built all the same, but buildYearTab
    // skips the binding, and the later methods test dm or the tab's table before they touch a row.
    if (dm) {
        years[Y2014].table = dm->tblXMLStat;
        years[Y2014].source = dm->dsrXMLStat;
        years[Y2015].table = dm->tblXMLStat15;
        years[Y2015].source = dm->dsrXMLStat15;
        years[Y2019].table = dm->tblXMLStat16;
        years[Y2019].source = dm->dsrXMLStat16;
    }
    for (int y = 0; y < 3; ++y)
        buildYearTab(y);

    // These members are second names for controls that the YearTab records already hold, so they
    // can be assigned only after the three tabs are built. The XMLStatControls methods reach the
    // 2019 controls through them.
    grdxmlsTAT = years[Y2014].grid;
    grdxmlsTAT15 = years[Y2015].grid;
    grdxmlsTAT16 = years[Y2019].grid;
    dbnvgrUgyfel_2014 = years[Y2014].navigator;
    dbnvgrUgyfel_2015 = years[Y2015].navigator;
    dbnvgrUgyfel_2016 = years[Y2019].navigator;
    const YearTab& cur = years[Y2019];
    eAdoszam_2016 = cur.eAdoszam;
    eMegnevezes_2016 = cur.eMegnevezes;
    dblkcbbJ_KIADAS_2016 = cur.J_KIADAS;
    lblTarsasagAzon_2016 = cur.lblTarsasagAzon;
    eTarsAzon_2016 = cur.eTarsAzon;
    Label37 = cur.lblMerleg;
    eMerlegOsszeg_2016 = cur.eMerlegOsszeg;
    Label38 = cur.lblArbevetel;
    eArbevetOsszeg_2016 = cur.eArbevetOsszeg;
    eMegbizasDija_2016 = cur.eMegbizasDija;
    eRaforditottOra_2016 = cur.eRaforditottOra;
    // The lists are matched by object name. Renaming one in buildYearTab without changing it here
    // compiles, but leaves the matching member without its list.
    for (CodeLookupCombo* c : cur.lists) {
        const QString n = c->objectName();
        if (n == QLatin1String("dblkcbbUgyfelTipus_2016")) dblkcbbUgyfelTipus_2016 = c;
        if (n == QLatin1String("dblkcbbV_Fajta_2016")) dblkcbbV_Fajta_2016 = c;
        if (n == QLatin1String("dblkcbbBeszamTipus_2016")) dblkcbbBeszamTipus_2016 = c;
        if (n == QLatin1String("dblkcbbUgyfelKozer_2016")) dblkcbbUgyfelKozer_2016 = c;
        if (n == QLatin1String("dblkcbbMNB_2016")) dblkcbbMNB_2016 = c;
        if (n == QLatin1String("dblkcbbErtekpapir_2016")) dblkcbbErtekpapir_2016 = c;
        if (n == QLatin1String("dblkcbbFordnap_2016")) dblkcbbFordnap_2016 = c;
    }

    // The buttons lie on the window, over the tabs, where the 2019 tab leaves them room
    // above its instructions, so that the shorter window keeps them.
    btnPartnerImport = new QPushButton(QStringLiteral("2018. évi ügyfél import"), this);
    btnPartnerImport->setObjectName(QStringLiteral("btnPartnerImport"));
    BitBtn2 = new QPushButton(QStringLiteral("XML készítése"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    btnKilepes = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                 QStringLiteral("Kilépés"), this);
    btnKilepes->setObjectName(QStringLiteral("btnKilepes"));
    chkInfoXML = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), this);
    chkInfoXML->setObjectName(QStringLiteral("chkInfoXML"));
    chkInfoXML->setChecked(true);
    for (QPushButton* b : {btnPartnerImport, BitBtn2, btnKilepes}) {
        // Push buttons in a QDialog are auto-default, so Enter pressed in an edit would click one
        // of them and could start an import or an export.
        b->setAutoDefault(false);
        b->setFixedHeight(28);
    }

    // The progress panel of the XML export, over the current tab.
    gbDownload = new QFrame(this);
    gbDownload->setObjectName(QStringLiteral("gbDownload"));
    gbDownload->setFrameShape(QFrame::Panel);
    gbDownload->setFrameShadow(QFrame::Raised);
    gbDownload->setAutoFillBackground(true);
    auto* pv = new QVBoxLayout(gbDownload);
    auto* caption = new QLabel(QStringLiteral("Adatok ellenörzése és felhasználása"), gbDownload);
    QFont cf(QStringLiteral("MS Sans Serif"), 10);
    cf.setBold(true);
    caption->setFont(cf);
    QPalette cp = caption->palette();
    cp.setColor(QPalette::WindowText, Qt::red);
    caption->setPalette(cp);
    pv->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* picture = new QToolButton(gbDownload);
    picture->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    picture->setIconSize(QSize(32, 32));
    picture->setAutoRaise(true);
    row->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Türelmet kérek, ellenörzöm az adatokat..."),
                                gbDownload));
    gDownload = new QProgressBar(gbDownload);
    gDownload->setObjectName(QStringLiteral("gDownload"));
    gDownload->setTextVisible(true);
    QFont gf = gDownload->font();
    gf.setBold(true);
    gDownload->setFont(gf);
    texts->addWidget(gDownload);
    row->addLayout(texts, 1);
    pv->addLayout(row);
    gbDownload->setGeometry((kWidth - 420) / 2, 200, 420, 110);
    gbDownload->hide();

    stat1 = new QStatusBar(this);
    stat1->setObjectName(QStringLiteral("stat1"));
    stat1->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(stat1);
        panel->setMinimumWidth(i == 2 ? 400 : 150);
        stat1->addWidget(panel);
    }
    setFixedSize(kWidth, kHeightWithInfo);
    // height() gives the final value only after setFixedSize, so the status bar is placed after
    // it.
    stat1->setGeometry(0, height() - statusHeight, kWidth, statusHeight);
    placeButtons();

    // Tab changes before the window is visible or while it closes are ignored, since handling them
    // would reopen a table that is not needed yet or is just being closed.
    connect(pgXMLStat, &QTabWidget::currentChanged, this, [this] {
        if (!m_closing && isVisible())
            guarded([this] { pgXMLStatChange(); });
    });
    connect(btnKilepes, &QPushButton::clicked, this, &TfrmXMLStat::btnKilepesClick);
    connect(btnPartnerImport, &QPushButton::clicked, this,
            [this] { guarded([this] { btnPartnerImportClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    connect(chkInfoXML, &QCheckBox::toggled, this, [this] { chkInfoXMLClick(); });
    if (dm)
        dm->XMLStatWindow = this;
}

TfrmXMLStat::~TfrmXMLStat()
{
    // The pointer is cleared only when it still names this window; if another window has
    // registered itself meanwhile, destroying this one must not cut it off.
    if (dm && dm->XMLStatWindow == this)
        dm->XMLStatWindow = nullptr;
}

// Builds a tab from top to bottom: grid and navigator, the data panel, for 2019 the button strip
// and the instructions. The bindings come last because they need the finished edits. The controls
// are made with or without a table.
void TfrmXMLStat::buildYearTab(int year)
{
    YearTab& tab = years[year];
    QWidget* page = tab.page;
    // The 2019 tab carries the suffix _2016, in line with its table tblXMLStat16. The constructor
    // compares object names with that suffix, so it cannot be changed here alone.
    const QString suffix = year == Y2014 ? QStringLiteral("_2014")
                           : year == Y2015 ? QStringLiteral("_2015")
                                           : QStringLiteral("_2016");
    auto name = [&](const char* stem) { return QLatin1String(stem) + suffix; };
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);
    v->addWidget(blueHeader(QStringLiteral("Ügyfél adatok "), page));

    tab.grid = new DbGrid(page);
    tab.grid->setObjectName(year == Y2014   ? QStringLiteral("grdxmlsTAT")
                            : year == Y2015 ? QStringLiteral("grdxmlsTAT15")
                                            : QStringLiteral("grdxmlsTAT16"));
    tab.grid->setColumns({{QStringLiteral("STATUS"), QStringLiteral("?"), 17, Qt::AlignHCenter},
                          {QStringLiteral("ADOSZAM"), QStringLiteral("adószám"), 97, Qt::AlignLeft},
                          {QStringLiteral("MEGNEVEZ"), QStringLiteral("megnevezés"), 720,
                           Qt::AlignLeft}});
    // The tax number stays whole in the window's font, however wide its letters are.
    const int taxWidth = std::max(97, tab.grid->fontMetrics().horizontalAdvance(
                                          QStringLiteral("00000000-0-00")) + 14);
    tab.grid->setColumnWidth(1, taxWidth);
    // What the tax number needs beyond 97 pixels is taken from the name column, so the two
    // together stay at 817. A needed width of 110 gives columns of 110 and 707.
    tab.grid->setColumnWidth(2, 720 - (taxWidth - 97));
    tab.grid->setShowGrid(true);
    tab.grid->setTabKeyNavigation(true);
    // Only the older grids show the row indicator.
    tab.grid->verticalHeader()->setVisible(tab.olderYear);
    tab.grid->setFixedHeight(year == Y2019 ? 150 : 200);
    v->addWidget(tab.grid);
    tab.navigator = new DbNavigator(page);
    tab.navigator->setObjectName(QLatin1String("dbnvgrUgyfel") + suffix);
    tab.navigator->setHints(kNavigatorHints);
    v->addWidget(tab.navigator);
    v->addWidget(blueHeader(QStringLiteral("Az adatok karbantartása"), page));

    auto* panel = new QWidget(page);
    panel->setObjectName(year == Y2019 ? QStringLiteral("Panel3") : QLatin1String("Panel") + suffix);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(4, 2, 4, 2);
    g->setVerticalSpacing(3);
    g->setHorizontalSpacing(6);
    auto lineEdit = [&](const char* stem, const char* field) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(name(stem));
        // The property does two jobs: the binding step at the end reads the field name from it,
        // and dataEditFocused recognises a data edit by it. An edit without it would be neither
        // bound nor counted.
        e->setProperty("dataField", QLatin1String(field));
        tab.edits << e;
        return e;
    };
    auto amountEdit = [&](const char* stem, const char* field) {
        QLineEdit* e = lineEdit(stem, field);
        // Allows a minus sign, up to 12 digits and, after a point or a comma, up to two decimals.
        // "-1500,25" can be typed, while the 4 of "1,234" is refused. Every part is optional, so
        // an amount can also be emptied.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?\\d{0,12}([.,]\\d{0,2})?")), e));
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(100);
        return e;
    };
    auto list = [&](QString objectName, const char* field, DbfTable* codes) {
        auto* c = new CodeLookupCombo(panel);
        c->setObjectName(objectName);
        if (tab.table)
            c->setRowField(tab.table, QLatin1String(field));
        // If the code table is still closed here, the list stays empty until openCodeTables has
        // opened it and calls reload.
        c->setCodeTable(codes);
        c->setMinimumWidth(150);
        c->view()->setMinimumWidth(300);
        tab.lists << c;
        return c;
    };
    auto label = [&](const QString& text) { return new QLabel(text, panel); };

    tab.eAdoszam = lineEdit("eAdoszam", "ADOSZAM");
    tab.eAdoszam->setToolTip(kTaxHint);
    tab.eAdoszam->setFixedWidth(110);
    // Taken out of the bound edits, it still has its dataField property, so dataEditFocused goes
    // on counting it as a data edit.
    tab.edits.removeOne(tab.eAdoszam);   // bound through its mask, not the binder
    tab.eMegnevezes = lineEdit("eMegnevezes", "MEGNEVEZ");
    tab.eMegnevezes->setMaxLength(150);
    tab.lblTarsasagAzon = label(QStringLiteral("társaság azonosító:"));
    tab.lblTarsasagAzon->setObjectName(name("lblTarsasagAzon"));
    tab.eTarsAzon = lineEdit("eTarsAzon", "TARSAZON");
    tab.eTarsAzon->setToolTip(kFirmIdHint);
    tab.eTarsAzon->setMaxLength(6);
    tab.eTarsAzon->setFixedWidth(80);
    // The firm id starts disabled. IssuerListEvent enables it when the issuer code is "2", and the
    // row rules can switch the 2019 pair through setFirmIdEnabled.
    tab.lblTarsasagAzon->setEnabled(false);
    tab.eTarsAzon->setEnabled(false);
    tab.eMerlegOsszeg = amountEdit("eMerlegOsszeg", "MERLEG_O");
    tab.eArbevetOsszeg = amountEdit("eArbevetOsszeg", "ARBEV_O");
    tab.eMegbizasDija = amountEdit("eMegbizasDija", "MEGBDIJA");
    tab.eRaforditottOra = amountEdit("eRaforditottOra", "RAFORA");
    for (QLineEdit* e : {tab.eMerlegOsszeg, tab.eArbevetOsszeg, tab.eMegbizasDija})
        e->setToolTip(kThousandsHint);
    tab.lblMerleg = label(QStringLiteral("mérlegösszeg:"));
    tab.lblArbevetel = label(QStringLiteral("árbevétel összege:"));
    if (year == Y2019) {
        tab.lblMerleg->setObjectName(QStringLiteral("Label37"));
        tab.lblArbevetel->setObjectName(QStringLiteral("Label38"));
    } else {
        tab.lblMerleg->setObjectName(name("lblMerlegOsszeg"));
        tab.lblArbevetel->setObjectName(name("lblArbevetOsszeg"));
    }

    // The positions are used only by the list calls below, which must name the same ones. Entries
    // 8 and 9 serve the two lists that just the older years have; without dm all ten stay null.
    DbfTable* codes[10] = {};
    if (dm) {
        codes[0] = dm->tblJ_Kiadas;
        codes[1] = dm->tblUgyTipus;
        codes[2] = dm->tblV_Fajta;
        codes[3] = dm->tblBTipus;
        codes[4] = dm->tblUgyKozer;
        codes[5] = dm->tblUgyMNB;
        codes[6] = dm->tblUgyErtek;
        codes[7] = dm->tblBFordNap;
        codes[8] = dm->tblTevTipus;
        codes[9] = dm->tblJ_KiIdo;
    }
    tab.J_KIADAS = list(name("dblkcbbJ_KIADAS"), "J_KIADAS", codes[0]);
    CodeLookupCombo* clientType = list(name("dblkcbbUgyfelTipus"), "UGYTIPUS", codes[1]);
    // The 2014 tab's opinion and securities lists carry no year in their names.
    CodeLookupCombo* opinion = list(year == Y2014 ? QStringLiteral("dblkcbbV_Fajta")
                                                  : name("dblkcbbV_Fajta"),
                                    "V_FAJTA", codes[2]);
    CodeLookupCombo* engagement = list(name("dblkcbbBeszamTipus"), "BTIPUS", codes[3]);
    CodeLookupCombo* publicInterest = list(name("dblkcbbUgyfelKozer"), "UGYKOZER", codes[4]);
    CodeLookupCombo* supervised = list(name("dblkcbbMNB"), "UGYMNB", codes[5]);
    CodeLookupCombo* securities = list(year == Y2014 ? QStringLiteral("dblkcbbErtekpapir")
                                                     : name("dblkcbbErtekpapir"),
                                       "UGYERTEK", codes[6]);
    CodeLookupCombo* balanceDate = list(name("dblkcbbFordnap"), "BFORDNAP", codes[7]);

    // Left: the row's codes with their captions, which wrap when long; right: the firm id,
    // the name and the amounts.
    auto leftLabel = [&](const QString& text) {
        QLabel* l = label(text);
        l->setWordWrap(true);
        l->setMinimumWidth(190);
        l->setMaximumWidth(210);
        return l;
    };
    // One row counter serves the whole panel. amountRow holds it by reference and moves it on, so
    // the order of the calls is the order on the screen.
    int r = 0;
    g->addWidget(leftLabel(QStringLiteral("adószám:")), r, 0);
    g->addWidget(tab.eAdoszam, r, 1, Qt::AlignLeft);
    g->addWidget(label(QStringLiteral("az ügyfél megnevezése:")), r, 2);
    g->addWidget(tab.eMegnevezes, r, 3, 1, 2);
    ++r;
    g->addWidget(leftLabel(QStringLiteral("jelentés kiadása:")), r, 0);
    g->addWidget(tab.J_KIADAS, r, 1);
    g->addWidget(tab.lblTarsasagAzon, r, 2);
    g->addWidget(tab.eTarsAzon, r, 3, Qt::AlignLeft);
    ++r;
    g->addWidget(leftLabel(QStringLiteral("ügyfél tipusa:")), r, 0);
    g->addWidget(clientType, r, 1);
    // Only the right half of this row depends on the year. The counter moves on in either case, so
    // the left column has the same rows on all the tabs.
    if (tab.olderYear) {
        CodeLookupCombo* activity = list(name("dblkcbbTevTipus"), "TEVTIPUS", codes[8]);
        activity->view()->setMinimumWidth(300);
        g->addWidget(label(QStringLiteral("tevékenység tipusa:")), r, 2);
        g->addWidget(activity, r, 3, 1, 2);
    }
    ++r;
    g->addWidget(leftLabel(QStringLiteral("a vélemény fajtája:")), r, 0);
    g->addWidget(opinion, r, 1);
    if (tab.olderYear) {
        CodeLookupCombo* issued = list(name("dblkcbbJ_KIIDO"), "J_KIIDO", codes[9]);
        g->addWidget(label(QStringLiteral("jelentés kibocsátási időszaka:")), r, 2);
        g->addWidget(issued, r, 3, 1, 2);
    }
    ++r;
    g->addWidget(leftLabel(tab.olderYear ? QStringLiteral("a beszámoló tipusa:")
                                         : QStringLiteral("a megbízás tipusa:")),
                 r, 0);
    g->addWidget(engagement, r, 1);
    ++r;
    auto amountRow = [&](const QString& caption, CodeLookupCombo* c, QLabel* l, QLineEdit* e,
                         bool withNote) {
        g->addWidget(leftLabel(caption), r, 0);
        g->addWidget(c, r, 1);
        g->addWidget(l, r, 2);
        g->addWidget(e, r, 3);
        if (withNote)
            g->addWidget(note(panel), r, 4);
        ++r;
    };
    amountRow(QStringLiteral("közérdeklődésre számottartó gazdálkodó-e?"), publicInterest,
              tab.lblMerleg, tab.eMerlegOsszeg, true);
    amountRow(QStringLiteral("MNB által felügyelt gazdálkozó-e?"), supervised, tab.lblArbevetel,
              tab.eArbevetOsszeg, true);
    amountRow(QStringLiteral("ügyfél értékpapír kibocsátó-e?"), securities,
              label(QStringLiteral("megbizás díja:")), tab.eMegbizasDija, true);
    amountRow(QStringLiteral("a beszámoló fordulónapja:"), balanceDate,
              label(QStringLiteral("ráfordított óra:")), tab.eRaforditottOra, false);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    // Tab goes through the controls row by row, left before right.
    QList<QWidget*> order = {tab.eAdoszam, tab.eMegnevezes, tab.J_KIADAS, tab.eTarsAzon,
                             clientType, opinion, engagement, publicInterest, tab.eMerlegOsszeg,
                             supervised, tab.eArbevetOsszeg, securities, tab.eMegbizasDija,
                             balanceDate, tab.eRaforditottOra};
    // Each call places the second widget behind the first, so the chain is built from front to
    // back; every link starts from a widget that already has its place.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    v->addWidget(panel);

    if (year == Y2019) {
        // Room for the window's buttons, which lie over this spot.
        m_buttonSlot = new QWidget(page);
        m_buttonSlot->setFixedHeight(36);
        // The buttons belong to the window, and no layout moves them. The filter sees the strip
        // being moved, resized or shown and calls placeButtons to follow it.
        m_buttonSlot->installEventFilter(this);
        v->addWidget(m_buttonSlot);
        pgInfoPage_K = new QTabWidget(page);
        pgInfoPage_K->setObjectName(QStringLiteral("pgInfoPage_K"));
        auto* info = new QLabel;
        QFont inf(QStringLiteral("MS Sans Serif"), 8);
        inf.setBold(true);
        info->setFont(inf);
        info->setTextFormat(Qt::RichText);
        info->setText(QStringLiteral(
            "1. a 2018. évi ügyfél import gomb megnyomása után, rövid időn belül láthatók a "
            "2018. évi ügyfelek. + új ügyfél, - törlés, pipa = rendben<br>"
            "2. ügyfél adatok karbantartása az MKVK útmutató szerint. <span style=\"color:"
            "#ff0000\">Hibás tételek pirossal jelölve.</span><br>"
            "3.&nbsp;&nbsp;XML készítése gomb megnyomásával, ha minden <span style=\"color:"
            "#008000\">ügyfél zöld jelzést kapott.</span>"));
        info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        info->setWordWrap(true);
        info->setMargin(6);
        pgInfoPage_K->addTab(info, QStringLiteral("Fontos tudnivalók"));
        pgInfoPage_K->setFixedHeight(100);
        v->addWidget(pgInfoPage_K);
    }
    v->addStretch(1);

    if (tab.table) {
        tab.grid->setDataSource(tab.source);
        tab.grid->setItemDelegateForColumn(0, new StatusDelegate(tab.table, tab.olderYear, tab.grid));
        tab.navigator->setDataSource(tab.source);
        tab.binder = new DbfFieldBinder(tab.table, this);
        // The property set in lineEdit names the field. The tax number is not in this list,
        // because the binder would write partly typed numbers that the mask has to hold back.
        for (QLineEdit* e : tab.edits)
            tab.binder->bind(e, e->property("dataField").toString());
        tab.taxNumber = new MaskedFieldEdit(tab.eAdoszam, tab.table, QStringLiteral("ADOSZAM"), this);
        // Whether anything was typed into an inserted row (its defaults do not count).
        tab.table->afterInsert = [this, year](Dataset&) { years[year].insertUntouched = true; };
        // The mark set by an insert lasts only while that new row is current, in Insert and
        // without typed text. eventFilter cancels the row on leaving the grid just as long as the
        // mark stands, so each of these ends clears it.
        connect(tab.table, &Dataset::currentChanged, this, [this, year] {
            years[year].insertUntouched = false;
        });
        connect(tab.table, &Dataset::stateChanged, this, [this, year] {
            if (years[year].table->state() != Dataset::State::Insert)
                years[year].insertUntouched = false;
        });
        // The tax edit was taken out of the list earlier and is added again here. textEdited
        // reports typing but not setText, so values the program shows in the edits leave the mark
        // alone.
        for (QLineEdit* e : tab.edits + QList<QLineEdit*>{tab.eAdoszam})
            connect(e, &QLineEdit::textEdited, this,
                    [this, year] { years[year].insertUntouched = false; });
        // The status cells follow every change of the rows.
        connect(tab.table, &Dataset::currentChanged, tab.grid->viewport(),
                [g = tab.grid] { g->viewport()->update(); });
    }
    // The filters are installed even without a table; eventFilter tests the table and the tax
    // edit's helper before it uses them.
    tab.grid->installEventFilter(this);
    tab.eAdoszam->installEventFilter(this);
    connect(tab.grid, &DbGrid::CellClick, this, [this, year] { grdxmlsTATCellClick(year); });
    CodeLookupCombo* issuer = tab.J_KIADAS;
    // All eight signals run the same handler, so the firm id follows J_KIADAS whether the list was
    // used by mouse, by key or by moving the focus.
    for (auto signal : {&CodeLookupCombo::Click, &CodeLookupCombo::CloseUp,
                        &CodeLookupCombo::DropDown, &CodeLookupCombo::Enter,
                        &CodeLookupCombo::Exit, &CodeLookupCombo::KeyUp,
                        &CodeLookupCombo::MouseDown, &CodeLookupCombo::MouseUp})
        connect(issuer, signal, this, [this, year] { IssuerListEvent(year); });
}

// Puts the buttons on the strip kept free for them, or at a fixed height when the strip cannot be
// used. The event filter may call this while the tabs are still being built, so it returns until
// chkInfoXML, the last of the four controls to be made, exists.
void TfrmXMLStat::placeButtons()
{
    // Under the 2019 tab's data panel, where the tab leaves a free strip.
    if (!chkInfoXML)
        return;
    // The fallback stands 40 pixels above the 22 of the status bar. With a window height of 600, y
    // is 538 and the 28-pixel buttons end at 566, before the bar begins at 578.
    int y = kHeightWithoutInfo - 22 - 40;
    if (m_buttonSlot && m_buttonSlot->isVisibleTo(this)) {
        const QPoint at = m_buttonSlot->mapTo(this, QPoint(0, 0));
        // The strip is followed only if its 36 pixels end above the status bar of the shorter
        // window. The test uses that height even while the instructions are shown, so hiding them
        // never cuts off the buttons.
        if (at.y() > 0 && at.y() + 36 <= kHeightWithoutInfo - 22)
            y = at.y() + 4;
    }
    btnPartnerImport->setGeometry(12, y, 200, 28);
    BitBtn2->setGeometry(220, y, 150, 28);
    chkInfoXML->setGeometry(390, y + 4, 280, 22);
    btnKilepes->setGeometry(kWidth - 132, y, 120, 28);
    // The buttons are siblings of the content area and have to lie above it to be seen and
    // clicked.
    for (QWidget* w : {static_cast<QWidget*>(btnPartnerImport), static_cast<QWidget*>(BitBtn2),
                       static_cast<QWidget*>(chkInfoXML), static_cast<QWidget*>(btnKilepes)})
        w->raise();
}

// ---------------------------------------------------------------- opening and closing

void TfrmXMLStat::guarded(const std::function<void()>& work)
{
    // Handlers that touch tables run through here, because an exception must not pass out through
    // Qt's event and signal delivery. An abort ends the work silently; another table error ends it
    // with a message.
    try {
        work();
    } catch (const DbfAbort&) {
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

int TfrmXMLStat::currentYear() const
{
    // The tab position is the Year value. Hiding a tab does not renumber the others, so 2019 stays
    // at 2 after p() has hidden the two before it.
    return pgXMLStat->currentIndex();
}

void TfrmXMLStat::closeTable(DbfTable* table)
{
    if (!table || !table->active())
        return;
    // A row left in editing is dropped, not saved.
    if (editing(table)) {
        // Only an abort of the cancel is swallowed here; another table error goes on to the
        // caller.
        try {
            table->cancel();
        } catch (const DbfAbort&) {
        }
    }
    if (table->active())
        table->close();
}

// Closes the tab's table, opens it again from its file and goes to the first row. An unsaved edit
// is lost, so this belongs only where that is acceptable. The tab must be an element of years
// itself, since its distance from the start of the array selects the file, and its table must be
// set.
void TfrmXMLStat::reopen(YearTab& tab)
{
    closeTable(tab.table);
    Tdm::OpenTable(tab.table, QLatin1String(kImportTerms[&tab - years].table));
    tab.table->first();
}

// The import is offered only for an empty table: it appends clients and looks for repeated tax
// numbers among the imported ones alone, not among rows already there.
void TfrmXMLStat::importByEmptiness(YearTab& tab)
{
    if (tab.table && tab.table->active())
        btnPartnerImport->setEnabled(tab.table->isEmpty());
}

void TfrmXMLStat::openCodeTables()
{
    if (!dm)
        return;
    // The two lists run in parallel: the name at a position is the file of the table at the same
    // position, so an entry added to one needs its partner in the other.
    const QStringList names = {"bfordnap", "btipus",   "j_kiadas", "j_kiido", "tevtipus",
                               "ugyertek", "ugykozer", "ugymnb",   "ugytipus", "v_fajta"};
    DbfTable* tables[] = {dm->tblBFordNap, dm->tblBTipus,   dm->tblJ_Kiadas, dm->tblJ_KiIdo,
                          dm->tblTevTipus, dm->tblUgyErtek, dm->tblUgyKozer, dm->tblUgyMNB,
                          dm->tblUgyTipus, dm->tblV_Fajta};
    for (int i = 0; i < names.size(); ++i)
        Tdm::OpenTable(tables[i], QStringLiteral("Data\\xmlstat\\") + names[i] +
                                      QStringLiteral(".dbf"));
    // The lists copy their items from the code tables and do not follow them, so they have to be
    // filled again once the tables are open.
    for (YearTab& tab : years)
        for (CodeLookupCombo* c : tab.lists)
            c->reload();
}

// Runs at the showing and once more from p() at the first activation. Each run reopens the 2019
// table and so starts from its stored rows. The enabling by row comes last, when the table is open
// and stands on its first row.
void TfrmXMLStat::FormShow()
{
    if (!dm)
        return;
    YearTab& tab = years[Y2019];
    reopen(tab);
    importByEmptiness(tab);
    grdxmlsTAT16->setFocus();
    dm->XMLStat16EnableByRow();
}

// Completes a showing at its first activation. The code tables are opened before FormShow, so that
// the lists already hold their items when the report table comes up with its first row.
void TfrmXMLStat::p()
{
    pgXMLStat->setTabVisible(Y2014, false);
    pgXMLStat->setTabEnabled(Y2014, false);
    pgXMLStat->setTabVisible(Y2015, false);
    pgXMLStat->setTabEnabled(Y2015, false);
    {
        // Without the blocker, selecting the tab would run pgXMLStatChange and reopen a table that
        // FormShow opens again a moment later.
        const QSignalBlocker quiet(pgXMLStat);
        pgXMLStat->setCurrentIndex(Y2019);
    }
    gbDownload->hide();
    repaint();
    openCodeTables();
    FormShow();
}

void TfrmXMLStat::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Both flags are set anew at each showing: done() leaves m_closing true, which would silence
    // the tab changes, and the pending activation is used up by event(), so a window shown again
    // gets its own run of p().
    m_closing = false;
    m_activationPending = true;
    placeButtons();
    guarded([this] { FormShow(); });
}

bool TfrmXMLStat::event(QEvent* e)
{
    // The activation runs once a showing: the message boxes the window itself opens give
    // it back the activation, and a re-opened table would drop the row being edited.
    if (e->type() == QEvent::WindowActivate && m_activationPending) {
        // Cleared before p() runs, because a message box opened from there would give the
        // activation back to this window and start p() a second time.
        m_activationPending = false;
        const bool handled = QDialog::event(e);
        guarded([this] { p(); });
        return handled;
    }
    return QDialog::event(e);
}

// The code tables are closed along with the three report tables; the next activation opens them
// again. The import's source table is missing from the list because the import closes it itself.
void TfrmXMLStat::FormClose()
{
    if (!dm)
        return;
    for (DbfTable* t : {dm->tblBFordNap, dm->tblBTipus, dm->tblJ_Kiadas, dm->tblJ_KiIdo,
                        dm->tblTevTipus, dm->tblUgyErtek, dm->tblUgyKozer, dm->tblUgyMNB,
                        dm->tblUgyTipus, dm->tblV_Fajta, dm->tblXMLStat, dm->tblXMLStat15,
                        dm->tblXMLStat16})
        closeTable(t);
}

void TfrmXMLStat::done(int result)
{
    // The close button and close() arrive here through QDialog's reject, so the tables are closed
    // whichever way the window ends. The flag comes first, so that a tab signal during the closing
    // opens nothing.
    m_closing = true;
    m_activationPending = false;
    guarded([this] { FormClose(); });
    QDialog::done(result);
}

void TfrmXMLStat::btnKilepesClick()
{
    close();
}

// The chosen year's table is opened afresh, which drops an edit left unsaved in it. The table of
// the tab just left is not closed here; it stays open until FormClose or its next reopening.
void TfrmXMLStat::pgXMLStatChange()
{
    YearTab& tab = years[currentYear()];
    if (!tab.table)
        return;
    reopen(tab);
    importByEmptiness(tab);
    tab.grid->setFocus();
}

// ---------------------------------------------------------------- keys and events

bool TfrmXMLStat::grdxmlsTATKeyDown(int year, QKeyEvent* event)
{
    // The grid deletes no row by itself: the navigator's delete asks first.
    const bool swallowed =
        event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier);
    // The filter calls this before the grid handles the key, so the button is set by the rows as
    // they were before it. The result tells the filter whether to keep the key from the grid.
    importByEmptiness(years[year]);
    return swallowed;
}

void TfrmXMLStat::grdxmlsTATCellClick(int year)
{
    importByEmptiness(years[year]);
}

void TfrmXMLStat::keyPressEvent(QKeyEvent* event)
{
    if (DialogHelpKeys(event))
        return;
    // Esc belongs to the edits (it restores the tax number); it does not close the window.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

// Sees the events of the button strip, the grids and the tax edits before these widgets do.
// Returning true ends an event here; the focus events are only watched and must reach the widget,
// or its own focus handling would be lost.
bool TfrmXMLStat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buttonSlot && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                    event->type() == QEvent::Show))
        placeButtons();
    for (int y = 0; y < 3; ++y) {
        YearTab& tab = years[y];
        if (watched == tab.grid) {
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (DialogHelpKeys(key) || grdxmlsTATKeyDown(y, key))
                    return true;
            } else if (event->type() == QEvent::FocusOut && tab.table &&
                       tab.table->active() && tab.table->state() == Dataset::State::Insert &&
                       tab.insertUntouched) {
                // An inserted row nobody typed into is abandoned when the grid is left.
                guarded([&tab] { tab.table->cancel(); });
            }
        } else if (watched == tab.eAdoszam && tab.taxNumber) {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                // Esc is used up here: the stored number comes back, and neither the edit nor the
                // window sees the key.
                tab.taxNumber->restore();
                return true;
            }
            // text() leaves out the mask's blanks but keeps its hyphens, so an edit without digits
            // reads "--" and is not an empty string.
            if (event->type() == QEvent::FocusIn && tab.eAdoszam->text() == QLatin1String("--"))
                tab.eAdoszam->setCursorPosition(0);   // an empty number is typed from its start
            if (event->type() == QEvent::FocusOut) {
                if (tab.taxNumber->incomplete()) {
                    // Said after the focus has settled, and only when nothing else (a save
                    // refused for the same reason) has said it meanwhile.
                    const quint64 refusals = m_refusals;
                    // showIncompleteMask counts each message, so a count copied as 3 and found to
                    // be 4 means the user has been told already. The number is tested again as
                    // well, because it may have been restored between the loss of focus and this
                    // call.
                    QTimer::singleShot(0, this, [this, y, refusals] {
                        if (m_refusals == refusals && years[y].taxNumber->incomplete())
                            showIncompleteMask(years[y]);
                    });
                } else {
                    // A complete number goes into the field on leaving the edit; the guard is
                    // needed because the field may refuse it with an error.
                    guarded([&tab] { tab.taxNumber->leave(); });
                    if (y == Y2019)
                        eAdoszam_2016Exit();
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmXMLStat::eAdoszam_2016Exit()
{
    // Leaving the tax number changes nothing else: the program keeps its own error handling.
}

void TfrmXMLStat::showIncompleteMask(YearTab& tab)
{
    // Counted before the box opens: the box runs its own event loop, and the check queued by
    // eventFilter may run during it and must already find the higher count. The focus is set only
    // after the box has closed.
    ++m_refusals;
    Dialogs::message(QStringLiteral("Kestro 26"), kIncompleteMaskText, Dialogs::Icon::None,
                     QMessageBox::Ok, QMessageBox::Ok, this);
    tab.eAdoszam->setFocus();
}

// Brings the firm id in line with the issuer code of the row. The code is read from the field and
// not from the list, so the answer is also right after a choice that the row refused.
void TfrmXMLStat::IssuerListEvent(int year)
{
    YearTab& tab = years[year];
    if (!tab.table || !tab.table->active())
        return;
    // An empty table outside editing has no row to read, and the code counts as empty. During an
    // insert into an empty table the new row is read.
    const QString issuer =
        tab.table->isEmpty() && !editing(tab.table)
            ? QString()
            : tab.table->fieldByName(QStringLiteral("J_KIADAS")).asString();
    const bool firm = issuer == QLatin1String("2");
    tab.lblTarsasagAzon->setEnabled(firm);
    tab.eTarsAzon->setEnabled(firm);
    if (firm)
        return;
    // The edit is emptied on the screen in any case, the field only in a row already being edited.
    // Merely passing through the list therefore does not put a row into editing.
    tab.eTarsAzon->setText(QString());
    // The firm id only belongs to a report issued by the firm: a row being edited loses it.
    if (editing(tab.table))
        guarded([&tab] { tab.table->fieldByName(QStringLiteral("TARSAZON")).setAsString(QString()); });
}

// The window gets shorter or taller with the instructions. The status bar was placed by hand and
// must follow the new height, while the buttons can stay, as placeButtons keeps them within the
// shorter one.
void TfrmXMLStat::chkInfoXMLClick()
{
    const bool on = chkInfoXML->isChecked();
    pgInfoPage_K->setVisible(on);
    setFixedHeight(on ? kHeightWithInfo : kHeightWithoutInfo);
    stat1->move(0, height() - stat1->height());
}

// ---------------------------------------------------------------- XMLStatControls

void TfrmXMLStat::focusTaxNumber()
{
    eAdoszam_2016->setFocus();
}

void TfrmXMLStat::focusReportGrid()
{
    grdxmlsTAT16->setFocus();
}

bool TfrmXMLStat::dataEditFocused() const
{
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The property tells the report's edits from other line edits, and the ancestor test leaves
    // out edits of other windows that may have the focus.
    return edit && edit->property("dataField").isValid() && isAncestorOf(edit);
}

bool TfrmXMLStat::dataGridFocused() const
{
    QWidget* w = QApplication::focusWidget();
    return w && (w == grdxmlsTAT || w == grdxmlsTAT15 || w == grdxmlsTAT16);
}

void TfrmXMLStat::setImportEnabled(bool on)
{
    btnPartnerImport->setEnabled(on);
}

void TfrmXMLStat::setRevenueEnabled(bool on)
{
    Label38->setEnabled(on);
    eArbevetOsszeg_2016->setEnabled(on);
}

void TfrmXMLStat::setBalanceEnabled(bool on)
{
    Label37->setEnabled(on);
    eMerlegOsszeg_2016->setEnabled(on);
}

void TfrmXMLStat::setFirmIdEnabled(bool on)
{
    lblTarsasagAzon_2016->setEnabled(on);
    eTarsAzon_2016->setEnabled(on);
}

// Looks at the 2019 tab alone. When this gives the message, the count in showIncompleteMask keeps
// the check queued by the loss of focus from repeating it.
bool TfrmXMLStat::refuseIncompleteTaxNumber()
{
    YearTab& tab = years[Y2019];
    if (!tab.taxNumber || !tab.taxNumber->incomplete())
        return false;
    showIncompleteMask(tab);
    return true;
}

// ---------------------------------------------------------------- client import

void TfrmXMLStat::btnPartnerImportClick()
{
    const int year = currentYear();
    YearTab& tab = years[year];
    const ImportTerms& terms = kImportTerms[year];
    if (!dm || !tab.table)
        return;
    // The names are kept in a member and outlast the import, so they are emptied at the start;
    // afterwards they hold the repeats of the latest run only.
    SkippedRepeats.clear();
    StatImportRunning = true;
    btnPartnerImport->setEnabled(false);
    // The prompts stay silent only while the import runs, whichever way it ends.
    struct Running
    {
        ~Running() { StatImportRunning = false; }
    } running;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString dataFolder = EarlierEditionDataFolder(terms.edition);
    QApplication::restoreOverrideCursor();
    if (dataFolder == QLatin1String("-")) {
        Dialogs::message(QStringLiteral("Figyelem"), QString::fromUtf8(terms.notFound),
                         Dialogs::Icon::Warning,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                         QMessageBox::No, this);
        return;
    }
    // The report table is reopened only once the earlier edition has been found; until then a row
    // being edited is left as it was.
    reopen(tab);
    DbfTable* source = dm->tblPartnerImport;
    closeTable(source);
    const QString sourcePath = AppPaths::resolveCase(dataFolder + QStringLiteral("partner.dbf"));
    // A source that cannot be opened gets its own message with the path. No row has been added by
    // then, so the import button is simply set again by whether the table is empty.
    try {
        Tdm::OpenTable(source, sourcePath);
        source->first();
    } catch (const DbfError&) {
        closeTable(source);
        Dialogs::error(QStringLiteral("A(z) ") + QDir::toNativeSeparators(sourcePath) +
                           QStringLiteral(" állomány nem nyitható meg."),
                       this);
        importByEmptiness(tab);
        return;
    }

    DbfTable* rows = tab.table;
    // Holds the numbers of this run in their stored form, so "12345678142" and "12345678-1-42"
    // count as the same client. The first one is kept, and the names of later ones are listed in
    // the closing message.
    QSet<QString> taken;
    bool failed = false;
    try {
        while (!source->eof()) {
            const QString code = source->fieldByName(QStringLiteral("PA_AZON")).asString().trimmed();
            // Only codes of exactly two characters other than "00" are taken: "07" passes, while
            // "7", "007" and an empty code are left out without being mentioned.
            if (code != QLatin1String("00") && code.size() == 2) {
                const QString name = source->fieldByName(QStringLiteral("PA_HNEV1")).asString();
                const QString tax = importedTaxNumber(
                    source->fieldByName(QStringLiteral("PA_ADOSZAM")).asString());
                if (taken.contains(tax)) {
                    SkippedRepeats << name.trimmed();
                } else {
                    taken.insert(tax);
                    rows->append();
                    rows->fieldByName(QStringLiteral("MEGNEVEZ")).setAsString(name);
                    rows->fieldByName(QStringLiteral("ADOSZAM")).setAsString(tax);
                    // Starting values for codes that are not read from the source. The remaining
                    // fields, such as the engagement type and the amounts, are left for the user
                    // to fill in on the tab.
                    rows->fieldByName(QStringLiteral("UGYKOZER")).setAsInteger(0);
                    rows->fieldByName(QStringLiteral("UGYMNB")).setAsInteger(0);
                    rows->fieldByName(QStringLiteral("UGYERTEK")).setAsInteger(0);
                    rows->fieldByName(QStringLiteral("UGYTIPUS")).setAsInteger(12);
                    rows->fieldByName(QStringLiteral("BFORDNAP"))
                        .setAsString(QLatin1String(terms.year));
                    rows->post();
                }
            }
            // Stands outside the conditions: a skipped client has to move the source on too, or
            // the loop would not end.
            source->next();
        }
    } catch (const std::exception& e) {
        failed = true;
        // Closing cancels the row that was being filled. Rows posted before the failure are not
        // taken back.
        closeTable(rows);
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
    closeTable(source);
    // Done after success and failure alike: the table is open again on its first row, and the
    // button stays disabled as soon as the table holds a row.
    reopen(tab);
    importByEmptiness(tab);
    if (failed)
        return;
    QString text = kImportDoneText;
    if (!SkippedRepeats.isEmpty())
        text += kImportRepeatsText + SkippedRepeats.join(QStringLiteral(", "));
    Dialogs::message(QStringLiteral("Információ"), text, Dialogs::Icon::Information,
                     QMessageBox::Ok, QMessageBox::Ok, this);
}

// ---------------------------------------------------------------- report file

void TfrmXMLStat::BitBtn2Click()
{
    // For the older tabs the button does nothing, as the file is made from the 2019 rows alone.
    if (currentYear() != Y2019 || !dm)
        return;
    // Asked before anything is touched, so cancelling the choice leaves the table and a row being
    // edited as they are.
    const QString folder =
        Dialogs::folder(kExportFolderTitle,
                        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), this);
    if (folder.isEmpty())
        return;
    YearTab& tab = years[Y2019];
    DbfTable* t = tab.table;
    // An unsaved edit is dropped here; the check therefore judges the stored rows.
    reopen(tab);
    t->disableControls();
    // Runs at every exit from here on, an exception included: hides the panel and turns the
    // controls on if they are still off. The test is needed because several exits below have
    // already turned them on before their message.
    struct Resume
    {
        DbfTable* t;
        QFrame* panel;
        ~Resume()
        {
            panel->hide();
            if (t->controlsDisabled())
                t->enableControls();
        }
    } resume{t, gbDownload};
    if (t->isEmpty())
        return;

    const int count = t->recordCount();
    // The table is walked twice, once to check and once to collect, with one step for each row.
    // For 40 rows the range is 80, and the check ends at 40.
    gDownload->setRange(0, 2 * count);
    gDownload->setValue(0);
    gbDownload->raise();
    gbDownload->show();
    repaint();
    for (t->first(); !t->eof(); t->next()) {
        if (!ReportRowComplete(CurrentXmlStatRow(*t))) {
            gbDownload->hide();
            repaint();
            // The position is noted before the controls are turned on and set again afterwards, so
            // that the grid and the edits move to the failing row.
            const int at = t->recNo();
            t->enableControls();
            // Shown on the row that stopped the report.
            t->setRecNo(at);
            Dialogs::message(QStringLiteral("Hiba"), kIncompleteRowText, Dialogs::Icon::Error,
                             QMessageBox::Ok, QMessageBox::Ok, this);
            return;
        }
        gDownload->setValue(gDownload->value() + 1);
        // The pause lets the bar be painted and sets the pace of the check: 40 rows take about 10
        // seconds.
        Wait(250);
    }

    reopen(tab);
    // The rows are copied into plain records, so the XML no longer depends on the table or on
    // where it stands.
    QList<XmlStatRow> rows;
    for (t->first(); !t->eof(); t->next()) {
        rows << CurrentXmlStatRow(*t);
        gDownload->setValue(gDownload->value() + 1);
    }
    t->first();
    const QString path = ChamberReportFileName(folder, Formats::now());
    // Written beside its place and renamed over it: a failure leaves no half file.
    QSaveFile file(path);
    const QByteArray bytes = ChamberReportXml(rows);
    // The order matters: commit is reached only after all the bytes were written, and a short
    // write counts as a failure. Until commit succeeds, a file already at that path keeps its
    // content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        gbDownload->hide();
        t->enableControls();
        Dialogs::message(QStringLiteral("Hiba"),
                         QStringLiteral("A(z) ") + QDir::toNativeSeparators(path) +
                             QStringLiteral(" állomány nem írható."),
                         Dialogs::Icon::Error, QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    gDownload->setValue(gDownload->maximum());
    Wait(1000);
    // Done here and not left to Resume, because the message box below waits for the user; the
    // panel must be gone and the grid live again while it is open.
    gbDownload->hide();
    t->enableControls();
    repaint();
    Dialogs::message(QStringLiteral("Információ"),
                     kExportDoneText + QDir::toNativeSeparators(path).trimmed(),
                     Dialogs::Icon::Information, QMessageBox::Ok, QMessageBox::Ok, this);
}
