/*
 * Builds a test dialog that shows the tables of a reading in one grid per tab, and can replace
 * those tables with empty ones. The constructor creates the widgets, binds the grids to the data
 * sources of the global dm, connects the signals and ends with FormCreate, which leaves the tabs
 * disabled. Button1Click wraps the static CreateEmptyTables: that one does the file work and
 * throws, the wrapper turns the exceptions into message boxes. The new files are made in a staging
 * folder and swapped in through one FileSet, so the present tables stay until the commit.
 */
#include "uMainXML.h"

#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/files/NoFollow.h"
#include "platform/shell/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMainXML* frmMainXML = nullptr;

namespace {
// Number of entries CreateEmptyTables takes from the front of LedgerTables::catalogue(). The
// selection is by position, so the tables of a reading have to stay the first thirteen there; one
// inserted earlier would push the last of them out of the set.
constexpr int kReadingTables = 13;
}

TfrmMainXML::TfrmMainXML(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMainXML"));
    setWindowTitle(QStringLiteral("Könyvvizsgálói program számára átadott adatok  (.xml) tesztelése"));
    resize(900, 600);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("az átadott adatok (.xml) elérési útvonala:"), this), 0, 0, 1, 2);
    xmlFileOpen = new QLineEdit(this);
    xmlFileOpen->setObjectName(QStringLiteral("xmlFileOpen"));
    top->addWidget(xmlFileOpen, 1, 0);
    xmlFileOpenButton = new QToolButton(this);
    xmlFileOpenButton->setObjectName(QStringLiteral("xmlFileOpenButton"));
    xmlFileOpenButton->setText(QStringLiteral("…"));
    top->addWidget(xmlFileOpenButton, 1, 1);
    auto* buttons = new QHBoxLayout;
    btnXMLReading = new QPushButton(QStringLiteral("Beolvasás"), this);
    btnXMLReading->setObjectName(QStringLiteral("btnXMLReading"));
    btnExit = new QPushButton(QStringLiteral("Kilépés"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setVisible(false);
    Button2 = new QPushButton(QStringLiteral("Button2"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setVisible(false);
    buttons->addWidget(btnXMLReading);
    buttons->addWidget(btnExit);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons, 1, 2);
    top->setColumnStretch(0, 1);
    layout->addLayout(top);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setVisible(false);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);

    pgTablazatok = new QTabWidget(this);
    pgTablazatok->setObjectName(QStringLiteral("pgTablazatok"));
    // A tab title with a pointer to the Tdm member holding its data source. A pointer-to-member
    // names the field without needing a store, so the list can be built while dm is null.
    struct Page
    {
        const char* title;
        DbfDataSource* Tdm::*source;
    };
    const Page pages[] = {{"XMLAdatok", &Tdm::dsrXMLAdatok},       {"Cégadatok", &Tdm::dsrCegadatok},
                          {"Ellenőrzés", &Tdm::dsrEllenorzes},     {"SzSzamCsop", &Tdm::dsrSzSzamCsop},
                          {"Naplók", &Tdm::dsrNaplok},             {"Időszakok", &Tdm::dsrIdoszakok},
                          {"Számlaszámok", &Tdm::dsrSzamlaszamok}, {"Partnerek", &Tdm::dsrPartnerek},
                          {"Rögzitők", &Tdm::dsrRogzitok},         {"Bizonylatok", &Tdm::dsrBizonylatok},
                          {"Tételek", &Tdm::dsrTetelek},           {"Hibák", &Tdm::dsrHiba},
                          {"Főkarton", &Tdm::dsrFokarton}};
    // The title serves twice, as the tab caption and, after "dbg", as the object name: "Naplók"
    // gives "dbgNaplók". Renaming a tab therefore also changes the name a lookup by object name
    // needs.
    for (const Page& p : pages) {
        auto* grid = new QTableView;
        grid->setObjectName(QStringLiteral("dbg") + QString::fromUtf8(p.title));
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
        if (dm)
            grid->setModel(dm->*p.source);
        // The grid is made without a parent; addTab hands it to the tab widget, which deletes it
        // with the window.
        pgTablazatok->addTab(grid, QString::fromUtf8(p.title));
        grids << grid;
    }
    layout->addWidget(pgTablazatok, 1);

    connect(xmlFileOpen, &QLineEdit::textChanged, this, [this] { xmlFileOpenChange(); });
    connect(xmlFileOpenButton, &QToolButton::clicked, this, [this] { xmlFileOpenButtonClick(); });
    connect(btnXMLReading, &QPushButton::clicked, this, [this] { btnXMLReadingClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(pgTablazatok, &QTabWidget::currentChanged, this, [this] { pgTablazatokChange(); });
    FormCreate();
}

void TfrmMainXML::FormCreate()
{
    pgTablazatok->setEnabled(false);
}

void TfrmMainXML::xmlFileOpenChange()
{
    pgTablazatok->setEnabled(false);
}

void TfrmMainXML::xmlFileOpenButtonClick()
{
    const QString file = Dialogs::openFile(QString(), AppPaths::path(QStringLiteral("Data\\")),
                                           QStringLiteral("xml adatok (*.xml);;minden fájl (*.*)"), this);
    // setText fires textChanged, so a chosen file also runs xmlFileOpenChange, just as typing
    // does. A cancelled dialog gives an empty name and leaves the field alone.
    if (!file.isEmpty())
        xmlFileOpen->setText(QDir::toNativeSeparators(file));
}

void TfrmMainXML::btnExitClick()
{
    // a test window: leaving it never ends the program
    reject();
}

void TfrmMainXML::Button1Click()
{
    try {
        CreateEmptyTables(dm);
    } catch (const FileSetError& e) {
        Dialogs::error(e.message(), this);
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

void TfrmMainXML::CreateEmptyTables(Tdm* store)
{
    const QString staging = AppPaths::path(QStringLiteral("Data\\XML_tesztablak.tmp"));
    // a link under the name goes as a link: what it leads to is never emptied
    if (!RemoveEntryNoFollow(staging) || !QDir().mkpath(staging) || !LedgerTables::ensureXmlFolder())
        throw FileSetError(staging + QStringLiteral(": a mappa nem hozható létre"));
    // Declared before the FileSet, so it is destroyed after it: the set is finished with the
    // staged files by the time the folder goes. It runs on a throw as well, which keeps a
    // half-made staging folder from lingering.
    struct Cleanup
    {
        QString folder;
        ~Cleanup() { RemoveEntryNoFollow(folder); }
    } cleanup{staging};

    // The same set and lock as the ledger import's, so the two never replace these tables at once.
    FileSet set(AppPaths::path(QStringLiteral("Data")), QStringLiteral("ledger"));
    set.lock();
    const QList<LedgerTables::Table> tables = LedgerTables::catalogue().mid(0, kReadingTables);
    for (LedgerTables::Table t : tables) {
        // t is a copy of the catalogue entry, so dropping the two fields leaves the catalogue's
        // own description of tblFokarton whole.
        if (t.component == QStringLiteral("tblFokarton"))
            t.fields.erase(std::remove_if(t.fields.begin(), t.fields.end(),
                                          [](const FieldDef& f) {
                                              return f.name.compare(QStringLiteral("TSZAMLA"), Qt::CaseInsensitive) == 0
                                                     || f.name.compare(QStringLiteral("KSZAMLA"), Qt::CaseInsensitive) == 0;
                                          }),
                           t.fields.end());
        // A component that has the table open is closed before its file is replaced. Nothing here
        // opens it again.
        if (store)
            if (DbfTable* c = LedgerTables::component(*store, t); c && c->active())
                c->close();
        const QString target = AppPaths::path(t.path);
        const QString made = staging + QLatin1Char('/') + QFileInfo(target).fileName();
        LedgerTables::create(t, made);
        set.replace(made, target);
        // A table with tags has an index file of the same base name, "x.mdx" for "x.dbf", and both
        // go into the one set. Replacing the table alone would leave it beside an index of the old
        // records.
        if (!t.tags.isEmpty()) {
            const QString index = QFileInfo(target).path() + QLatin1Char('/') + QFileInfo(target).completeBaseName()
                                  + QStringLiteral(".mdx");
            set.replace(staging + QLatin1Char('/') + QFileInfo(index).fileName(), index);
        }
    }
    set.commit();
}
