// Stamps: ready-made pieces of text dropped into a working paper from a popup menu (a
// tick, a status word, the dates, the names, the client's and the firm's data and the
// indicators of the summary workbook), and the worksheet's own popup.
#include "uMain.h"

#include "core/uDM.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTextEdit>
#include <QTreeWidget>

// Holds the stamp caption, not the bare name: StampBuilder::names sets it to the auditor's name
// plus the bracketed label each time a menu is built. It is empty until then.
QString StampAuditorName;
QString StampCoworkerName;

namespace {

// The client's values stay from the last client found, for the whole run.
struct ClientValues
{
    QString name, shortName, taxNumber, registration, statistical;
    QString postcode, town, street, house;
    QString other[6];
};
// Replaced as a whole by ReadClient and read by StampBuilder::client, so ReadClient has to run
// before that submenu is filled.
ClientValues g_client;
bool g_clientFound = false;

// Unlike the client's values, these are read afresh at each opening and handed to the builder by
// reference, so nothing of the firm lasts from one menu to the next.
struct FirmValues
{
    QString kvNev, koNev, kvKamara, kvIrszam, kvTelep, kvUtca, kvHazszam;
    QString nevR, nevH, irszam, telepules, utca, hazszam, adoszam, telefon, fax, mobil;
    QString vIgSzam, onkorm, cegbiro, ksh, kamara, bankszam, web, email;
};

// Cuts blanks from both ends, so that field padding gets neither into the captions nor into the
// inserted text.
QString Trimmed(DbfTable* t, const char* field)
{
    return t->fieldByName(QString::fromLatin1(field)).asString().trimmed();
}

// For the catch blocks of the two readers. A second failure while closing is swallowed here, so
// the handler still reaches the dialog that shows the first one.
void CloseQuietly(DbfTable* t)
{
    try {
        if (t->active())
            t->close();
    } catch (...) {
    }
}

// Reads the current client's row; the values stay as they were when it is missing.
void ReadClient()
{
    DbfTable* t = dm->tblPartner;
    try {
        Tdm::OpenTable(t, QStringLiteral("Data\\partner.dbf"), QStringLiteral("Data\\partner.mdx"),
                       QStringLiteral("partner"));
        // The search relies on the index file and the "partner" order named in the OpenTable call
        // just above.
        if (t->findKey({CurrentClientId})) {
            // The row is collected in a local copy first. If a field read throws halfway, g_client
            // still holds one complete earlier client and not a mixture of two.
            ClientValues c;
            c.name = Trimmed(t, "PA_HNEV1");
            c.shortName = Trimmed(t, "PA_RNEV");
            c.taxNumber = Trimmed(t, "PA_ADOSZAM");
            c.registration = Trimmed(t, "CEGBEJSZAM");
            c.statistical = Trimmed(t, "STATJELZSZ");
            c.postcode = Trimmed(t, "PA_IRSZAM");
            c.town = Trimmed(t, "PA_HELYSEG");
            c.street = Trimmed(t, "PA_UTCA");
            c.house = Trimmed(t, "PA_HAZSZAM");
            // The fields count from 1 and the array from 0: i = 0 reads PA_E1 into other[0], i = 5
            // reads PA_E6 into other[5].
            for (int i = 0; i < 6; ++i)
                c.other[i] = t->fieldByName(QStringLiteral("PA_E%1").arg(i + 1)).asString().trimmed();
            g_client = c;
            g_clientFound = true;
        }
        t->close();
    } catch (const std::exception& e) {
        CloseQuietly(t);
        Dialogs::error(QStringLiteral("Az ügyfél adatai nem olvashatók:\r\n\r\n") +
                       QString::fromUtf8(e.what()));
    }
}

// Takes the firm from the first record of the table. After an error the fields read so far are
// returned and the rest stay empty, so the caller can build its menu either way.
FirmValues ReadFirm()
{
    FirmValues f;
    DbfTable* t = dm->tblCeg;
    try {
        Tdm::OpenTable(t, QStringLiteral("Data\\ceg.dbf"));
        t->first();
        // An empty table is no error: every field stays an empty string, and the entries that show
        // a single field then carry just their label.
        if (!t->eof()) {
            f.kvNev = Trimmed(t, "KV_NEV");
            f.koNev = Trimmed(t, "KO_NEV");
            f.kvKamara = Trimmed(t, "KV_KAMARA");
            f.kvIrszam = Trimmed(t, "KV_IRSZAM");
            f.kvTelep = Trimmed(t, "KV_TELEP");
            f.kvUtca = Trimmed(t, "KV_UTCA");
            f.kvHazszam = Trimmed(t, "KV_HAZSZAM");
            f.nevR = Trimmed(t, "NEV_R");
            f.nevH = Trimmed(t, "NEV_H");
            f.irszam = Trimmed(t, "IRSZAM");
            f.telepules = Trimmed(t, "TELEPULES");
            f.utca = Trimmed(t, "UTCA");
            f.hazszam = Trimmed(t, "HAZSZAM");
            f.adoszam = Trimmed(t, "ADOSZAM");
            f.telefon = Trimmed(t, "TELEFON");
            f.fax = Trimmed(t, "FAX");
            f.mobil = Trimmed(t, "MOBIL");
            f.vIgSzam = Trimmed(t, "V_IG_SZAM");
            f.onkorm = Trimmed(t, "ONKORM");
            f.cegbiro = Trimmed(t, "CEGBIRO");
            f.ksh = Trimmed(t, "KSH");
            f.kamara = Trimmed(t, "KAMARA");
            f.bankszam = Trimmed(t, "BANKSZAM");
            f.web = Trimmed(t, "WEB");
            f.email = Trimmed(t, "EMAIL");
        }
        t->close();
    } catch (const std::exception& e) {
        CloseQuietly(t);
        Dialogs::error(QStringLiteral("A könyvvizsgáló adatai nem olvashatók:\r\n\r\n") +
                       QString::fromUtf8(e.what()));
    }
    return f;
}

// One row of the indicator sheet: the name comes from column 1 and ends up in the caption, the
// value from column 2 is what gets inserted.
struct Indicator
{
    QString value;   // as displayed
    QString name;
};

// The indicators of the summary workbook's sheet 55: the dossier's own copy, else the
// method template's. Read into a book of their own, so the panes keep what they hold.
// nullopt when neither copy can be read.
std::optional<QList<Indicator>> ReadIndicators()
{
    // The dossier folder has no trailing separator, so the slash is added here; the template
    // folder already ends with one.
    const QStringList candidates = {CurrentDossierFolder + QStringLiteral("/osszes.vts"),
                                    CurrentTemplateFolder + QStringLiteral("osszes.vts")};
    // A candidate that is missing, too short or fails to load passes the turn to the next. The
    // first one that can be read ends the search, even if its list is empty.
    for (const QString& file : candidates) {
        if (!QFileInfo(file).isFile())
            continue;
        try {
            SheetBook book;
            short type = short(CurrentWorkbookFileType);
            book.ReadWorkbook(file, type);
            // Sheets count from 1, so a book of 54 sheets has no sheet 55 to read.
            if (book.NumSheets() < 55)
                continue;
            QList<Indicator> out;
            // The list ends at the first row with an empty name, or after row 255. With names in
            // rows 1 to 3 and 5 and row 4 empty, three indicators are returned and row 5 is not
            // reached.
            for (int i = 1; i <= 255; ++i) {
                const QString name = book.PlainText(55, i, 1);
                if (name.isEmpty())
                    break;
                out << Indicator{book.FormattedText(55, i, 2), name.trimmed()};
            }
            // An empty list is still a result. The submenu then has no entries, whereas nullopt
            // makes StampBuilder::indicators show its notice.
            return out;
        } catch (const std::exception&) {
            continue;
        }
    }
    return std::nullopt;
}

// A caption shows "&" of the data as itself, not as a keyboard mark.
QString Shown(const QString& value)
{
    QString s = value;
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

namespace {

// Builds the stamp entries; each keeps the text it inserts in its data.
class StampBuilder
{
public:
    explicit StampBuilder(TfrmMain* main) : m_main(main) {}

    // The caption gets the escaped value, the data the raw one: "A & B" is shown through "A && B"
    // but inserted as "A & B". The label is used as it comes, so a label made from data has to go
    // through Shown first, as indicators() does.
    QAction* add(QMenu* menu, const QString& value, const QString& label)
    {
        QAction* a = menu->addAction(Shown(value) + label);
        a->setData(value);
        // The lambda copies the window and action pointers and not the builder, which is a local
        // of the popup method and is gone before the user clicks. The action belongs to the menu,
        // and its connection ends when clear() deletes it.
        QObject::connect(a, &QAction::triggered, m_main,
                         [main = m_main, a] { main->StampMenuItemClick(a); });
        return a;
    }

    void dates(QMenu* menu)
    {
        // The balance date is kept as "yyyy.mm.dd", so a full stop is added to match the working
        // date's format: "2026.12.31" is inserted as "2026.12.31.".
        add(menu, CurrentBalanceDate + QLatin1Char('.'), QStringLiteral(" (Fordulónap)"));
        add(menu, CurrentDate.toString(QStringLiteral("yyyy.MM.dd.")),
            QStringLiteral(" (Aktuális dátum)"));
    }

    // Besides adding the two entries, this refreshes the global caption strings, which therefore
    // change whenever either menu is built.
    void names(QMenu* menu, const FirmValues& f)
    {
        StampAuditorName = f.kvNev + QStringLiteral(" (könyvvizsgáló neve)");
        StampCoworkerName = f.koNev + QStringLiteral(" (közremüködő neve)");
        add(menu, f.kvNev, QStringLiteral(" (könyvvizsgáló neve)"));
        add(menu, f.koNev, QStringLiteral(" (közremüködő neve)"));
    }

    // Loads the workbook on the spot, so the submenu shows the file as last saved. When no copy
    // can be read, one disabled entry gives the reason in place of the list.
    void indicators(QMenu* menu)
    {
        menu->clear();
        const std::optional<QList<Indicator>> list = ReadIndicators();
        if (!list) {
            QAction* none = menu->addAction(QStringLiteral(
                "A mutatók nem olvashatók: az összesítő munkafüzet (osszes.vts) nem található."));
            none->setEnabled(false);
            return;
        }
        for (const Indicator& i : *list)
            add(menu, i.value, QStringLiteral(" (") + Shown(i.name) + QStringLiteral(")"));
    }

    // Works from g_client. The worksheet flag changes a single caption, that of the tax number;
    // the inserted values are the same for both panes.
    void client(QMenu* menu, bool worksheet)
    {
        const ClientValues& c = g_client;
        add(menu, c.name, QStringLiteral(" (ügyfél neve)"));
        add(menu, c.shortName, QStringLiteral(" (ügyfél rövidített neve)"));
        add(menu, c.taxNumber, worksheet ? QStringLiteral(" (az ügyfél adóadószáma)")
                                         : QStringLiteral(" (az ügyfél adószáma)"));
        add(menu, c.registration, QStringLiteral(" (a cégbejegyzés száma)"));
        add(menu, c.statistical, QStringLiteral(" (statisztikai jelzőszám)"));
        menu->addSeparator();
        add(menu, QStringLiteral("Magyarország"), QStringLiteral(" (ország)"));
        add(menu, c.postcode, QStringLiteral(" (irányítószám)"));
        add(menu, c.town, QStringLiteral(" (település)"));
        add(menu, c.street, QStringLiteral(" (utca)"));
        add(menu, c.house, QStringLiteral(" (házszám)"));
        // The separators are fixed: "1234", "Város", "Fő utca" and "5" give "1234. Város Fő utca
        // 5".
        add(menu, c.postcode + QStringLiteral(". ") + c.town + QLatin1Char(' ') + c.street +
                      QLatin1Char(' ') + c.house,
            QStringLiteral(" (a teljes cím)"));
        menu->addSeparator();
        for (int i = 0; i < 6; ++i)
            add(menu, c.other[i], QStringLiteral(" (egyéb %1.)").arg(i + 1));
    }

    void firm(QMenu* menu, const FirmValues& f)
    {
        const QString firm = QStringLiteral(" (a könyvvizsgáló cég / egyéni vállalkozó: ");
        // Closes the bracket that the shared prefix opens, so callers pass just the words between.
        // It captures by reference and must not outlive this call.
        auto firmAdd = [&](const QString& value, const QString& what) {
            add(menu, value, firm + what + QLatin1Char(')'));
        };
        add(menu, f.kvNev, QStringLiteral(" (könyvvizsgáló neve)"));
        menu->addSeparator();
        add(menu, f.kvKamara, QStringLiteral(" (kamarai azonosító)"));
        menu->addSeparator();
        add(menu, f.kvIrszam, QStringLiteral(" (irányítószám)"));
        add(menu, f.kvTelep, QStringLiteral(" (település)"));
        add(menu, f.kvUtca, QStringLiteral(" (utca)"));
        add(menu, f.kvHazszam, QStringLiteral(" (házszám)"));
        add(menu, f.kvIrszam + QStringLiteral(". ") + f.kvTelep + QLatin1Char(' ') + f.kvUtca +
                      QLatin1Char(' ') + f.kvHazszam,
            QStringLiteral(" (a teljes cím)"));
        menu->addSeparator();
        firmAdd(f.nevR, QStringLiteral("megnevezés /rövid/"));
        firmAdd(f.nevH, QStringLiteral("megnevezés /teljes/"));
        menu->addSeparator();
        firmAdd(f.irszam, QStringLiteral("irányítószám"));
        firmAdd(f.telepules, QStringLiteral("település"));
        firmAdd(f.utca, QStringLiteral("utca"));
        firmAdd(f.hazszam, QStringLiteral("házszám "));
        firmAdd(f.irszam + QStringLiteral(". ") + f.telepules + QLatin1Char(' ') + f.utca +
                    QLatin1Char(' ') + f.hazszam,
                QStringLiteral("a teljes cim"));
        menu->addSeparator();
        firmAdd(f.adoszam, QStringLiteral("adóazonosító"));
        menu->addSeparator();
        firmAdd(f.telefon, QStringLiteral("telefon"));
        firmAdd(f.fax, QStringLiteral("fax"));
        firmAdd(f.mobil, QStringLiteral("mobil telefon"));
        menu->addSeparator();
        firmAdd(f.vIgSzam, QStringLiteral("vállalkozói igazolvány száma"));
        menu->addSeparator();
        firmAdd(f.onkorm, QStringLiteral("önkormányzati engedély száma"));
        menu->addSeparator();
        firmAdd(f.cegbiro, QStringLiteral("cégbirósági bejegyzés száma"));
        menu->addSeparator();
        firmAdd(f.ksh, QStringLiteral("KSH azonosító"));
        menu->addSeparator();
        firmAdd(f.kamara, QStringLiteral("kamarai bejegyzés száma"));
        menu->addSeparator();
        firmAdd(f.bankszam, QStringLiteral("bankszámlaszám"));
        menu->addSeparator();
        firmAdd(f.web, QStringLiteral("internet cim"));
        firmAdd(f.email, QStringLiteral("email cim"));
    }

private:
    TfrmMain* m_main;
};

} // namespace

// ---------------------------------------------------------------- the text pane's menu

void TfrmMain::pmStampPopup()
{
    // The menu is created once as a child of the window; later openings empty and refill the same
    // object.
    if (!pmStamp) {
        pmStamp = new QMenu(this);
        pmStamp->setObjectName(QStringLiteral("pmStamp"));
    }
    // Both tables are read before the menu is touched, because the client submenu takes g_client
    // and the others take the returned record. A read error shows its dialog here and the menu is
    // still built.
    ReadClient();
    const FirmValues firm = ReadFirm();

    // The previous opening's entries go with their submenus.
    for (QAction* a : pmStamp->actions())
        if (QMenu* sub = a->menu())
            sub->deleteLater();
    // Has to follow the loop, which finds the submenus through the actions removed here. clear()
    // alone would leave the submenus alive as children of pmStamp, one more set at each opening.
    pmStamp->clear();
    StampBuilder b(this);
    // The state at opening decides which entries are enabled; Cut and Paste ask the pane again
    // when they are triggered.
    const bool readOnly = pnlWord->ReadOnly();
    QAction* cut = pmStamp->addAction(QStringLiteral("Kivágás"));
    cut->setObjectName(QStringLiteral("mnuStampCut"));
    cut->setEnabled(pnlWord->CanCopy() && !readOnly);
    connect(cut, &QAction::triggered, this, [this] {
        if (!pnlWord->ReadOnly())
            pnlWord->Clipboard(TextControl::Cut);
    });
    QAction* copy = pmStamp->addAction(QStringLiteral("Másolás"));
    copy->setObjectName(QStringLiteral("mnuStampCopy"));
    copy->setEnabled(pnlWord->CanCopy());
    connect(copy, &QAction::triggered, this, [this] { pnlWord->Clipboard(TextControl::Copy); });
    QAction* paste = pmStamp->addAction(QStringLiteral("Beillesztés"));
    paste->setObjectName(QStringLiteral("mnuStampPaste"));
    paste->setEnabled(pnlWord->CanPaste() && !readOnly);
    connect(paste, &QAction::triggered, this, [this] {
        if (!pnlWord->ReadOnly())
            pnlWord->Clipboard(TextControl::Paste);
    });
    pmStamp->addSeparator();
    // The tick does not go through add(), because it needs a change of font and not just a text to
    // insert.
    QAction* tick = pmStamp->addAction(QStringLiteral(" (Pipa)"));
    tick->setObjectName(QStringLiteral("mnuStampTick"));
    tick->setEnabled(!readOnly);
    connect(tick, &QAction::triggered, this, &TfrmMain::InsertTickMark);
    b.add(pmStamp, QStringLiteral("Kész"), QStringLiteral(" (A dokumentum elkészült)"));
    b.add(pmStamp, QStringLiteral("Függő"), QStringLiteral(" (A dokumentum függőben van)"));
    b.add(pmStamp, QStringLiteral("NÉ"), QStringLiteral(" (Nem értelmehető)"));
    pmStamp->addSeparator();
    b.dates(pmStamp);
    pmStamp->addSeparator();
    b.names(pmStamp, firm);
    pmStamp->addSeparator();
    // Added here to keep its place in the menu, but filled at the very end, when everything else
    // is ready.
    QMenu* indicators = pmStamp->addMenu(QStringLiteral("&Mutatók és makrók..."));
    indicators->setObjectName(QStringLiteral("mnuStampIndicators"));
    pmStamp->addSeparator();
    QMenu* client = pmStamp->addMenu(QStringLiteral("&Ügyfél..."));
    client->setObjectName(QStringLiteral("mnuStampClient"));
    b.client(client, false);
    pmStamp->addSeparator();
    QMenu* auditor = pmStamp->addMenu(QStringLiteral("&Könyvvizsgáló..."));
    auditor->setObjectName(QStringLiteral("mnuStampAuditor"));
    b.firm(auditor, firm);
    pmStamp->addSeparator();
    QAction* find = pmStamp->addAction(QStringLiteral("Keresés"));
    connect(find, &QAction::triggered, this,
            [this] { pnlWord->SearchDialog(TextControl::FindDialog); });
    pmStamp->addSeparator();
    QAction* replace = pmStamp->addAction(QStringLiteral("Keresés és csere"));
    connect(replace, &QAction::triggered, this,
            [this] { pnlWord->SearchDialog(TextControl::FindReplaceDialog); });
    b.indicators(indicators);
}

// Inserts the action's data, not its caption. The focused tree node decides the target at the
// moment of the click: type "1" goes to the text pane, "5", "6" and "9" to the worksheet, and
// other types or a node without a record do nothing.
void TfrmMain::StampMenuItemClick(QAction* sender)
{
    if (!sender)
        return;
    const QString text = sender->data().toString();
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec)
        return;
    const QString type = rec->TYPE.trimmed();
    if (type == QLatin1String("1")) {
        if (!pnlWord->ReadOnly())
            pnlWord->InsertText(text);
    } else if (type == QLatin1String("5") || type == QLatin1String("6") ||
               type == QLatin1String("9")) {
        // No cell is named here; pnlExcelRClick makes the clicked cell active before it opens the
        // popup.
        pnlExcel->SetText(text);
    }
}

void TfrmMain::InsertTickMark()
{
    // A read-only reference refuses the tick as it refuses typing.
    if (pnlWord->ReadOnly())
        return;
    // Kept so that the text typed after the tick goes on in the font used before it.
    const QString font = pnlWord->FontName();
    const QString symbol = QStringLiteral("Symbol");
    pnlWord->setFontName(symbol);
    pnlWord->InsertText(QStringLiteral(" "));
    pnlWord->setFontName(symbol);
    // In an ordinary font character 214 is the letter "Ö", so the mark depends on Symbol being set
    // right before it is inserted.
    pnlWord->InsertText(QString(QChar(214)));
    pnlWord->setFontName(symbol);
    pnlWord->InsertText(QStringLiteral(" "));
    pnlWord->setFontName(font);
}

// ---------------------------------------------------------------- the worksheet's menu

void TfrmMain::pnlExcelRClick(int row, int col)
{
    // The active cell moves first, so that the click handler called next and any stamp chosen
    // later work on the cell under the mouse.
    pnlExcel->SetActiveCell(row, col);
    pnlExcelClick();
    pnlExcel->setFocus();
    const QRect cell = pnlExcel->cellRect(row, col);
    // When the cell has no valid rectangle, the menu opens at the last known mouse position.
    const QPoint at = cell.isValid() ? cell.bottomLeft() : QPoint(LastMouseX, LastMouseY);
    pmExcelTable->popup(pnlExcel->mapToGlobal(at));
}

void TfrmMain::pmExcelTablePopup()
{
    // Sheet 55 is the one the indicators are taken from. On it the method stops before any table
    // is read, and mnuMenu keeps its former entries.
    if (pnlExcel->Sheet() == 55)
        return;
    ReadClient();
    const FirmValues firm = ReadFirm();
    // Same cleanup as in pmStampPopup: submenus first, then clear().
    for (QAction* a : mnuMenu->actions())
        if (QMenu* sub = a->menu())
            sub->deleteLater();
    mnuMenu->clear();
    StampBuilder b(this);
    b.dates(mnuMenu);
    mnuMenu->addSeparator();
    b.names(mnuMenu, firm);
    mnuMenu->addSeparator();
    QMenu* indicators = mnuMenu->addMenu(QStringLiteral("&Mutatók és makrók..."));
    b.indicators(indicators);
    mnuMenu->addSeparator();
    // True selects the worksheet's caption for the tax number.
    b.client(mnuMenu->addMenu(QStringLiteral("&Ügyfél...")), true);
    mnuMenu->addSeparator();
    b.firm(mnuMenu->addMenu(QStringLiteral("&Könyvvizsgáló...")), firm);
}

// Rebuilds the entries on each click, so they follow the current client and dates.
void TfrmMain::mnuMenuClick()
{
    pmExcelTablePopup();
}
