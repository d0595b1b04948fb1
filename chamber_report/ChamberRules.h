#pragma once
// The rows of the chamber's yearly uniform data report: their completeness, the engagement
// types that carry no revenue or no balance-sheet total, and the row rules of the current
// report table (`Tdm::tblXMLStat16…`, defined in ChamberRules.cpp). The rules set the
// report window's controls through XMLStatControls while the window exists.
#include <QString>
#include <QStringList>
#include <optional>

class Dataset;

// True while the client import appends rows: the save prompts stay silent meanwhile.
extern bool StatImportRunning;

// Texts of the row rules.
inline const QString kTaxLengthQuestion = QStringLiteral(
    "Rossz az adószám hossza (csak 11 /elválasztás nélkül/ vagy 13 /elválasztással/ karakter "
    "lehet)...\r\n\r\nFolytatja az adatszerkesztést ?");
inline const QString kTaxDigitQuestion = QStringLiteral(
    "Az adószámban számjegy helyén más karakter áll...\r\n\r\nFolytatja az adatszerkesztést ?");
inline const QString kTaxVatQuestion = QStringLiteral(
    "Az adószám 9. poziciójában nem 1, 2, 3, 4 vagy 5 szerepel (adómentes, adóköteles, EVA, ÁFA "
    "körbe tartozó csoportos)...\r\n\r\nFolytatja az adatszerkesztést ?");
inline const QString kTaxCountyQuestion = QStringLiteral(
    "Az adószám utolsó két számjegye nem a következők egyike: 02-20, 22-44, 51...\r\n\r\n"
    "Folytatja az adatszerkesztést ?");
inline const QString kTaxCheckDigitQuestion =
    QStringLiteral("Az adószám CDV hibás...\r\n\r\nFolytatja az adatszerkesztést ?");
inline const QString kTaxRepeatedText =
    QStringLiteral("Ez az adószám már szerepel egy másik ügyfélnél!");
inline const QString kReportRowDeleteQuestion =
    QStringLiteral("Biztosan törölni akarja az ügyfelet ?");

// The question asked before saving a row whose tax number gives `checkResult`; empty for a
// valid number.
QString TaxNumberQuestion(int checkResult);

// Engagement types (BTIPUS, trimmed) that report no revenue / no balance-sheet total.
bool RevenueFreeType(const QString& engagementType);
bool BalanceFreeType(const QString& engagementType);

// One report row as the table stores it: text fields without their trailing blanks, the
// amounts as their stored decimal text; an empty text is an empty (null) field.
struct XmlStatRow
{
    QString J_KIADAS, TARSAZON, MEGNEVEZ, ADOSZAM, TEVTIPUS, UGYTIPUS, UGYKOZER, UGYMNB,
        UGYERTEK, J_KIIDO, BFORDNAP, BTIPUS, MERLEG_O, ARBEV_O, MEGBDIJA, RAFORA, V_FAJTA;
};

// The current row of a report table, or the row at a 0-based position of its visible rows
// (for painting a grid).
XmlStatRow CurrentXmlStatRow(const Dataset& table);
XmlStatRow XmlStatRowAt(const Dataset& table, int position);

// A decimal text rounded to a whole number, a half going to the even neighbour
// ("0.5" → 0, "1.5" → 2, "2.5" → 2); nothing for an empty or unreadable text.
std::optional<qint64> RoundHalfEven(const QString& decimalText);

// Whether a row of the current report may enter the report file.
bool ReportRowComplete(const XmlStatRow& row);
// The same for the rows of the older report years.
bool ReportRowCompleteOlderYear(const XmlStatRow& row);

// What the row rules set on the report window.
class XMLStatControls
{
public:
    virtual ~XMLStatControls() = default;
    virtual void focusTaxNumber() = 0;   // `eAdoszam_2016`
    virtual void focusReportGrid() = 0;  // `grdxmlsTAT16`
    virtual bool dataEditFocused() const = 0;
    virtual bool dataGridFocused() const = 0;
    virtual void setImportEnabled(bool on) = 0;   // `btnPartnerImport`
    virtual void setRevenueEnabled(bool on) = 0;  // `Label38`, `eArbevetOsszeg_2016`
    virtual void setBalanceEnabled(bool on) = 0;  // `Label37`, `eMerlegOsszeg_2016`
    virtual void setFirmIdEnabled(bool on) = 0;   // `lblTarsasagAzon_2016`, `eTarsAzon_2016`
    // The tax-number edit holds typed input that does not fill its mask: says so and keeps
    // the focus there; true when it did.
    virtual bool refuseIncompleteTaxNumber() = 0;
};
