#pragma once
// What the workbooks written for Excel share: the five worksheet markers with the firm
// record's signer, the dossier key that names the exchange folder and file, and the
// messages of a missing source.
#include <QList>
#include <QString>

class SheetBook;
struct Placeholder;

namespace ExcelOutputs {

// "~FORDULONAP~", "~FORDDATUM~", "~DATUM~", "~UGYFELNEV~" and "~KESZITETTE~" with the
// current values; the signer's names come from the firm record (opened and closed here,
// throws DbfError). A user kind that signs nothing leaves "~KESZITETTE~" in place.
QList<Placeholder> Markers();
// Replaces the markers in rows and columns 1 to 100 of one sheet.
void FillMarkers(SheetBook& book, int sheet, const QList<Placeholder>& markers);
// Readies every sheet of a workbook written for Excel: markers filled, edit bar and tabs
// shown, protection off; leaves the first sheet current.
void PrepareSheetsForExcel(SheetBook& book, const QList<Placeholder>& markers);

// Makes a folder with its missing parents; false when it does not stand afterwards.
bool MakeFolder(const QString& folder);

// "<ID>_<TOL>_<IG>_<method code>" of the current dossier with the given code.
QString DossierKey(const QString& methodCode);
// The code of the current method value; a known name is turned into its code and the
// code stored back into the value, an unknown value stays as it is and is returned.
QString TakeMethodCode();

// The "Hiba" text of a workbook that a command reads and that is not there.
QString MissingSourceText(const QString& path);
// The "Hiba" text of a workbook that could not be read or written.
QString WorkbookFailureText(const QString& path, const QString& reason);

} // namespace ExcelOutputs
