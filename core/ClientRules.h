#pragma once
// The rules that guard the client table (`tblPartner`), whoever changes it: the master
// data window through its grid, edits and navigator, and the client import. Besides
// refusing bad data they set the client controls of the master data window, which
// attaches itself to the data store as ClientControls while it exists.
#include <QString>

// The client navigator's button sets (bits over first, prior, next, last, insert,
// delete, edit, post, cancel, refresh).
constexpr int kNavigatorFullSet = 1023;
// The sample client can be browsed past and a client inserted from it, nothing else.
constexpr int kNavigatorSampleSet = 543;

// The built-in sample client: installed data, read-only.
inline const QString kSampleClientCode = QStringLiteral("00");

// Texts of the rules.
inline const QString kClientCodeLengthText = QStringLiteral(
    "Az ügyfél azonosítónak két karakter hosszúnak kell lennie (ez lehet betű, vagy szám is, "
    "pl.: 01, A1, AA, stb...) ");
inline const QString kClientCodeExistsText =
    QStringLiteral("Már létezik ilyen ügyfél azonositó...");
inline const QString kClientHasDossiersText = QStringLiteral(
    "Az ügyfélnek már vannak mentett adatai vagy adatai az elöző évből importáltak, ezért "
    "nem törölhető...");
inline const QString kClientDeleteQuestion =
    QStringLiteral("Biztosan törölni akarja az ügyfelet ?");
inline const QString kSampleClientReadOnlyText = QStringLiteral(
    "A minta ügyfél (00) adatai nem módosíthatók és nem törölhetők...");

// What the rules set on the master data window.
class ClientControls
{
public:
    virtual ~ClientControls() = default;
    // Enables `DBNavigator1` and gives it the button set.
    virtual void setClientNavigatorButtons(int buttons) = 0;
    // The fifteen client field edits, always switched together.
    virtual void setClientFieldEditsEnabled(bool on) = 0;
    virtual void setClientIdEnabled(bool on) = 0;   // `eID`
    virtual void setClientImportEnabled(bool on) = 0;   // `btnPartnerImport`
    virtual void focusClientId() = 0;
    virtual void focusClientShortName() = 0;   // `eR_NEV`
    virtual void focusClientGrid() = 0;   // `grdUgyfel`
    // The focused control of the application is a data edit / the data grid.
    virtual bool dataEditFocused() const = 0;
    virtual bool dataGridFocused() const = 0;
    virtual bool clientsPageShown() const = 0;   // page "Ügyfelek" in front
    // One Tab key press, handled after the current event by the focused control.
    virtual void pressTab() = 0;
};

// SQL of the uniqueness check and the delete guard: the file by its full path in double
// quotes, the code in single quotes with inner quotes doubled.
QString ClientCodeQuery(const QString& code);
QString ClientDossiersQuery(const QString& code);
