// The ledger window's trial balance page: the class and period lists, the header text, and
// the run that builds "lista.dbf" and shows the printed report.
#include "uFokarton.h"

#include "core/Formats.h"
#include "core/uDM.h"
#include "ledger/TrialBalance.h"
#include "ledger/TrialBalanceReport.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Position of this page in pgc1; the run uses it to bring the page to the front after the preview.
constexpr int kKivonatPage = 1;

QString runQuestion()
{
    return QStringLiteral("Figyelem! \r\n\r\nEz a művelet, a tételszámtól és a számítógép kapacitásától "
                          "függően, néhány perc is lehet!");
}

} // namespace

// Builds the page and connects its three buttons. The lists stay empty here. The two lists are
// read differently later: a class counts when its row is selected, a period when its box is
// ticked.
QWidget* TfrmXML::buildTrialBalancePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsKivonat"));
    page->setToolTip(QStringLiteral("Teljes főkönyvi kivonat készíthető, a piros pipákra kattintással és a "
                                    "Fejléc kitöltése után, a Válogatás gombra kattintással."));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(12);

    // The buttons made here do nothing until the connect calls at the end of the method.
    auto flatButton = [&](const QString& name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(page);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };

    // Classes: several may be selected; the import selects the first.
    grid->addWidget(new QLabel(QStringLiteral("Főkönyvi osztályok"), page), 0, 0);
    lbKivFokonyviszamok = new QListWidget(page);
    lbKivFokonyviszamok->setObjectName(QStringLiteral("lbKivFokonyviszamok"));
    // In this mode a click toggles one row and leaves the others alone, so classes can be gathered
    // without a modifier key, and selectAll in SpeedButton1Click can mark all of them.
    lbKivFokonyviszamok->setSelectionMode(QAbstractItemView::MultiSelection);
    lbKivFokonyviszamok->setMinimumWidth(430);
    grid->addWidget(lbKivFokonyviszamok, 1, 0);
    SpeedButton1 = flatButton(QStringLiteral("SpeedButton1"), QStringLiteral("✔ mind"),
                              QStringLiteral("Az összes főkönyvi osztály kijelölése..."));
    grid->addWidget(SpeedButton1, 2, 0, Qt::AlignLeft);

    // Periods: one tick box per entry, none ticked by the import.
    grid->addWidget(new QLabel(QStringLiteral("Időszak"), page), 0, 1);
    lbKivIdoszakok = new QListWidget(page);
    lbKivIdoszakok->setObjectName(QStringLiteral("lbKivIdoszakok"));
    lbKivIdoszakok->setMinimumWidth(200);
    grid->addWidget(lbKivIdoszakok, 1, 1);
    SpeedButton2 = flatButton(QStringLiteral("SpeedButton2"), QStringLiteral("✔ teljes év"),
                              QStringLiteral("A teljes év kiválasztása (nyitó időszak nélkül)..."));
    grid->addWidget(SpeedButton2, 2, 1, Qt::AlignLeft);
    // Whatever fills the list, every entry arrives as an unticked box.
    connect(lbKivIdoszakok->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int r = first; r <= last; ++r)
                    if (QListWidgetItem* item = lbKivIdoszakok->item(r)) {
                        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                        // The role holds nothing until a state has been set, so an entry that
                        // already brings a tick with it keeps that tick.
                        if (item->data(Qt::CheckStateRole).isNull())
                            item->setCheckState(Qt::Unchecked);
                    }
            });

    // The journal list and its reset button are filled and switched by the import but
    // take no part in the trial balance.
    lbKivNaplo = new QListWidget(page);
    // The list and the button are children of the page but are placed in no layout; they stay
    // hidden and take up no room.
    lbKivNaplo->setObjectName(QStringLiteral("lbKivNaplo"));
    lbKivNaplo->setVisible(false);
    btnKivAlapallapot = new QPushButton(QStringLiteral("Alapállapot"), page);
    btnKivAlapallapot->setObjectName(QStringLiteral("btnKivAlapallapot"));
    btnKivAlapallapot->setVisible(false);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Fejléc"), page));
    eFejlec = new QLineEdit(page);
    eFejlec->setObjectName(QStringLiteral("eFejlec"));
    eFejlec->setMinimumWidth(300);
    right->addWidget(eFejlec);
    btnKivValogatas = new QPushButton(QStringLiteral("Válogatás"), page);
    btnKivValogatas->setObjectName(QStringLiteral("btnKivValogatas"));
    right->addWidget(btnKivValogatas);

    gbKivonat = new QGroupBox(QStringLiteral(" A főkönyvi kivonat elkészítése... "), page);
    gbKivonat->setObjectName(QStringLiteral("gbKivonat"));
    auto* g = new QVBoxLayout(gbKivonat);
    g->addWidget(new QLabel(QStringLiteral("Türelmet kérek..."), gbKivonat));
    g->addWidget(new QLabel(QStringLiteral("a főkönyvi kivonat elkészítése"), gbKivonat));
    gSzamlalo = new QProgressBar(gbKivonat);
    gSzamlalo->setObjectName(QStringLiteral("gSzamlalo"));
    // A starting range only; the progress callback replaces it with one that fits the number of
    // rows.
    gSzamlalo->setRange(0, 100);
    gSzamlalo->setValue(0);
    g->addWidget(gSzamlalo);
    gbKivonat->setVisible(false);
    right->addWidget(gbKivonat);
    right->addStretch(1);
    imgKiv = loupeLabel(QStringLiteral("imgKiv"), page);
    right->addWidget(imgKiv);
    Button1 = exitButton(page);
    Button1->setObjectName(QStringLiteral("Button1"));
    right->addWidget(Button1);
    // Spans the label, list and button rows, so the right-hand column runs the full height beside
    // both lists. Row 1 takes the spare height and the empty column 3 the spare width.
    grid->addLayout(right, 0, 2, 3, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Belongs to the window, not to the page. The run reads the finished lines through it and
    // closes it on failure.
    tbl1 = new DbfTable(this);
    tbl1->setObjectName(QStringLiteral("tbl1"));

    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmXML::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmXML::SpeedButton2Click);
    connect(btnKivValogatas, &QPushButton::clicked, this, &TfrmXML::btnKivValogatasClick);
    return page;
}

void TfrmXML::SpeedButton1Click()
{
    lbKivFokonyviszamok->selectAll();
}

void TfrmXML::SpeedButton2Click()
{
    // Ticks only: a tick the user set stays, the opening period is left as it is.
    for (int r = 0; r < lbKivIdoszakok->count(); ++r) {
        QListWidgetItem* item = lbKivIdoszakok->item(r);
        if (!TrialBalance::isOpeningPeriod(item->text()))
            item->setCheckState(Qt::Checked);
    }
}

// Asks first, then locks the page, turns the two lists into a request, builds the table, reads its
// lines back and shows the preview. The build runs inside this call, so the window reacts again
// only through the progress callback and the dialogs.
void TfrmXML::btnKivValogatasClick()
{
    // Cancel is the preset button, so a quick Enter does not start the long run. An answer other
    // than Ok leaves the page untouched.
    if (Dialogs::message(QStringLiteral("Figyelem"), runQuestion(), Dialogs::Icon::Warning,
                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
                         this) != QMessageBox::Ok)
        return;

    btnKivValogatas->setEnabled(false);
    Button1->setEnabled(false);
    gSzamlalo->setRange(0, 100);
    gSzamlalo->setValue(0);
    gbKivonat->setVisible(true);
    // Lets the progress box appear before the work begins. User input is held back, so a waiting
    // click cannot get in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Undoes the locking above. The exit without a class, the failure and the normal end all use
    // it, so a new early return has to call it too.
    auto pageUsable = [this] {
        gbKivonat->setVisible(false);
        btnKivValogatas->setEnabled(true);
        Button1->setEnabled(true);
    };

    TrialBalance::Request request;
    for (int r = 0; r < lbKivIdoszakok->count(); ++r)
        if (lbKivIdoszakok->item(r)->checkState() == Qt::Checked)
            request.periodEntries << lbKivIdoszakok->item(r)->text();
    // Periods go into the request as their whole text, classes only as what classDigit takes from
    // theirs.
    for (int r = 0; r < lbKivFokonyviszamok->count(); ++r)
        if (lbKivFokonyviszamok->item(r)->isSelected())
            request.classDigits << TrialBalance::classDigit(lbKivFokonyviszamok->item(r)->text());
    request.store = dm;
    // Each statement reported by the build replaces the one before, so the last one remains.
    request.queryRun = [](const QString& sql) { LastLocalSql = sql; };
    request.progress = [this](qint64 done, qint64 total) {
        // Counted in thousandths so that an int holds any number of rows.
        const int max = int(std::min<qint64>(std::max<qint64>(total, 1), 1000000));
        // The upper end is at least 1: a total of 0 gives the range 0 to 1, while 0 to 0 would
        // turn the bar into a busy indicator.
        gSzamlalo->setRange(0, max);
        // Scaled in 64 bits before the cast. With 5,000,000 rows the maximum is 1,000,000, so
        // 2,500,000 rows done give 500,000, half the bar. Up to a million rows the value is simply
        // the row count. A total of 0 skips the division.
        gSzamlalo->setValue(total > 0 ? int(done * max / total) : 0);
        gSzamlalo->setVisible(true);
        // Paints at once; an ordinary update would wait for the event loop, which does not run
        // during the build.
        gSzamlalo->repaint();
    };

    TrialBalanceReportData report;
    try {
        // Having no class is an outcome and not an exception, so the user is asked to complete the
        // choice instead of seeing an error.
        if (TrialBalance::build(request) == TrialBalance::Outcome::NoClass) {
            Dialogs::message(QStringLiteral("Figyelem"),
                             QStringLiteral("Kérem adja meg pontosabban, a válogatás paramétereit..."),
                             Dialogs::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
            pageUsable();
            return;
        }
        // Only the progress box goes away here; the two buttons stay disabled until the preview
        // has returned.
        gbKivonat->setVisible(false);
        Dialogs::message(QStringLiteral("Információ"), QStringLiteral("A főkönyvi kivonat elkészült..."),
                         Dialogs::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
        // Kept inside the try block so that a table that cannot be read back is reported like a
        // failed build.
        report.lines = TrialBalance::readLines(*tbl1);
    } catch (const std::exception& e) {
        // The run stops with the engine's reason; the page is usable again at once.
        tbl1->close();
        // Before the error dialog, so that the progress box does not stand behind the message.
        pageUsable();
        Dialogs::error(QStringLiteral("A főkönyvi kivonat nem készült el.\r\n\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
        return;
    }
    // The header plays no part in the build. It is read afterwards, and a field holding only
    // blanks gives an empty header.
    report.headerText = eFejlec->text().trimmed();
    report.companyName = ImportedCompanyName;
    report.printDate = Formats::now().date();
    TrialBalanceReport::preview(report, this);

    pgc1->setCurrentIndex(kKivonatPage);
    pageUsable();
}
