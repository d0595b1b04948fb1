/*
 * Reads the signer's names from the firm table into a list of markers, then runs that list over
 * the sheets of a workbook meant for Excel. The list is built once and handed in, so filling a
 * sheet touches no table. The key and method code functions work on the global dossier state
 * instead, and taking the method code can change it.
 */
#include "ExcelOutputs.h"

#include "core/AppPaths.h"
#include "core/uDM.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetBook.h"
#include "workspace/uMain.h"

#include <QDir>
#include <QFileInfo>

namespace ExcelOutputs {

QList<Placeholder> Markers()
{
    PlaceholderSource firm;
    DbfTable* c = dm->tblCeg;
    Tdm::OpenTable(c, QStringLiteral("Data\\ceg.dbf"));
    c->first();
    // An empty firm table is no error: both names stay empty and the markers are still built.
    if (!c->eof()) {
        firm.KV_NEV = c->fieldByName(QStringLiteral("KV_NEV")).asString().trimmed();
        firm.KO_NEV = c->fieldByName(QStringLiteral("KO_NEV")).asString().trimmed();
    }
    c->close();
    return WorksheetPlaceholders(firm);
}

void FillMarkers(SheetBook& book, int sheet, const QList<Placeholder>& markers)
{
    for (const Placeholder& p : markers) {
        if (!p.replace)
            continue;
        int replaced = 0, found = 0;
        book.ReplaceMarker(p.marker, p.replacement, sheet, 1, 1, 100, 100, 32, replaced, found);
    }
}

void PrepareSheetsForExcel(SheetBook& book, const QList<Placeholder>& markers)
{
    const int sheets = book.NumSheets();
    for (int s = 1; s <= sheets; ++s) {
        // The display and protection calls below name no sheet, so the sheet has to be made
        // current first.
        book.SetSheet(s);
        FillMarkers(book, s, markers);
        book.SetShowEditBar(true);
        book.SetShowTabs(1);
        book.SetEnableProtection(false);
    }
    book.SetSheet(1);
}

bool MakeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir();
}

QString DossierKey(const QString& methodCode)
{
    // Client 12, periods 2024.01 and 2024.12 and code 03 give "12_2024.01_2024.12_03"; the parts
    // are joined untrimmed.
    return CurrentClientId + QLatin1Char('_') + CurrentPeriodFrom + QLatin1Char('_') +
           CurrentPeriodTo + QLatin1Char('_') + methodCode;
}

// Changes global state: a caller that still needs the method's name must read CurrentMethod before
// this call.
QString TakeMethodCode()
{
    const QString code = MethodCodeOf(CurrentMethod);
    if (code.isEmpty())
        return CurrentMethod;
    CurrentMethod = code;
    return code;
}

QString MissingSourceText(const QString& path)
{
    return QStringLiteral("A(z) \"%1\" munkafüzet nem található:\r\n\r\n%2\r\n\r\nAz Excel "
                          "állomány nem készült el, a program semmit nem írt ki.")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
}

QString WorkbookFailureText(const QString& path, const QString& reason)
{
    return QStringLiteral("A(z) \"%1\" munkafüzet feldolgozása nem sikerült:\r\n\r\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace ExcelOutputs
