#pragma once
// The file and table work behind the dossier dialogs: the register ("Data\save.dbf"), the
// settings record's dossier key, the dossier folders and the client's documents folder.
// No widgets: the open and new dialogs call these and turn the results into messages.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace DossierRegister {

// ---- periods
// Whether two periods of "yyyy.mm" months share at least one month. The texts compare in
// calendar order as they are.
bool PeriodsOverlap(const QString& fromA, const QString& toA, const QString& fromB,
                    const QString& toB);
// Whether the register holds a dossier of the client whose period shares a month with the
// given one. Every row counts, listed or in the recycle bin, whatever filter the data
// store's register component carries; the method is not compared.
bool PeriodTaken(const QString& clientId, const QString& from, const QString& to);

// "28", "29", "30" or "31" for a year and a month given as texts; `previous` for a month
// outside 1 to 12.
QString LastDayOfMonthText(const QString& year, const QString& month,
                           const QString& previous = QString());

// ---- folders
// Copies every plain file of `source` matching the mask ("*.dbf") to the same name in
// `target`, block by block; hidden files, folders and names beginning with "~" are left
// out. A file that fails shows the copy warning and the rest goes on. True when any file
// matched. With `keepExisting` a file already in the target is left as it is.
bool CopyFilesByMask(const QString& source, const QString& target, const QString& mask,
                     bool keepExisting = false);

// The dossier's table of contents inside a folder (found whatever its case); empty when
// the folder holds none.
QString TreeTableOf(const QString& folder);
// What keeps a dossier from being opened: a missing folder or a missing "tree.dbf".
// Empty when it can be opened, otherwise the message to show.
QString DossierFolderProblem(const QString& folder);
// What keeps a method's template folder from being used for a new dossier. Empty when
// it is usable, otherwise the message to show.
QString TemplateFolderProblem(const QString& templateFolder);

// Leaves a time-stamped copy of the dossier's summary workbook ("Osszes_" + FileStamp +
// ".vts", "_2" … before ".vts" when a copy of that second is there) beside it; the copy
// warning when it cannot. Returns the copy's path, empty when nothing was copied.
QString KeepSummaryCopy(const QString& dossierFolder, const QDateTime& when);

// ---- the client's documents folder
// A text usable as one folder name: the characters that file systems refuse ("/", "\",
// ":", "*", "?", '"', "<", ">", "|" and control characters) become "_", and trailing
// blanks and points are dropped.
QString SafeFolderName(const QString& name);
// The documents folder of a dossier: documents folder + "Kestro26 dokumentumok" +
// "<ID>. <client name> - (<TOL>-<IG>)". The name is the client's full name cut to the 50
// characters the register shows, so the folder made when the dossier is created is the
// one found at every later opening.
QString DocumentsFolderFor(const QString& clientId, const QString& clientName,
                           const QString& from, const QString& to);
// Where a file or folder chooser for a dossier starts: its documents folder, or, when the
// user did not have it made, the nearest folder above it that exists.
QString ChooserStartFolder(const QString& documentsFolder);
// The client's full name from the clients table (the table is opened and closed).
QString ClientName(const QString& clientId);

// ---- the settings record ("Data\work.dbf")
struct SettingsKey
{
    QString id, from, to, balanceDate, methodCode;
    QString clientName;   // lookup MEGNEVEZES (needs the clients table)
    QString methodName;   // lookup MODSZERNEV (needs the methods table)
};
// Reads the key; the lookups are filled when `withLookups` (the clients and the methods
// are opened for it and left open, as the dialogs leave them).
SettingsKey ReadSettingsKey(bool withLookups = false);
void WriteSettingsKey(const QString& id, const QString& from, const QString& to,
                      const QString& balanceDate, const QString& methodCode);

// ---- the register
struct RegisterRow
{
    QString id, from, to, balanceDate, methodCode;
    QString location;     // HOL_VAN: "N" listed, "L" in the recycle bin
    QString savePath;     // UTVONAL
    QString created, last;
    QString user, status;
};
// Every row of the register, listed or in the recycle bin, in file order.
QList<RegisterRow> AllRows();
// Whether the register has a row with this key.
bool HasRow(const QString& id, const QString& from, const QString& to,
            const QString& methodCode);
// Appends the row of a new dossier: HOL_VAN "N", created and last = `when`, USER and
// STATUS "1". Uses the data store's register component and closes it.
void AppendNewDossierRow(const QString& id, const QString& from, const QString& to,
                         const QString& balanceDate, const QString& methodCode,
                         const QDateTime& when);

inline const QString kFilterListed = QStringLiteral("HOL_VAN = 'N'");
inline const QString kFilterListedAndBin = QStringLiteral("HOL_VAN = 'N' or HOL_VAN = 'L'");

} // namespace DossierRegister
