#pragma once
// The program-wide values that describe the open dossier and the run. The dossier dialogs
// set them at every switch; everything else only reads them.
#include <QDateTime>
#include <QString>
#include <QStringList>

// Dossier key and folders.
extern QString CurrentDossierFolder;     // native path, no trailing separator
extern QString CurrentClientId;
extern QString CurrentPeriodFrom;
extern QString CurrentPeriodTo;
extern QString CurrentBalanceDate;       // "yyyy.mm.dd"
extern QString CurrentClientName;
extern QString CurrentMethod;            // method name after an open, code after a new dossier
extern QString OpenedClientId;
extern QString OpenedPeriodFrom;
extern QString OpenedPeriodTo;
extern QString OpenedMethodCode;
extern QString OpenedClientText;
extern QString OpenedSavePath;
extern QString CurrentTemplateFolder;    // native path with a trailing separator
extern QString MiscFolder;               // native path with a trailing separator
extern QString CurrentDocumentsFolder;   // native path, no trailing separator
extern QString AuditorTaxId;
// The document in a pane.
extern QString LoadedNodeType;           // "0" when none
extern QString LoadedNodeId;             // empty when none
// The run.
extern QString CurrentUserKind;          // "0" auditor, "1" co-worker
extern QDateTime CurrentDate;            // the working date
extern QString InstallationRole;         // "főgép" or "munkahely"
extern QString MainTitle;                // "Kestro26 v1.01"
extern int CurrentWorkbookFileType;      // 12 own format, 11 Excel 97, 4 Excel 5/95
extern QStringList PeriodMonths;         // "2026.01" … "2028.12"
// The transfer of selected documents between the main machine and a workstation.
extern QString TransferKind;             // the choosers' choice: "0" none, "1" folder, "2" server
extern QString AuditorChamberId;         // KV_KAMARA of the firm record, as last read

inline const QString kRoleMain = QStringLiteral("főgép");
inline const QString kRoleWorkstation = QStringLiteral("munkahely");

// The state right after start-up: no dossier, nothing loaded, working date = now.
void ResetDossierState();

// "01" → "M" … "06" → "F"; empty for an unknown code.
QString MethodLetter(const QString& methodCode);
// "01" → "Mikrovállalkozás" …; empty for an unknown code.
QString MethodName(const QString& methodCode);
// Accepts a method code, a method name or another name of the method and gives the code;
// empty when none of them.
QString MethodCodeOf(const QString& codeOrName);

// Program folder + Data\Save\<ID>_<TOL>_<IG>_<MODSZER>, no trailing separator.
QString DossierFolder(const QString& id, const QString& tol, const QString& ig,
                      const QString& methodCode);
// Program folder + Data\Orig\<letter>\ with a trailing separator; empty for an unknown code.
QString MethodTemplateFolder(const QString& methodCode);
// The client's documents folder for a dossier: documents folder + "Kestro26 dokumentumok"
// + "<ID>. <full name> - (<TOL>-<IG>)", made a valid folder name
// (DossierRegister::DocumentsFolderFor).
QString DocumentsFolder(const QString& clientId, const QString& clientName,
                        const QString& tol, const QString& ig);
// The client's name in a client text the dossier dialogs leave: the open dialog gives the
// name alone, the new-dossier dialog the client's code, a full stop, a blank and the name.
// Only that code is taken off, so "Dr. Kovács és Társa Bt." and client "KO"'s
// "KOVÁCS Kft." keep every character of their name.
QString ClientNameWithoutCode(const QString& clientId, const QString& clientText);
// The documents folder of the dossier chosen last in the open or new dialog, named as the
// dialog named it when it made the folder; no trailing separator, not made here.
QString OpenedDocumentsFolder();

// The main caption: the title alone, or the title with the dossier's description.
QString MainCaptionClosed();
QString MainCaptionOpen(const QString& clientText, const QString& tol, const QString& ig,
                        const QString& methodCode);

// "2026.01" … "2028.12".
QStringList BuildPeriodMonths();
