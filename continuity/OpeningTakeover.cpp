/*
 * Turns a closed period's workbook into the next period's opening one. A map table says, per
 * sheet, which columns are cleared and which are moved; ReadOpeningMap picks the records of a
 * method pair and ApplyOpening walks them row by row, so both must be given the same pair. The
 * walk passes over formulas and locked cells when it writes, and the fixed steps for impairment,
 * detail texts and change formulas follow it. Each step lifts the sheet's protection for its own
 * writes and puts it back when done.
 */
#include "OpeningTakeover.h"

#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetError.h"
#include "workspace/uMainState.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kImpairmentPrefix = QStringLiteral("Értékvesztés");
const QString kImpairmentOpening = QStringLiteral("Értékvesztés nyitó értéke");
const QString kDetailText = QStringLiteral("Részletes kidolgozás, a III. Munkalapon ajánlott!");
const QString kPlanLine = QStringLiteral("A vizsgált mérlegsor értéke - Tárgyévi terv (eFt):");

// The record numbers of the map that belong to each pair.
constexpr int kFirstFinancial = 62;
// Both bounds are included and count from 0, in the order the records lie in the table, so
// inserting or removing a map record shifts the ranges.
constexpr int kLastFinancial = 152;
constexpr int kFirstLedgerFed = 153;

// Judged by the first code alone; an empty list gives an empty code and so false.
bool isFinancialPair(const QStringList& pair)
{
    return pair.value(0) == QLatin1String("03") || pair.value(0) == QLatin1String("04");
}

bool isSmallPair(const QStringList& pair)
{
    return pair.value(0) == QLatin1String("01");
}

// The lock can be asked of the active cell alone, so the active cell is moved there and then put
// back where it was.
bool lockedAt(SheetBook& book, int row, int col)
{
    int keepRow = 0, keepCol = 0;
    book.GetActiveCell(keepRow, keepCol);
    book.PlaceActiveCell(row, col);
    bool locked = false, hidden = false;
    book.QueryCellLock(locked, hidden);
    book.PlaceActiveCell(keepRow, keepCol);
    return locked;
}

// A cell the opening may overwrite: neither a formula nor locked.
bool writable(SheetBook& book, int row, int col)
{
    return book.CellKindAt(row, col) >= 0 && !lockedAt(book, row, col);
}

void clearCell(SheetBook& book, int row, int col)
{
    const int kind = book.CellKindAt(row, col);
    if (kind < 0 || lockedAt(book, row, col))
        return;
    // Kinds 0 and 1 become the number 0 and a text becomes empty; a cell of another kind is left
    // alone.
    if (kind == 0 || kind == 1)
        book.SetCellNumberAt(row, col, 0);
    else if (kind == 2)
        book.SetCellTextAt(row, col, QString());
}

void moveCell(SheetBook& book, int row, int col, int target)
{
    // A text in a closing-value column is no amount: it stays where it is rather than
    // being turned into a zero.
    if (book.CellKindAt(row, col) == 2 || target < 1)
        return;
    // Large amounts are carried as they are.
    const double v = book.CellNumberAt(row, col);
    // The amount was read above because this line wipes it. A formula or locked source keeps its
    // content, yet its value still goes to the target.
    if (writable(book, row, col))
        book.SetCellNumberAt(row, col, 0);
    if (writable(book, row, target))
        book.SetCellNumberAt(row, target, v);
}

// "N" clears the cell and "M5" moves its value to column 5. An "M" without a number parses as 0,
// which moveCell turns away; any other code, the empty one included, leaves the cell as it is.
void applyCode(SheetBook& book, const QString& code, int row, int col)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("N"))
        clearCell(book, row, col);
    else if (c.startsWith(QLatin1Char('M')))
        moveCell(book, row, col, c.mid(1).trimmed().toInt());
}

// The text before the first comma; the rest after it. Without a comma the code is empty.
QString takeCode(QString& codes)
{
    const int comma = codes.indexOf(QLatin1Char(','));
    if (comma < 0) {
        codes.clear();
        return QString();
    }
    const QString code = codes.left(comma);
    codes.remove(0, comma + 1);
    return code;
}

// The signer's marker takes auditorName, while the "Készítette:" header in rewriteHeaders takes
// preparedBy.
void replaceMarkers(SheetBook& book, int lastRow, const OpeningHeader& h)
{
    const int lastCol = qMax(1, book.LastCol());
    const struct
    {
        QString find, by;
    } markers[] = {
        {QStringLiteral("~FORDULONAP~"), h.balanceDate},
        {QStringLiteral("~DATUM~"), h.date.toString(QStringLiteral("yyyy.MM.dd"))},
        {QStringLiteral("~UGYFELNEV~"), h.clientName},
        {QStringLiteral("~KESZITETTE~"), h.auditorName},
    };
    for (const auto& m : markers) {
        int replaced = 0, found = 0;
        book.ReplaceMarker(m.find, m.by, book.Sheet(), 1, 1, qMax(1, lastRow), lastCol, 32,
                           replaced, found);
    }
}

// A header that was filled earlier no longer holds a marker, so it is found by its label in the
// first six columns of rows 1 and 2, and the whole cell is written anew.
void rewriteHeaders(SheetBook& book, const OpeningHeader& h)
{
    const QString date = h.date.toString(QStringLiteral("yyyy.MM.dd"));
    for (int c = 1; c <= 6; ++c) {
        const QString top = book.CellTextAt(1, c).trimmed();
        if (top.startsWith(QStringLiteral("Ügyfél neve:")))
            book.SetCellTextAt(1, c, QStringLiteral("Ügyfél neve: ") + h.clientName);
        else if (top.startsWith(QStringLiteral("Dátum:")))
            book.SetCellTextAt(1, c, QStringLiteral("Dátum: ") + date);
        const QString second = book.CellTextAt(2, c).trimmed();
        if (second.startsWith(QStringLiteral("Fordulónap:")))
            book.SetCellTextAt(2, c, QStringLiteral("Fordulónap: ") + h.balanceDate);
        else if (second.startsWith(QStringLiteral("Készítette:")))
            book.SetCellTextAt(2, c, QStringLiteral("Készítette: ") + h.preparedBy);
    }
}

// Also protects the current sheet again, so code that writes after this call must lift the
// protection first.
void recalc(SheetBook& book)
{
    book.SetAutoRecalc(true);
    book.RecalculateBook();
    book.SetEnableProtection(true);
}

void walkRecord(SheetBook& book, const OpeningMapRecord& rec, const QStringList& pair,
                const OpeningHeader& header)
{
    book.SetAutoRecalc(false);
    book.SetSheet(rec.sheet);
    // The headers and markers stand in locked cells; the walk itself asks each cell's lock.
    book.SetEnableProtection(false);
    const int last = book.LastRow();
    replaceMarkers(book, last, header);
    rewriteHeaders(book, header);
    book.SetShowEditBar(true);
    book.SetShowTabs(0);
    book.SetShowLockedCellsError(false);
    book.SetShowZeroValues(false);

    // Every code has to end with a comma to count. "N,,M3," has three commas, so four columns are
    // walked from firstCol: cleared, left, moved to column 3, and the fourth gets an empty code.
    const int columns = int(rec.codes.count(QLatin1Char(','))) + 1;
    // On sheet 25 the impairment rows are kept for openImpairment, which needs their closing
    // values after the walk. It does nothing for the financial pairs, so for them these rows are
    // walked like the others.
    const bool skipImpairment = rec.sheet == 25 && !isFinancialPair(pair);
    int r = rec.firstRow;
    QString codes = rec.codes;
    while (r <= last) {
        if (skipImpairment && book.CellTextAt(r, 1).trimmed().startsWith(kImpairmentPrefix)) {
            ++r;
            continue;
        }
        book.PlaceActiveCell(r, 1);
        for (int c = rec.firstCol; c < rec.firstCol + columns; ++c)
            applyCode(book, takeCode(codes), r, c);
        ++r;
        // The last used row reached by the ordinary step keeps its values: the codes are
        // not taken up again for it.
        if (r != last) {
            // Passes over one row at most: after row 10, a row 11 of kind -1 in column 2 is left
            // out, and row 12 is walked whatever its kind.
            if (rec.sheet > 18 && book.CellKindAt(r, 2) == -1)
                ++r;
            codes = rec.codes;
        }
    }
    book.RepaintBook();
    recalc(book);
}

void openImpairment(SheetBook& book, const QStringList& pair)
{
    if (isFinancialPair(pair) || book.NumSheets() < 25)
        return;
    book.SetSheet(25);
    book.SetEnableProtection(false);
    for (int r = 5; r <= book.LastRow(); ++r) {
        if (book.CellTextAt(r, 1).trimmed() != kImpairmentOpening)
            continue;
        // With the label in row 10, B10 takes H14 and then H11 to H13 become 0. The order matters:
        // automatic recalculation is on here, so an H14 computed from those cells would change
        // once they are zeroed.
        book.SetCellNumberAt(r, 2, book.CellNumberAt(r + 4, 8));
        for (int k = 1; k <= 3; ++k)
            book.SetCellNumberAt(r + k, 8, 0);
        break;
    }
    recalc(book);
}

// Row 22 holds the text unless the sheet has its own row below; sheet 17 gets none. A workbook
// with fewer than 18 sheets is done up to its last one.
void writeDetailTexts(SheetBook& book)
{
    for (int s = 1; s <= 18 && s <= book.NumSheets(); ++s) {
        if (s == 17)
            continue;
        int row = 22;
        switch (s) {
        case 7: row = 16; break;
        case 11: row = 32; break;
        case 14: row = 34; break;
        case 15: row = 26; break;
        case 16: row = 28; break;
        case 18: row = 15; break;
        default: break;
        }
        book.SetSheet(s);
        book.SetEnableProtection(false);
        book.SetCellTextAt(row, 1, kDetailText);
        book.PlaceActiveCell(9, 5);
        book.SetEnableProtection(true);
        book.SetMinimalRecalc(true);
        book.SetAutoRecalc(true);
    }
}

void writeChangeFormulas(SheetBook& book)
{
    if (book.NumSheets() < 66)
        return;
    book.SetSheet(66);
    book.SetEnableProtection(false);
    for (int r = 6; r <= 39; ++r) {
        if (r == 17 || r == 26)
            continue;
        // The number format call names no cell, so the cell is made active first.
        book.PlaceActiveCell(r, 5);
        book.SetNumberFormatLocal(QStringLiteral("0"));
        // arg fills each %1 with the same row. The result is the change in percent: B7 = 200 and
        // C7 = 250 give 25, and a B7 of 0 gives 0 instead of a division error.
        book.SetCellFormulaAt(r, 5, QStringLiteral("IF(B%1=0,0,((C%1-B%1)/B%1)*100)").arg(r));
    }
    book.PlaceActiveCell(7, 2);
    recalc(book);
}

} // namespace

// Methods 01 and 02 share one opening, so both give the pair 01, 02; any other code is paired with
// itself. An unknown method gives two empty codes, for which ReadOpeningMap returns no records.
QStringList OpeningPairFor(const QString& currentMethod)
{
    const QString code = MethodCodeOf(currentMethod);
    if (code == QLatin1String("01") || code == QLatin1String("02"))
        return {QStringLiteral("01"), QStringLiteral("02")};
    if (code.isEmpty())
        return {QString(), QString()};
    return {code, code};
}

// "2024.07" gives "2024.06" and "2024.01" gives "2023.12". The year is read from the first four
// characters and the month from the sixth and seventh; a month that does not parse counts as 0 and
// goes the January way.
QString PreviousPeriodEnd(const QString& periodFrom)
{
    const int year = periodFrom.left(4).toInt();
    const int month = periodFrom.mid(5, 2).toInt();
    if (month <= 1)
        return QStringLiteral("%1.12").arg(year - 1);
    return QStringLiteral("%1.%2").arg(year).arg(month - 1, 2, 10, QLatin1Char('0'));
}

QList<OpeningMapRecord> ReadOpeningMap(const QString& tablePath, const QStringList& pair)
{
    QList<OpeningMapRecord> list;
    const QString first = pair.value(0);
    if (first.isEmpty())
        return list;
    DbfTable t;
    t.setTableName(tablePath);
    t.open();
    int number = 0;
    for (t.first(); !t.eof(); t.next(), ++number) {
        OpeningMapRecord rec;
        rec.sheet = t.fieldByName(QStringLiteral("TABLA")).asString().trimmed().toInt();
        rec.firstRow = t.fieldByName(QStringLiteral("SOR")).asString().trimmed().toInt();
        rec.firstCol = t.fieldByName(QStringLiteral("OSZLOPTOL")).asString().trimmed().toInt();
        rec.codes = t.fieldByName(QStringLiteral("TARTALOM")).asString();
        if (isSmallPair(pair)) {
            // The small pair's records run from the start of the table up to the first one for
            // sheet 55, which is itself left out.
            if (rec.sheet == 55)
                break;
            list << rec;
        } else if (isFinancialPair(pair)) {
            // The financial methods' records end where the ledger-fed methods' begin.
            if (number >= kFirstFinancial && number <= kLastFinancial)
                list << rec;
        } else if (number >= kFirstLedgerFed) {
            list << rec;
        }
    }
    t.close();
    return list;
}

int OpeningBarMaximum(const QStringList& pair)
{
    if (isSmallPair(pair))
        return 62;
    // Records 62 to 152 make 91. These maxima are fixed numbers, so they have to follow when the
    // map table changes.
    if (isFinancialPair(pair))
        return 91;
    return 18;
}

// Leaves sheet 62 current when the workbook has that many sheets, so a caller that relies on the
// current sheet must set it again.
bool HasOldOpeningLayout(SheetBook& book)
{
    if (book.NumSheets() < 62)
        return false;
    book.SetSheet(62);
    return book.CellTextAt(8, 1).trimmed() == QStringLiteral("Adózás előtti eredmény");
}

void ApplyOpening(SheetBook& book, const QList<OpeningMapRecord>& map, const QStringList& pair,
                  const OpeningHeader& header, const std::function<void()>& progress)
{
    book.SetAutoRecalc(false);
    for (const OpeningMapRecord& rec : map) {
        // Reported before the sheet number is checked, so the bar also advances for a record whose
        // sheet the workbook lacks.
        if (progress)
            progress();
        if (rec.sheet < 1 || rec.sheet > book.NumSheets())
            continue;
        walkRecord(book, rec, pair, header);
    }
    recalc(book);
    // Has to come after the walk and its recalculation, since it reads a closing value from sheet
    // 25. This and the next two steps run even when the map is empty.
    openImpairment(book, pair);
    writeDetailTexts(book);
    writeChangeFormulas(book);
}

// A file that is not in the folder is passed over and not reported; the list returned names those
// that were there but could not be processed.
QStringList WriteAuditProgrammeLines(const QString& dossierFolder)
{
    static const char* const names[] = {
        "III.A1.vts", "III.A2.vts", "III.A3.vts", "III.B1.vts",   "III.B2.vts",  "III.B3.vts",
        "III.B4.vts", "III.C.vts",  "III.D.vts",  "III.E.vts",    "III.F1-2.vts", "III.F3.vts",
        "III.G.vts",  "III.H12.vts", "III.H1-7.vts", "III.H8-9.vts"};
    QStringList failed;
    for (const char* name : names) {
        const QString path = QDir(dossierFolder).filePath(QString::fromLatin1(name));
        if (!QFileInfo::exists(path))
            continue;
        try {
            SheetBook book;
            short type = 12;
            book.ReadWorkbook(path, type);
            book.SetSheet(1);
            book.SetEnableProtection(false);
            book.SetCellTextAt(7, 1, kPlanLine);
            book.PlaceActiveCell(12, 4);
            book.SetEnableProtection(true);
            book.SetAutoRecalc(true);
            book.SetMinimalRecalc(true);
            book.RecalculateBook();
            // Writing comes last, so an error in reading or editing leaves the file on disk as it
            // was.
            book.WriteWorkbook(path, 12);
        } catch (const std::exception&) {
            // One bad workbook does not stop the others: its name is noted and the loop goes on.
            failed << QString::fromLatin1(name);
        }
    }
    return failed;
}
