/*
 * Holds the values of the open dossier and of the run as plain globals, and turns dossier keys
 * into method names, folder paths and captions. The method lookups share one table, so a code
 * leads to a matching letter, name and template folder. Program paths are built through AppPaths,
 * while the client's documents folder is named by DossierRegister. The globals start out usable,
 * and ResetDossierState brings the dossier's part back to an empty state.
 */
#include "uMainState.h"

#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"

QString CurrentDossierFolder;
QString CurrentClientId;
QString CurrentPeriodFrom;
QString CurrentPeriodTo;
QString CurrentBalanceDate;
QString CurrentClientName;
QString CurrentMethod;
QString OpenedClientId;
QString OpenedPeriodFrom;
QString OpenedPeriodTo;
QString OpenedMethodCode;
QString OpenedClientText;
QString OpenedSavePath;
QString CurrentTemplateFolder;
QString MiscFolder;
QString CurrentDocumentsFolder;
QString AuditorTaxId;
QString LoadedNodeType = QStringLiteral("0");
QString LoadedNodeId;
QString CurrentUserKind = QStringLiteral("0");
QDateTime CurrentDate;
QString InstallationRole = kRoleMain;
QString MainTitle = QStringLiteral("Kestro26 v1.01");
int CurrentWorkbookFileType = 12;
QStringList PeriodMonths;
QString TransferKind = QStringLiteral("0");
QString AuditorChamberId;

namespace {
struct Method
{
    const char* code;
    const char* letter;
    const char* name;
};
// Codes and letters are plain ASCII and read as Latin-1; the names hold accented letters and must
// be decoded as UTF-8.
const Method kMethods[] = {
    {"01", "M", "Mikrovállalkozás"},
    {"02", "K", "Kisvállalkozás"},
    {"03", "P", "Pénzügyi vállalkozás"},
    {"04", "T", "Takarékszövetkezet"},
    {"05", "O", "Vezérelt összköltséges"},
    {"06", "F", "Vezérelt forgalmi költséges"},
};

// Blanks around the code are ignored, but the match is exact: " 03 " finds "03", "3" finds
// nothing. The pointer leads into the static table and is not to be freed.
const Method* findMethod(const QString& code)
{
    for (const Method& m : kMethods)
        if (code.trimmed() == QLatin1String(m.code))
            return &m;
    return nullptr;
}
} // namespace

// Leaves the user kind, role, title, period months, transfer kind and chamber number alone, as
// they belong to the run and not to a dossier.
void ResetDossierState()
{
    for (QString* s : {&CurrentDossierFolder, &CurrentClientId, &CurrentPeriodFrom,
                       &CurrentPeriodTo, &CurrentBalanceDate, &CurrentClientName,
                       &CurrentMethod, &OpenedClientId, &OpenedPeriodFrom, &OpenedPeriodTo,
                       &OpenedMethodCode, &OpenedClientText, &OpenedSavePath,
                       &CurrentTemplateFolder, &MiscFolder, &CurrentDocumentsFolder,
                       &AuditorTaxId, &LoadedNodeId})
        s->clear();
    LoadedNodeType = QStringLiteral("0");
    CurrentWorkbookFileType = 12;
    CurrentDate = Formats::now();
}

QString MethodLetter(const QString& methodCode)
{
    const Method* m = findMethod(methodCode);
    return m ? QString::fromLatin1(m->letter) : QString();
}

QString MethodName(const QString& methodCode)
{
    const Method* m = findMethod(methodCode);
    return m ? QString::fromUtf8(m->name) : QString();
}

// The table is tried before the aliases, and case and accents count: "Mikróvállalkozás" with "ó"
// is found only as an alias and gives "01".
QString MethodCodeOf(const QString& codeOrName)
{
    // Other names the method tables and windows give the same methods.
    static const struct
    {
        const char* name;
        const char* code;
    } aliases[] = {
        {"Mikróvállalkozás", "01"},
        {"Kisvállalkozás összköltséges", "05"},
        {"Kisvállalkozás forgalmi költséges", "06"},
    };
    const QString t = codeOrName.trimmed();
    for (const Method& m : kMethods)
        if (t == QLatin1String(m.code) || t == QString::fromUtf8(m.name))
            return QString::fromLatin1(m.code);
    for (const auto& a : aliases)
        if (t == QString::fromUtf8(a.name))
            return QString::fromLatin1(a.code);
    return {};
}

QString DossierFolder(const QString& id, const QString& tol, const QString& ig,
                      const QString& methodCode)
{
    return AppPaths::path(QStringLiteral("Data\\Save\\") + id + '_' + tol + '_' + ig + '_' +
                          methodCode);
}

QString MethodTemplateFolder(const QString& methodCode)
{
    const QString letter = MethodLetter(methodCode);
    // Without this check an unknown code would give the parent folder Data\Orig itself.
    if (letter.isEmpty())
        return {};
    QString p = AppPaths::path(QStringLiteral("Data\\Orig\\") + letter);
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

QString DocumentsFolder(const QString& clientId, const QString& clientName,
                        const QString& tol, const QString& ig)
{
    // One rule for every place that makes or finds the folder.
    return DossierRegister::DocumentsFolderFor(clientId, clientName, tol, ig);
}

QString ClientNameWithoutCode(const QString& clientId, const QString& clientText)
{
    const QString text = clientText.trimmed();
    const QString id = clientId.trimmed();
    const QString prefix = id + QStringLiteral(". ");
    // An empty id would make the prefix a bare ". ", so it is ruled out first.
    if (!id.isEmpty() && text.startsWith(prefix))
        return text.mid(prefix.size()).trimmed();
    return text;
}

// The code is taken off the client text because DocumentsFolder gets the id separately.
QString OpenedDocumentsFolder()
{
    return DocumentsFolder(OpenedClientId, ClientNameWithoutCode(OpenedClientId, OpenedClientText),
                           OpenedPeriodFrom, OpenedPeriodTo);
}

QString MainCaptionClosed()
{
    return MainTitle;
}

// An unknown method code leaves its place in the caption empty.
QString MainCaptionOpen(const QString& clientText, const QString& tol, const QString& ig,
                        const QString& methodCode)
{
    return MainTitle + QStringLiteral(" - [ ") + clientText + QStringLiteral(" ( ") + tol +
           QStringLiteral(" - ") + ig + QStringLiteral(" ) - ") + MethodName(methodCode) +
           QStringLiteral(" ]");
}

// Gives 36 entries. Months are padded to two digits, so March 2026 is "2026.03" and text order
// equals time order.
QStringList BuildPeriodMonths()
{
    QStringList months;
    for (int y = 2026; y <= 2028; ++y)
        for (int m = 1; m <= 12; ++m)
            months << QStringLiteral("%1.%2").arg(y).arg(m, 2, 10, QChar('0'));
    return months;
}
