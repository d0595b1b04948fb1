/*
 * Collects the client, period, balance-sheet date and method of a new dossier, then creates it on
 * disk, in the register and in the main window. Whenever the program shows the dialog, its lists
 * are filled from the client and method tables. A change of the first month refills the last
 * months, which in turn confine the balance-sheet date. List entries carry their code behind a
 * "~", and EntryCode gets it back when "Rendben" is pressed. The checks come before any writing,
 * and the loaded document is saved before the settings record and the dossier folder move to the
 * new dossier.
 */
#include "uNew.h"


#include "AppPaths.h"
#include "DialogKeys.h"
#include "DossierRegister.h"
#include "Formats.h"
#include "uDM.h"
#include "uOpen.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMain.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

TfrmNew* frmNew = nullptr;

using namespace DossierRegister;

namespace {
// The blanks push the "~" and the code out of sight in the list.
const QString kHiddenGap = QString(200, QChar(' '));

// Gives the month list already in memory, or builds one while that is empty. FormShow and
// cbTolChange call it separately and match entries by text, so both calls must yield the same
// strings.
QStringList Months()
{
    return PeriodMonths.isEmpty() ? BuildPeriodMonths() : PeriodMonths;
}

// The lists show the names alone: the blanks and the code after them are for the program,
// and drawn they made the list as wide as the screen with the codes out of line.
class NameOnlyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Cuts at the first "~", the same mark EntryCode starts from, and shows a text without one
    // whole. "12. Minta", the blanks and "~12" come out as "12. Minta".
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        const QString text = value.toString();
        const int tilde = text.indexOf(QLatin1Char('~'));
        return (tilde < 0 ? text : text.left(tilde)).trimmed();
    }
};

// The popup is sized by the entries' full texts, blanks included: it is made as wide as
// the names shown, and no narrower than the box.
class NameListCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // The base call comes first because the popup's place, height and frame are read from the
        // popup it has laid out.
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        // A view without a popup window of its own is left alone; resizing would otherwise hit the
        // dialog that holds the box.
        if (!popup || popup == window())
            return;
        // The frame is whatever the popup has beyond its viewport. The column hint is measured
        // through the delegate, so it covers the names only: names 380 wide and a frame of 10 give
        // 390, and a box 420 wide still makes the popup 420.
        const int frame = popup->width() - view()->viewport()->width();
        const int width = std::max(this->width(), view()->sizeHintForColumn(0) + frame);
        // The left edge goes back to that of the box, since Qt may have shifted the wider popup to
        // fit the screen; top and height stay as Qt chose them.
        popup->setGeometry(mapToGlobal(QPoint(0, 0)).x(), popup->y(), width, popup->height());
    }
};

// "2024.02" and "29" are joined to "2024.02.29" and parsed. Text that does not fit the pattern
// gives an invalid date.
QDate MonthDay(const QString& month, const QString& day)
{
    return QDate::fromString(month + '.' + day, QStringLiteral("yyyy.MM.dd"));
}
} // namespace

// "12. Minta", the blanks and "~12" give "12". Without a "~" the result is empty, which also
// covers the empty text of a list with nothing selected.
QString EntryCode(const QString& entry)
{
    const int tilde = entry.indexOf('~');
    return tilde < 0 ? QString() : entry.mid(tilde + 1).trimmed();
}

// Only builds and connects the controls. The lists stay empty until FormShow fills them, so
// SelectClient and SelectMethod find nothing before the first show.
TfrmNew::TfrmNew(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNew"));
    setWindowTitle(QStringLiteral("Új könyvvizsgálati dokumentáció dosszié létrehozzása"));
    // CustomizeWindowHint drops the default title bar buttons, and no close button is asked for
    // again; the dialog is left by its own buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbUgyfel = new NameListCombo(this);
    cbUgyfel->setObjectName(QStringLiteral("cbUgyfel"));
    cbUgyfel->setMinimumWidth(420);
    // Without this policy the box would ask for the width of its full entries, 200 blanks
    // included.
    cbUgyfel->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The delegate draws the popup list only; in the closed box the blanks alone keep the code out
    // of view.
    cbUgyfel->setItemDelegate(new NameOnlyDelegate(cbUgyfel));
    form->addRow(QStringLiteral("Ügyfél:"), cbUgyfel);

    auto* period = new QHBoxLayout;
    cbTol = new QComboBox(this);
    cbTol->setObjectName(QStringLiteral("cbTol"));
    cbIg = new QComboBox(this);
    cbIg->setObjectName(QStringLiteral("cbIg"));
    period->addWidget(cbTol);
    period->addWidget(new QLabel(QStringLiteral("-"), this));
    period->addWidget(cbIg);
    period->addStretch(1);
    form->addRow(QStringLiteral("Időszak:"), period);

    dtFordulonap = new QDateEdit(this);
    dtFordulonap->setObjectName(QStringLiteral("dtFordulonap"));
    dtFordulonap->setCalendarPopup(true);
    form->addRow(QStringLiteral("Fordulónap:"), dtFordulonap);
    dtpAktualisDatum = new QDateTimeEdit(this);
    dtpAktualisDatum->setObjectName(QStringLiteral("dtpAktualisDatum"));
    dtpAktualisDatum->setCalendarPopup(true);
    form->addRow(QStringLiteral("Az aktuális dátum:"), dtpAktualisDatum);

    cbModszer = new NameListCombo(this);
    cbModszer->setObjectName(QStringLiteral("cbModszer"));
    cbModszer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbModszer->setItemDelegate(new NameOnlyDelegate(cbModszer));
    form->addRow(QStringLiteral("Módszer:"), cbModszer);
    layout->addLayout(form);

    chkMappa = new QCheckBox(QStringLiteral("Tároló mappa létrehozása, dokumentumok tárolásához."), this);
    chkMappa->setObjectName(QStringLiteral("chkMappa"));
    chkMappa->setChecked(true);
    layout->addWidget(chkMappa);
    chkInfoBand = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), this);
    chkInfoBand->setObjectName(QStringLiteral("chkInfoBand"));
    chkInfoBand->setChecked(true);
    layout->addWidget(chkInfoBand);

    pgCreateInfo = new QGroupBox(QStringLiteral("Fontos tudnivalók"), this);
    pgCreateInfo->setObjectName(QStringLiteral("pgCreateInfo"));
    auto* info = new QVBoxLayout(pgCreateInfo);
    // Each comma starts a new label, while neighbouring literals without one join into a single
    // line. The sentence about the storage folder therefore runs over two labels.
    for (const char* line :
         {"Új könyvvizsgálati dokumentáció dosszié létrehozása:",
          "A program által felajánlott dátumokat és a kisvállalkozási módszert, a RENDBEN "
          "gombbal elfogadni.",
          "xml vezérlés esetén, a kisvállalkozás összköltséges módszert kell választani!",
          "Tároló mappa: minden dossziéhoz tartozik egy program által létrehozott mappa, a "
          "dokumentum",
          "könyvtárban. Célszerű itt tárolni a kapott dokumentumokat!",
          "Részletesebben: F1 Felhasználói Útmutató III.1."})
        info->addWidget(new QLabel(QString::fromUtf8(line), pgCreateInfo));
    layout->addWidget(pgCreateInfo);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRendben = new QPushButton(QStringLiteral("Rendben"), this);
    btnRendben->setObjectName(QStringLiteral("btnRendben"));
    btnRendben->setDefault(true);
    btnMegsem = new QPushButton(QStringLiteral("Mégsem"), this);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    // Enter pressed while "Mégsem" has the focus goes to the default button, "Rendben".
    btnMegsem->setAutoDefault(false);
    buttons->addWidget(btnRendben);
    buttons->addWidget(btnMegsem);
    layout->addLayout(buttons);

    connect(cbTol, &QComboBox::currentIndexChanged, this, [this] { cbTolChange(); });
    connect(cbIg, &QComboBox::currentIndexChanged, this, [this] { cbIgChange(); });
    connect(dtFordulonap, &QDateEdit::dateChanged, this, [this] { dtFordulonapChange(); });
    // The activated signal comes from the user's choice only, so selections made by code do not
    // pass through cbModszerSelect.
    connect(cbModszer, &QComboBox::activated, this, [this] { cbModszerSelect(); });
    connect(dtpAktualisDatum, &QDateTimeEdit::dateTimeChanged, this,
            [this] { dtpAktualisDatumChange(); });
    // The clicked signal is not sent when code sets the box, which is why FormShow calls the
    // handler itself.
    connect(chkInfoBand, &QCheckBox::clicked, this, &TfrmNew::chkInfoBandClick);
    connect(btnRendben, &QPushButton::clicked, this, &TfrmNew::btnRendbenClick);
    connect(btnMegsem, &QPushButton::clicked, this, &TfrmNew::btnMegsemClick);
    resize(560, 395);
}

void TfrmNew::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window.
    // Refilling then would throw away what the user has already chosen. FormActivate must follow
    // FormShow because it counts the filled client list.
    if (!event->spontaneous()) {
        FormShow();
        FormActivate();
        // Filled, the lists and the information lines may need more than the size the
        // window had; a window manager that does not enforce the minimum would cut them.
        resize(size().expandedTo(minimumSizeHint()));
    }
}

void TfrmNew::FormShow()
{
    dtFordulonap->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    dtpAktualisDatum->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));

    cbUgyfel->clear();
    Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                   QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
    for (dm->tblPartner->first(); !dm->tblPartner->eof(); dm->tblPartner->next()) {
        const QString id = dm->tblPartner->fieldByName(QStringLiteral("PA_AZON")).asString().trimmed();
        // The client with the code "00" is not offered, so no dossier can be created for it here
        // and SelectClient returns false for it.
        if (id == QLatin1String("00"))
            continue;
        const QString name = dm->tblPartner->fieldByName(QStringLiteral("PA_HNEV1")).asString();
        cbUgyfel->addItem(id + QStringLiteral(". ") + name + kHiddenGap + '~' + id);
    }
    cbUgyfel->setCurrentIndex(cbUgyfel->count() > 0 ? 0 : -1);

    cbModszer->clear();
    Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
    for (dm->tblModszer->first(); !dm->tblModszer->eof(); dm->tblModszer->next())
        cbModszer->addItem(dm->tblModszer->fieldByName(QStringLiteral("MODSZNEV")).asString() +
                           kHiddenGap + '~' +
                           dm->tblModszer->fieldByName(QStringLiteral("ID")).asString().trimmed());
    dm->tblModszer->close();
    cbModszer->setCurrentIndex(cbModszer->count() == 1 ? 0 : 1);

    const QStringList months = Months();
    // With the signals blocked, filling the list does not run cbTolChange at each step. The call
    // below then runs it once, even where the index did not change.
    cbTol->blockSignals(true);
    cbTol->clear();
    cbTol->addItems(months.mid(0, 24));
    cbTol->setCurrentIndex(0);
    cbTol->blockSignals(false);
    cbTolChange();

    cbModszer->setCurrentIndex(cbModszer->count() == 1 ? 0 : 1);
    if (frmMain && frmMain->dtpAktualisDatum)
        dtpAktualisDatum->setDateTime(frmMain->dtpAktualisDatum->dateTime());

    // An entry containing "02" is preferred, then one with "01", then the first entry; an empty
    // list gets -1. This is the selection that stands when the dialog appears.
    int preselect = -1;
    for (const char* code : {"02", "01"}) {
        for (int i = 0; i < cbModszer->count() && preselect < 0; ++i)
            if (cbModszer->itemText(i).contains(QLatin1String(code)))
                preselect = i;
        if (preselect >= 0)
            break;
    }
    cbModszer->setCurrentIndex(preselect >= 0 ? preselect : (cbModszer->count() > 0 ? 0 : -1));

    ApplyRoleToTreeButtons();
    chkInfoBandClick();
}

// A dossier needs a client, so an empty client list disables "Rendben". The other branch enables
// it again when a later show finds clients.
void TfrmNew::FormActivate()
{
    if (cbUgyfel->count() == 0) {
        Dialogs::warning(QStringLiteral("A partnertörzs még nincs feltöltve..."), this);
        btnRendben->setEnabled(false);
    } else {
        btnRendben->setEnabled(true);
    }
}

// Offers up to twelve last months, beginning with the chosen first month, and selects the last of
// them. With the first month at position 3, entries 3 to 14 are listed and entry 14 is selected;
// near the end of the list fewer remain and the final one is taken.
void TfrmNew::cbTolChange()
{
    const QStringList months = Months();
    const int start = months.indexOf(cbTol->currentText());
    cbIg->blockSignals(true);
    cbIg->clear();
    if (start >= 0)
        cbIg->addItems(months.mid(start, 12));
    cbIg->setCurrentIndex(std::min(11, cbIg->count() - 1));
    cbIg->blockSignals(false);
    cbIgChange();
}

// Sets the balance-sheet date to the last day of the closing month and confines it to that month.
// "2024.02" gives 2024.02.29, with a range from 2024.02.01. An empty closing month leaves the date
// as it was.
void TfrmNew::cbIgChange()
{
    const QString end = cbIg->currentText();
    if (end.size() < 7)
        return;
    const QString last = LastDayOfMonthText(end.left(4), end.mid(5, 2));
    const QDate first = MonthDay(end, QStringLiteral("01"));
    const QDate lastDay = MonthDay(end, last);
    dtFordulonap->blockSignals(true);
    // The wide range comes first because a date edit keeps its value within its range: with
    // December's limits still in force, a day in the following January could not be set.
    dtFordulonap->setDateRange(QDate(1899, 1, 1), QDate(2899, 1, 1));
    dtFordulonap->setDate(lastDay);
    dtFordulonap->setDateRange(first, lastDay);
    dtFordulonap->blockSignals(false);
}

// Puts the limits of the closing month back after a change by the user, without moving a day
// inside them. Signals are blocked so that a value corrected by the range does not call this
// handler again.
void TfrmNew::dtFordulonapChange()
{
    const QString end = cbIg->currentText();
    if (end.size() < 7)
        return;
    const QString last = LastDayOfMonthText(end.left(4), end.mid(5, 2));
    dtFordulonap->blockSignals(true);
    dtFordulonap->setDateRange(MonthDay(end, QStringLiteral("01")), MonthDay(end, last));
    dtFordulonap->blockSignals(false);
}

// When there are several methods, the user's choice of the first entry moves on to the second. A
// single method stays selected.
void TfrmNew::cbModszerSelect()
{
    if (cbModszer->currentIndex() == 0 && cbModszer->count() > 1)
        cbModszer->setCurrentIndex(1);
}

// The global date follows the field at once, so a date changed here stays in force after "Mégsem"
// too.
void TfrmNew::dtpAktualisDatumChange()
{
    CurrentDate = dtpAktualisDatum->dateTime();
}

// Selects by exact code, not by name, and leaves the selection alone when the code is not listed.
// Call it after the dialog is shown: each new show refills the list and selects its first entry.
bool TfrmNew::SelectClient(const QString& clientId)
{
    for (int i = 0; i < cbUgyfel->count(); ++i)
        if (EntryCode(cbUgyfel->itemText(i)) == clientId) {
            cbUgyfel->setCurrentIndex(i);
            return true;
        }
    return false;
}

// Works like SelectClient, on the method codes. It can select the first entry, because
// setCurrentIndex does not send the signal that leads to cbModszerSelect.
bool TfrmNew::SelectMethod(const QString& methodCode)
{
    for (int i = 0; i < cbModszer->count(); ++i)
        if (EntryCode(cbModszer->itemText(i)) == methodCode) {
            cbModszer->setCurrentIndex(i);
            return true;
        }
    return false;
}

void TfrmNew::btnRendbenClick()
{
    const QString methodCode = EntryCode(cbModszer->currentText());
    // These two methods need the user's consent first. Any answer but OK returns to the dialog
    // with nothing written.
    if (methodCode == QLatin1String("05") || methodCode == QLatin1String("06")) {
        if (Dialogs::message(
                QStringLiteral("Figyelem"),
                QStringLiteral(
                    "Figyelem! Ezzel a módszerrel létrehozott könyvvizsgálati dokumentáció "
                    "dosszié kizárólag, az xml főkönyvi forgalomból képzett Excel adatok "
                    "feldolgozására alkalmas! Ha, a részletező táblákban, adatbevitellel "
                    "szeretne dolgozni: a 00-ás Halvorn Demo könyvvizsgálati dokumentáció "
                    "dosszié megnyitása után, visszalép a téves összköltséges/forgalmi "
                    "költséges könyvvizsgálati dokumentáció dossziéra és Lomtárba helyezés, "
                    "törlés után, Új könyvvizsgálati dokumentáció dosszié létrehozása "
                    "következhet, a program által felajánlott kisvállalkozási módszerrel."),
                Dialogs::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::NoButton, this) != QMessageBox::Ok)
            return;
    }
    // FormShow closed this table after filling the list, so it is opened again here.
    Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));

    const QString clientEntry = cbUgyfel->currentText();
    const QString clientId = EntryCode(clientEntry);
    const QString from = cbTol->currentText();
    const QString to = cbIg->currentText();
    // An overlap with part of an existing dossier's period is refused as well. The dialog stays
    // open for other values.
    if (PeriodTaken(clientId, from, to)) {
        Dialogs::message(QStringLiteral(" Hiba"),
                         QStringLiteral("A megadott időszakra (vagy az időszak egy részére) már "
                                        "létezik könyvvizsgálati dokumentáció dosszié, kérem "
                                        "állítson be más paramétereket..."),
                         Dialogs::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    // The template is checked before anything is written: a dossier without its table of
    // contents could be neither loaded nor opened later.
    const QString templateFolder = MethodTemplateFolder(methodCode);
    const QString templateProblem = TemplateFolderProblem(templateFolder);
    if (!templateProblem.isEmpty()) {
        Dialogs::error(templateProblem, this);
        return;
    }

    // The settings record still holds the previous dossier's key, as WriteSettingsKey runs only
    // further down. The globals take that key and CurrentDossierFolder is still unchanged, so the
    // loaded document is saved before anything points to the new dossier.
    const SettingsKey previous = ReadSettingsKey();
    CurrentClientId = previous.id;
    CurrentPeriodFrom = previous.from;
    CurrentPeriodTo = previous.to;
    CurrentMethod = previous.methodCode;
    if (frmMain)
        frmMain->HideWorkArea();
    SaveLoadedDocumentBeforeSwitch();

    QString balanceText = dtFordulonap->date().toString(QStringLiteral("yyyy.MM.dd"));
    OpenedClientId = clientId;
    OpenedPeriodFrom = from;
    OpenedPeriodTo = to;
    // The first 100 characters cannot reach the "~", which has 200 blanks before it; trimming then
    // leaves the number and the name.
    OpenedClientText = clientEntry.left(100).trimmed();
    OpenedMethodCode = methodCode;

    // Named as every later opening finds it, whatever the length of the client's code.
    const QString documentsFolder = OpenedDocumentsFolder();
    // Unticked, neither the disk nor CurrentDocumentsFolder is touched here. The closing message
    // tests the same box before it names that folder.
    if (chkMappa->isChecked()) {
        CurrentDocumentsFolder = documentsFolder;
        if (!QFileInfo(CurrentDocumentsFolder).isDir())
            QDir().mkpath(CurrentDocumentsFolder);
    }
    // The attachment chooser belongs to the new dossier even when its folder was not made:
    // the folder of the dossier open before is no place to look for this client's files.
    if (frmMain)
        frmMain->dlgCsatolasok = ChooserStartFolder(documentsFolder);

    WriteSettingsKey(clientId, from, to, balanceText, methodCode);

    CurrentDossierFolder = DossierFolder(clientId, from, to, methodCode);
    MiscFolder = AppPaths::path(QStringLiteral("Data\\Misc"));
    if (!MiscFolder.endsWith('/'))
        MiscFolder += '/';

    // A folder of this name that the register does not know (a dossier whose row was
    // lost, or the remains of a delete) is taken into the register as it is: its files
    // are kept, and only what the template has and it lacks is copied in.
    const bool folderExisted = QFileInfo(CurrentDossierFolder).isDir();
    // The existence test has to precede this call, since afterwards a new dossier's folder would
    // look like one that was already there. Missing parent folders are made too.
    if (!folderExisted)
        QDir().mkpath(CurrentDossierFolder);
    AppendNewDossierRow(clientId, from, to, balanceText, methodCode, Formats::now());
    if (folderExisted)
        Dialogs::warning(QStringLiteral("A dosszié mappája már létezett, de a dossziék "
                                        "nyilvántartásában nem szerepelt:\r\n\r\n") +
                             QDir::toNativeSeparators(CurrentDossierFolder) +
                             QStringLiteral("\r\n\r\nA mappában lévő adatok megmaradtak, a "
                                            "dosszié bekerült a nyilvántartásba."),
                         this);

    // The copying must be done before LoadDossierTree, because a new folder gets its table of
    // contents from the template. The last argument protects the files of a folder that was
    // already there.
    for (const char* mask : {"*.dbf", "*.dbt", "*.vts"})
        CopyFilesByMask(templateFolder, CurrentDossierFolder, QString::fromLatin1(mask),
                        folderExisted);

    // Set before the tree opens its first document, whose placeholders are filled from them.
    CurrentBalanceDate = balanceText.left(10);
    CurrentClientName = OpenedClientText.mid(4);
    // The work area was hidden before the switch and is shown again only once the tree is loaded
    // and its first document is open.
    if (frmMain) {
        frmMain->LoadDossierTree();
        FocusFirstNodeAndOpen();
        frmMain->ShowWorkArea();
        frmMain->setWindowTitle(MainCaptionOpen(OpenedClientText, from, to, methodCode));
    }
    // Closes the dialog, but the method runs on to its end. The closing messages therefore get no
    // parent, and a caller waiting in exec() continues only after they are dismissed.
    accept();

    // Read back from the settings record, the key is now the new dossier's; this method had set
    // these globals to the previous one.
    const SettingsKey now = ReadSettingsKey();
    CurrentClientId = now.id;
    CurrentPeriodFrom = now.from;
    CurrentPeriodTo = now.to;
    CurrentMethod = now.methodCode;
    // The first node's document stays the loaded one: the user may type into it at once,
    // and leaving it must write it into the new dossier.

    Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
    dm->tblCeg->first();
    AuditorTaxId = dm->tblCeg->fieldByName(QStringLiteral("ADOSZAM")).asString().trimmed();
    Tdm::OpenTable(dm->tblStatus, QStringLiteral("Data\\status.dbf"));

    if (chkMappa->isChecked()) {
        Dialogs::message(
            QStringLiteral("Információ"),
            QStringLiteral("A megadott könyvvizsgálati dokumentáció dosszié létrehozása "
                           "sikeresen befejezödött...\r\n\r\nAz új könyvvizsgálati "
                           "dokumentáció dosszié létrehozásával együtt, ennek az Ügyfélnek "
                           "keletkezik egy új mappa, amelyben célszerű tárolni az Ügyféltől "
                           "kapott és az Ügyféllel kapcsolatos minden dokumentumot!\r\n\r\nA "
                           "mappa helye(útvonala):\r\n\r\n") +
                QDir::toNativeSeparators(CurrentDocumentsFolder) + QDir::separator(),
            Dialogs::Icon::Information, QMessageBox::Ok);
    } else {
        if (frmMain)
            frmMain->ShowWorkArea();
        Dialogs::message(QStringLiteral("Információ"),
                         QStringLiteral("A megadott könyvvizsgálati dokumentáció dosszié "
                                        "létrehozása sikeresen befejezödött..."),
                         Dialogs::Icon::Information, QMessageBox::Ok);
    }
}

void TfrmNew::btnMegsemClick()
{
    reject();
}

// The group is shown or hidden first, because the minimum size depends on it. The height becomes
// 395 with the notes and 225 without, or more where the contents need it; the width never shrinks.
void TfrmNew::chkInfoBandClick()
{
    pgCreateInfo->setVisible(chkInfoBand->isChecked());
    resize(std::max(width(), minimumSizeHint().width()),
           std::max(chkInfoBand->isChecked() ? 395 : 225, minimumSizeHint().height()));
}

void TfrmNew::FormKeyDown(QKeyEvent* event)
{
    if (DialogHelpKeys(event)) {
        event->accept();
        return;
    }
    // Key events arrive accepted, so an unused key has to be ignored explicitly; keyPressEvent
    // would otherwise treat it as handled.
    event->ignore();
}

// The accepted flag carries FormKeyDown's answer. Keys it leaves go to QDialog, which handles
// Enter and Escape.
void TfrmNew::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
    if (!event->isAccepted())
        QDialog::keyPressEvent(event);
}
