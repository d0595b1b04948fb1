/*
 * Turns ledger lines into lead-sheet figures in three steps that feed one another. SumAccounts
 * builds a signed sum for each marked account and stores it in the marks table, RowCells walks the
 * controller tree and turns those sums into running totals by cell, and PostIntoWorkbook sets the
 * cells and saves the book. Sums stay in whole 64-bit units until a cell is written. Table errors
 * leave SumAccounts as exceptions, whereas PostIntoWorkbook returns its errors as text.
 */
#include "ControllerPosting.h"

#include "ControllerAccounts.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/VtsFile.h"

namespace ControllerPosting {

// Integer division cuts toward zero, and the remainder then decides whether q moves one step away
// from zero. 250 / 100 has q = 2 and an exact half, so it stays 2; 350 / 100 goes from 3 to 4, and
// -350 / 100 from -3 to -4. b must not be zero.
qint64 RoundHalfEven(qint64 a, qint64 b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    qint64 q = a / b;
    const qint64 r = a % b; // the sign of a
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > b || (twice == b && (q % 2 != 0)))
        q += r < 0 ? -1 : 1;
    return q;
}

// The credit side uses the same sign but subtracts it, so a class "4" account grows on credit:
// minus (-1) times the amount.
int DebitSign(QChar first)
{
    switch (first.unicode()) {
    case u'1':
    case u'2':
    case u'3':
    case u'5':
    case u'8':
        return 1;
    case u'4':
    case u'9':
        return -1;
    default:
        return 0;
    }
}

namespace {

QString trimmedText(DbfField& f)
{
    return f.asString().trimmed();
}

} // namespace

QHash<QString, Account> SumAccounts(const QString& dataFolder,
                                    const std::function<void(qint64, qint64)>& step)
{
    QHash<QString, Account> accounts;
    {
        DbfTable marks;
        marks.setTableName(dataFolder + QStringLiteral("/fokjel.dbf"));
        marks.open();
        DbfField& number = marks.fieldByName(QStringLiteral("FOKSZAM"));
        DbfField& mark = marks.fieldByName(QStringLiteral("JELOLVE"));
        // An account stands once; its first record decides, as a keyed lookup finds it.
        for (marks.first(); !marks.eof(); marks.next()) {
            const QString n = trimmedText(number);
            if (!accounts.contains(n))
                accounts.insert(n, Account{mark.asString() == QLatin1String("1"), 0});
        }
        marks.close();
    }

    {
        DbfTable lines;
        lines.setTableName(dataFolder + QStringLiteral("/fokadat.dbf"));
        lines.open();
        DbfField& debit = lines.fieldByName(QStringLiteral("T_SZAMLA"));
        DbfField& credit = lines.fieldByName(QStringLiteral("K_SZAMLA"));
        DbfField& amount = lines.fieldByName(QStringLiteral("OSSZEG"));
        // The total serves only the progress reports.
        const qint64 total = lines.recordCount();
        // The same few hundred account numbers come back on every line.
        struct Side
        {
            Account* account = nullptr;
            int sign = 0;
        };
        // Caches by the field's raw bytes, which spares trimming and a text lookup on repeated
        // numbers. Unmarked and unknown accounts are cached too, with a null account. The pointers
        // lead into `accounts`, so nothing may be inserted there while this block runs.
        QHash<QByteArray, Side> byBytes;
        auto lookup = [&](DbfField& f) -> Side {
            const QByteArrayView raw = f.rawBytes();
            const QByteArray key(raw.data(), raw.size());
            auto it = byBytes.constFind(key);
            if (it != byBytes.constEnd())
                return it.value();
            const QString n = trimmedText(f);
            auto found = accounts.find(n);
            Side side;
            if (found != accounts.end() && found->marked) {
                side.account = &found.value();
                side.sign = DebitSign(n.isEmpty() ? QChar() : n[0]);
            }
            byBytes.insert(key, side);
            return side;
        };
        qint64 done = 0;
        for (lines.first(); !lines.eof(); lines.next()) {
            // Each line is rounded before it is added: 1250.50 is 125050 hundredths and becomes
            // 1250, the even neighbour. Debiting "311" and crediting "911" with it raises both
            // sums by 1250.
            const qint64 units = RoundHalfEven(amount.asHundredths(), 100);
            if (const Side d = lookup(debit); d.account)
                d.account->sum += d.sign * units;
            if (const Side k = lookup(credit); k.account)
                k.account->sum -= k.sign * units;
            // `done` advances only when a callback was given. The call after the loop reports the
            // full total even for a table shorter than 50000 lines.
            if (step && ++done % 50000 == 0)
                step(done, total);
        }
        lines.close();
        if (step)
            step(total, total);
    }

    {
        DbfTable marks;
        marks.setTableName(dataFolder + QStringLiteral("/fokjel.dbf"));
        marks.setExclusive(true);
        marks.open();
        DbfField& number = marks.fieldByName(QStringLiteral("FOKSZAM"));
        DbfField& sum = marks.fieldByName(QStringLiteral("OSSZEG"));
        QSet<QString> written;
        try {
            for (marks.first(); !marks.eof(); marks.next()) {
                const QString n = trimmedText(number);
                // A repeated number gets 0 on its later records, so adding up OSSZEG counts an
                // account once. Unmarked accounts also get 0, which replaces a sum left from an
                // earlier run.
                const qint64 value = written.contains(n) ? 0 : accounts.value(n).sum;
                written.insert(n);
                marks.edit();
                // Whole units go back to hundredths, the scale the field is set in.
                sum.setAsHundredths(value * 100);
                marks.post();
            }
        } catch (...) {
            marks.close();
            throw;
        }
        marks.close();
    }
    return accounts;
}

QList<Cell> RowCells(const QList<ControllerFiles::TreeRow>& tree,
                     const QHash<QString, Account>& accounts, bool thousands)
{
    QList<Cell> cells;
    qint64 running = 0;
    for (const ControllerFiles::TreeRow& r : tree) {
        // A row without a sheet is passed over entirely: it neither restarts the running total nor
        // adds to it.
        if (r.sheet == 0)
            continue;
        if (r.level < 3) {
            // The restart happens even when the heading has no row number and so writes no cell.
            running = 0;
            if (r.row != 0)
                cells << Cell{r.sheet, r.row, 0};
            continue;
        }
        const Account a = accounts.value(ControllerAccounts::AccountNumber(r.text));
        if (a.marked)
            running += a.sum;
        // The running total is rounded, not its parts, so rounding errors do not pile up. Accounts
        // of 1500 and 1000 in thousands write 2, then 2500 / 1000 = 2; rounding each part first
        // would give 3. An unmarked account's row still writes the total so far.
        if (r.row != 0)
            cells << Cell{r.sheet, r.row, thousands ? RoundHalfEven(running, 1000) : running};
    }
    return cells;
}

QString PostIntoWorkbook(const QString& vtsPath, const QList<Cell>& cells, QString* details)
{
    const QString failed = QStringLiteral("A főlap vezérlő feldolgozása nem sikerült, az "
                                          "\"osszes.vts\" munkafüzet nem változott...\r\n\r\n");
    try {
        Workbook book = VtsFile::read(vtsPath);
        for (const Cell& c : cells) {
            // Returning from inside the loop is harmless to the file, since cells set so far exist
            // only in `book`.
            if (c.sheet < 1 || c.sheet > book.sheetCount())
                return failed + QStringLiteral("A munkafüzetben nincs %1. munkalap.").arg(c.sheet);
            if (!book.setNumber(c.sheet, c.row, 4, double(c.value)))
                return failed + QStringLiteral("A(z) %1. munkalap %2. sorának negyedik oszlopa "
                                               "védett, nem írható.")
                                    .arg(c.sheet)
                                    .arg(c.row);
        }
        // Recalculation follows the last cell and precedes the write, so the saved results rest on
        // all the new figures.
        book.recalc();
        VtsFile::write(book, vtsPath);
    } catch (const std::exception& e) {
        if (details)
            *details = detailsOf(e);
        return failed + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace ControllerPosting
