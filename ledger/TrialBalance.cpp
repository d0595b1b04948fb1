/*
 * Copies the ledger items matching the chosen periods and classes into two work tables, totals the
 * side rows per account in memory and writes one finished line per account to a third. build()
 * drives this in a fixed order: the condition builders give the query texts, writeItems() fills
 * the item tables, addUp() turns the side rows into Line records, and writeLista() passes each
 * through closed() for its balance and closing figures. WorkTables holds the query that both
 * passes share and closes what the run used. readLines() loads the third table back through its
 * account index.
 */
#include "ledger/TrialBalance.h"

#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerTableWriter.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/IndexCatalogue.h"
#include "platform/dbf/LocalSql.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace TrialBalance {
namespace {

// Makes an SQL string literal by doubling each single quote: O'B becomes 'O''B', so a quote inside
// a path or code does not end the literal early.
QString quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// "(a or b or )" less its last three characters, as the conditions are put together.
QString wrapped(QString parts)
{
    // Stays empty when there are no conditions, so callers can test for that instead of putting
    // "()" into a query.
    if (parts.isEmpty())
        return {};
    // The parts end in " or ", which is four characters, so a blank stays before the bracket: "a
    // or b or " becomes "(a or b )". The outer brackets hold the terms together when build() joins
    // two conditions with AND.
    parts.chop(3);
    return QLatin1Char('(') + parts + QLatin1Char(')');
}

// The item copy and the side query both get the path of "fokartd3.dbf" here, so what one writes
// the other reads.
QString tablePath(const QString& component)
{
    return AppPaths::path(LedgerTables::byComponent(component).path);
}

// Drops blanks at both ends, but no tabs or other white space. The view returned still points into
// the bytes given and holds only while they stay unchanged; an all-blank field gives an empty
// view.
std::string_view trimmed(QByteArrayView bytes)
{
    std::string_view v(bytes.data(), size_t(bytes.size()));
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return v;
}

// The amount without its sign; closed() compares opening and balance by it.
qint64 size(qint64 v)
{
    return v < 0 ? -v : v;
}

// One account's line while the side rows are added up.
struct Line
{
    // Account and name are kept as the trimmed bytes of the table, not decoded, so writeLista()
    // can put them back without a conversion.
    std::string account;
    std::string name;
    char side = 0;   // JELLEG, 0 while empty
    qint64 opening = 0, openingDebit = 0, openingCredit = 0, debit = 0, credit = 0;
    // Tell a total of 0 from a total that no row counted towards; writeLista() writes these
    // amounts only where the flag is set.
    bool hasOpening = false, hasOpeningDebit = false, hasOpeningCredit = false;
    bool hasDebit = false, hasCredit = false;
};

// Closes the components and the query a run uses, whatever way the run ends.
class WorkTables
{
public:
    explicit WorkTables(Tdm* store)
        : m_store(store)
    {
        // The files behind these components are emptied and rewritten by path later on, so they
        // are closed first. A throw here comes before disableControls() and so cannot leave the
        // grids switched off.
        closeAll();
        if (store && store->tblQuery) {
            m_query = store->tblQuery;
            // Grids bound to the store's query would follow every row of the run.
            m_query->disableControls();
        } else {
            // Without a store the run has a query of its own. A set m_own also tells the
            // destructor that there are no controls to switch back on.
            m_own = std::make_unique<LocalSql>();
            m_query = m_own.get();
        }
    }
    ~WorkTables()
    {
        // The destructor also runs while an exception from the run is on its way out, and a second
        // one leaving it would end the program, so errors from closing are dropped.
        try {
            m_query->close();
            closeAll();
        } catch (...) {
        }
        // Stands outside the try so that the controls come back even when closing failed.
        if (!m_own)
            m_query->enableControls();
    }
    LocalSql& query() { return *m_query; }

private:
    void closeAll()
    {
        if (!m_store)
            return;
        for (DbfTable* t : {m_store->tblFokarton3, m_store->tblFokartonD3, m_store->tblLista})
            if (t)
                t->close();
    }
    Tdm* m_store;
    // Either the store's query, which is not owned here, or the one held by m_own.
    LocalSql* m_query = nullptr;
    std::unique_ptr<LocalSql> m_own;
};

void emptyTable(const QString& path)
{
    DbfTable t;
    t.setTableName(path);
    t.emptyTable();
}

// Compares position by position, so the same fields in another order do not match. Letter case in
// names is ignored; one character of difference in a length is enough to have the table made anew.
bool sameFields(const QList<FieldDef>& have, const QList<FieldDef>& want)
{
    if (have.size() != want.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i)
        if (have[i].name.compare(want[i].name, Qt::CaseInsensitive) != 0 || have[i].type != want[i].type
            || have[i].length != want[i].length || have[i].decimals != want[i].decimals)
            return false;
    return true;
}

// The same comparison for index tags, again in order. The key expression counts because
// readLines() relies on the tag for its row order.
bool sameTags(const QList<IndexDef>& have, const QList<IndexDef>& want)
{
    if (have.size() != want.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i)
        if (have[i].name.compare(want[i].name, Qt::CaseInsensitive) != 0
            || have[i].expression().compare(want[i].expression(), Qt::CaseInsensitive) != 0
            || have[i].options != want[i].options)
            return false;
    return true;
}

// "lista.dbf" holds only the last result, so anything but exactly the layout written here
// (an older or another program's table, a damaged, empty or cut file, another index) is
// made anew; a table of this layout is emptied.
void prepareLista(const QString& path)
{
    const LedgerTables::Table lista = LedgerTables::byComponent(QStringLiteral("tblLista"));
    bool fits = false;
    try {
        DbfTable t;
        t.setTableName(path);
        t.open();
        QList<FieldDef> have;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const DbfField& f = t.field(i);
            have.append(FieldDef{f.fieldName(), f.type(), f.size(), f.decimals()});
        }
        // Closed before the index is read and the file is emptied or replaced, so that this object
        // does not keep it open meanwhile.
        t.close();
        const auto tags = IndexCatalogue::read(IndexCatalogue::defaultPathFor(path));
        fits = sameFields(have, lista.fields) && tags && sameTags(*tags, lista.tags);
    } catch (const DbfError&) {
        // A DbfError while opening or reading counts as a layout that does not fit, so the run
        // goes on to create() instead of stopping here.
        fits = false;
    }
    if (fits) {
        try {
            emptyTable(path);
            return;
        } catch (const DbfError&) {
            // emptied or not, it is made anew below
        }
    }
    // Outside both try blocks: a failure to create the table leaves as an exception and ends the
    // run.
    LedgerTables::create(lista, path);
}

// Looks a field's position up once per file, so that the row loops can put values by number. A
// missing field raises DbfError before the first row is started.
int fieldIndex(LedgerTableWriter& w, const char* name)
{
    const auto& fields = w.file().fields();
    for (int i = 0; i < int(fields.size()); ++i)
        if (fields[size_t(i)].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    throw DbfError(QStringLiteral("Hiányzó mező: %1").arg(QLatin1String(name)), w.file().path());
}

std::string_view view(const std::string& s)
{
    return std::string_view(s.data(), s.size());
}

// Steps of one item into "fokart3.dbf" and of its two sides into "fokartd3.dbf".
void writeItems(LocalSql& items, const QString& fokart3, const QString& fokartd3)
{
    // The fields are fetched once and read again after each next(), so they have to follow the
    // query's current row.
    DbfField& bizony = items.fieldByName(QStringLiteral("BIZONY_AZ"));
    DbfField& naplo = items.fieldByName(QStringLiteral("NAPLO_AZ"));
    DbfField& idoszak = items.fieldByName(QStringLiteral("IDOSZ_AZ"));
    DbfField& tszamla = items.fieldByName(QStringLiteral("TSZAMLA"));
    DbfField& tmegnev = items.fieldByName(QStringLiteral("T_MEGNEV"));
    DbfField& kszamla = items.fieldByName(QStringLiteral("KSZAMLA"));
    DbfField& kmegnev = items.fieldByName(QStringLiteral("K_MEGNEV"));
    DbfField& osszeg = items.fieldByName(QStringLiteral("OSSZEG"));

    LedgerTableWriter three, sides;
    three.open(fokart3);
    sides.open(fokartd3);
    // The numbers beginning with t belong to "fokart3.dbf" and those beginning with s to
    // "fokartd3.dbf". They must not be mixed, as each is a position in its own file.
    const int tB = fieldIndex(three, "BIZONY_AZ"), tN = fieldIndex(three, "NAPLO_AZ"),
              tI = fieldIndex(three, "IDOSZ_AZ"), tTS = fieldIndex(three, "T_SZAMLA"),
              tTM = fieldIndex(three, "T_MEGNEV"), tTO = fieldIndex(three, "OSSZEG_T"),
              tKS = fieldIndex(three, "K_SZAMLA"), tKM = fieldIndex(three, "K_MEGNEV"),
              tKO = fieldIndex(three, "OSSZEG_K");
    const int sB = fieldIndex(sides, "BIZONY_AZ"), sN = fieldIndex(sides, "NAPLO_AZ"),
              sI = fieldIndex(sides, "IDOSZ_AZ"), sF = fieldIndex(sides, "FOKSZAMLA"),
              sM = fieldIndex(sides, "MEGNEV"), sO = fieldIndex(sides, "OSSZEG"),
              sJ = fieldIndex(sides, "JELLEG");

    for (items.first(); !items.eof(); items.next()) {
        // These views point into the query's row and are used up before items.next() moves on.
        const std::string_view b = trimmed(bizony.rawBytes());
        const std::string_view n = trimmed(naplo.rawBytes());
        const std::string_view i = trimmed(idoszak.rawBytes());
        const std::string_view ts = trimmed(tszamla.rawBytes());
        const std::string_view tm = trimmed(tmegnev.rawBytes());
        const std::string_view ks = trimmed(kszamla.rawBytes());
        const std::string_view km = trimmed(kmegnev.rawBytes());
        // Whole hundredths keep the sums exact: an OSSZEG of 1200.50 is 120050 here and goes out
        // unchanged for both sides, so every item's debit equals its credit.
        const qint64 amount = osszeg.asHundredths();

        three.startRow();
        three.put(tB, b);
        three.put(tN, n);
        three.put(tI, i);
        three.put(tTS, ts);
        three.put(tTM, tm);
        three.putHundredths(tTO, amount);
        three.put(tKS, ks);
        three.put(tKM, km);
        three.putHundredths(tKO, amount);
        three.post();

        // The side rows take what "fokart3.dbf" holds: the values cut to its widths.
        auto cut = [&](int f, std::string_view v) {
            // Trimmed again because a cut can end on a blank: "ab cd" cut to 3 is "ab " and then
            // "ab". The width comes from the field in "fokart3.dbf", whatever the side table would
            // allow.
            return trimmed(QByteArrayView(v.data(), qsizetype(std::min<size_t>(
                                                        v.size(), size_t(three.def(f).length)))));
        };
        const std::string_view sideKeys[3] = {cut(tB, b), cut(tN, n), cut(tI, i)};
        const std::string_view accounts[2] = {cut(tTS, ts), cut(tKS, ks)};
        const std::string_view names[2] = {cut(tTM, tm), cut(tKM, km)};
        // An item with debit account 381 and credit account 454 becomes two rows, 381 with T and
        // 454 with K. Both are written even when just one belongs to a selected class.
        for (int side = 0; side < 2; ++side) {
            sides.startRow();
            sides.put(sB, sideKeys[0]);
            sides.put(sN, sideKeys[1]);
            sides.put(sI, sideKeys[2]);
            sides.put(sF, accounts[side]);
            sides.put(sM, names[side]);
            sides.putHundredths(sO, amount);
            sides.put(sJ, side == 0 ? std::string_view("T") : std::string_view("K"));
            sides.post();
        }
    }
    // The second query reads the side rows from the file, so they have to be committed before this
    // returns. An exception in the loop skips both commits.
    three.commit();
    sides.commit();
}

// The side rows added up into one line per account.
std::vector<Line> addUp(LocalSql& rows, const std::function<void(qint64, qint64)>& progress)
{
    DbfField& account = rows.fieldByName(QStringLiteral("FOKSZAMLA"));
    DbfField& name = rows.fieldByName(QStringLiteral("MEGNEV"));
    DbfField& amountField = rows.fieldByName(QStringLiteral("OSSZEG"));
    DbfField& sideField = rows.fieldByName(QStringLiteral("JELLEG"));

    std::vector<Line> lines;
    // Holds positions in lines rather than pointers, because the vector moves its elements when it
    // grows.
    std::unordered_map<std::string, size_t> byAccount;
    const qint64 total = rows.recordCount();
    qint64 done = 0;
    if (progress)
        progress(0, total);
    for (rows.first(); !rows.eof(); rows.next()) {
        const std::string_view key = trimmed(account.rawBytes());
        auto found = byAccount.find(std::string(key));
        if (found == byAccount.end()) {
            // lines.size() is taken before the new element is added, so it is the index that
            // emplace_back() then fills.
            found = byAccount.emplace(std::string(key), lines.size()).first;
            lines.emplace_back();
            lines.back().account = std::string(key);
        }
        Line& l = lines[found->second];
        // The last row read decides the name when rows of one account carry different ones; an
        // empty name replaces an earlier one too.
        l.name = std::string(trimmed(name.rawBytes()));
        const qint64 amount = amountField.asHundredths();
        const std::string_view s = trimmed(sideField.rawBytes());
        // A row with a blank side adds to no total, though its account still gets a line.
        const char side = s.empty() ? 0 : s.front();
        // Accounts beginning with 491 feed the opening figures, the others the debit and credit
        // turnover. As the test looks at the account alone, one Line collects just one of the two
        // kinds.
        if (key.substr(0, 3) == "491") {
            if (side == 'K') {
                // The size of a credit amount is always taken off the opening amount.
                if (amount < 0) {
                    l.opening += amount;
                    l.hasOpening = true;
                } else if (amount > 0) {
                    l.opening -= amount;
                    l.hasOpening = true;
                }
                // The credit total keeps the row's own sign. A K row of -500 lowers both opening
                // and openingCredit by 500; one of +500 lowers opening and raises openingCredit;
                // one of 0 sets hasOpeningCredit alone.
                l.openingCredit += amount;
                l.hasOpeningCredit = true;
            } else if (side == 'T') {
                l.opening += amount;
                l.openingDebit += amount;
                l.hasOpening = l.hasOpeningDebit = true;
            }
            // Judged again after each row from the running totals: T 300 followed by K 500 gives
            // first T, then K with an opening of -200. Equal totals leave the letter as it was.
            if (l.openingCredit < l.openingDebit)
                l.side = 'T';
            else if (l.openingCredit > l.openingDebit)
                l.side = 'K';
        } else {
            if (side == 'T') {
                l.debit += amount;
                l.hasDebit = true;
            } else if (side == 'K') {
                l.credit += amount;
                l.hasCredit = true;
            }
            // The first row with a side fixes the letter; later rows do not change it, even when
            // the turnover ends up larger on the other side.
            if (l.side == 0)
                l.side = side;
        }
        ++done;
        // The mask keeps the low twelve bits, so this reports every 4096 rows: 10000 rows give 0,
        // 4096, 8192 and then 10000 from the call after the loop.
        if (progress && (done & 0xFFF) == 0)
            progress(done, total);
    }
    if (progress)
        progress(done, total);
    return lines;
}

// Derives balance and closing from the totals. The name is not carried over; writeLista() takes it
// from the Line.
TrialBalanceLine closed(const Line& l)
{
    TrialBalanceLine t;
    t.account = Cp1250::decode(l.account.data(), int(l.account.size()));
    t.side = l.side ? QString(QLatin1Char(l.side)) : QString();
    t.opening = l.opening;
    t.openingDebit = l.openingDebit;
    t.openingCredit = l.openingCredit;
    t.debit = l.debit;
    t.credit = l.credit;
    t.hasOpening = l.hasOpening;
    t.hasOpeningDebit = l.hasOpeningDebit;
    t.hasOpeningCredit = l.hasOpeningCredit;
    t.hasDebit = l.hasDebit;
    t.hasCredit = l.hasCredit;
    // The smaller total is taken from the larger, so the balance has no sign and the letter tells
    // the direction: debit 100 and credit 250 give 150 with K. Equal totals leave balance, letter
    // and flag unset.
    if (t.debit < t.credit) {
        t.balance = t.credit - t.debit;
        t.balanceSide = QStringLiteral("K");
        t.hasBalance = true;
    } else if (t.credit < t.debit) {
        t.balance = t.debit - t.credit;
        t.balanceSide = QStringLiteral("T");
        t.hasBalance = true;
    }
    // Both parts get their sign from the side letter, credit being negative. For a line from
    // addUp() one of them is 0: debit 100 and credit 250 give 0 and -150, a closing of -150; an
    // opening of -200 with K gives -200 and 0.
    const qint64 a = t.side == QLatin1String("K") ? -size(t.opening) : t.opening;
    const qint64 b = t.balanceSide == QLatin1String("K") ? -size(t.balance) : t.balance;
    t.closing = a + b;
    // The larger part names the closing side, and the opening wins a tie that is not zero. With
    // both at zero the side stays empty.
    if (size(t.opening) > size(t.balance))
        t.closingSide = t.side;
    else if (size(t.opening) < size(t.balance))
        t.closingSide = t.balanceSide;
    else if (t.opening != 0)
        t.closingSide = t.side;
    if (t.closingSide == QLatin1String("K")) {
        t.closingCredit = size(t.closing);
        t.hasClosingCredit = true;
    } else {
        // An empty closing side comes here as well, so an account that evens out gets a written 0
        // in ZARO_T rather than an empty field.
        t.closingDebit = t.closing;
        t.hasClosingDebit = true;
    }
    return t;
}

void writeLista(const QString& path, const std::vector<Line>& lines)
{
    LedgerTableWriter w;
    w.open(path);
    const int fAccount = fieldIndex(w, "SZAMLASZAM"), fName = fieldIndex(w, "MEGNEVEZES"),
              fSide = fieldIndex(w, "JELLEG"), fOpening = fieldIndex(w, "NYITO"),
              fOpeningDebit = fieldIndex(w, "NYITO_T"), fOpeningCredit = fieldIndex(w, "NYITO_K"),
              fDebit = fieldIndex(w, "TARTOZIK"), fCredit = fieldIndex(w, "KOVETEL"),
              fBalance = fieldIndex(w, "EGYENLEG"), fBalanceSide = fieldIndex(w, "EGYENLEG_J"),
              fClosing = fieldIndex(w, "ZARO"), fClosingSide = fieldIndex(w, "ZARO_J"),
              fClosingDebit = fieldIndex(w, "ZARO_T"), fClosingCredit = fieldIndex(w, "ZARO_K");
    auto latin = [](const QString& s) { return std::string(s.toLatin1().constData()); };
    for (const Line& l : lines) {
        const TrialBalanceLine t = closed(l);
        w.startRow();
        w.put(fAccount, view(l.account));
        w.put(fName, view(l.name));
        const std::string side = latin(t.side), balanceSide = latin(t.balanceSide),
                          closingSide = latin(t.closingSide);
        w.put(fSide, side);
        // An amount without its flag gets no put(), which leaves the field empty in the new row.
        // readLines() turns that back into a false flag.
        if (t.hasOpening)
            w.putHundredths(fOpening, t.opening);
        if (t.hasOpeningDebit)
            w.putHundredths(fOpeningDebit, t.openingDebit);
        if (t.hasOpeningCredit)
            w.putHundredths(fOpeningCredit, t.openingCredit);
        if (t.hasDebit)
            w.putHundredths(fDebit, t.debit);
        if (t.hasCredit)
            w.putHundredths(fCredit, t.credit);
        if (t.hasBalance)
            w.putHundredths(fBalance, t.balance);
        w.put(fBalanceSide, balanceSide);
        // ZARO has no flag and is written for each account, 0 included.
        w.putHundredths(fClosing, t.closing);
        w.put(fClosingSide, closingSide);
        if (t.hasClosingDebit)
            w.putHundredths(fClosingDebit, t.closingDebit);
        if (t.hasClosingCredit)
            w.putHundredths(fClosingCredit, t.closingCredit);
        w.post();
    }
    w.commit();
}

} // namespace

QString classDigit(const QString& entry)
{
    return entry.trimmed().left(1);
}

// "01. január" gives "01". An entry that begins with the dot gives an empty code, the same as one
// without a dot.
QString periodCode(const QString& entry)
{
    const QString t = entry.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : t.left(dot);
}

bool isOpeningPeriod(const QString& entry)
{
    const QString code = periodCode(entry);
    // all_of() is true for an empty range, so without the isEmpty() test an entry with no dot
    // would count as the opening period.
    if (!code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) { return c == QLatin1Char('0'); }))
        return true;
    const QString t = entry.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // The name is what follows the first dot: "13. Nyitó tételek" passes, while "nyitó" with no
    // dot before it has an empty name and fails.
    const QString name = dot < 0 ? QString() : t.mid(dot + 1).trimmed();
    return name.startsWith(QStringLiteral("nyitó"), Qt::CaseInsensitive);
}

QString periodCondition(const QStringList& periodEntries)
{
    QString parts;
    // Codes are filled up with blanks to ten characters, and a longer code stays whole. An entry
    // without a dot is not passed over but compares with ten blanks.
    for (const QString& entry : periodEntries)
        parts += QStringLiteral("IDOSZ_AZ = ") + quoted(periodCode(entry).leftJustified(10, QLatin1Char(' '))) +
                 QStringLiteral(" or ");
    return wrapped(parts);
}

// A match on either account is enough, so an item between classes 3 and 4 is taken whole when just
// 4 is selected.
QString itemClassCondition(const QStringList& classDigits)
{
    QString parts;
    for (const QString& d : classDigits)
        parts += QStringLiteral("(SUBSTRING(TSZAMLA FROM 1 FOR 1) = ") + quoted(d) +
                 QStringLiteral(") or (SUBSTRING(KSZAMLA FROM 1 FOR 1) = ") + quoted(d) +
                 QStringLiteral(") or ");
    return wrapped(parts);
}

// Applied to the side rows after the copy: with just 4 selected, the 381 row of an item 381/454 is
// left out here and the 454 row stays.
QString sideClassCondition(const QStringList& classDigits)
{
    QString parts;
    for (const QString& d : classDigits) {
        const QString one = QStringLiteral("(SUBSTRING(FOKSZAMLA FROM 1 FOR 1) = ") + quoted(d) +
                            QStringLiteral(") or ");
        parts += one + one;
    }
    return wrapped(parts);
}

QString itemQuery(const QString& condition)
{
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(tablePath(QStringLiteral("tblFokarton")));
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    return sql;
}

// Needs a condition that is not empty, since WHERE is written regardless; build() returns NoClass
// before it could pass an empty one.
QString sideQuery(const QString& condition)
{
    return QStringLiteral("SELECT * FROM ") + quoted(tablePath(QStringLiteral("tblFokartonD3"))) +
           QStringLiteral(" WHERE ") + condition;
}

Outcome build(const Request& request)
{
    const QString sideCondition = sideClassCondition(request.classDigits);
    // Without a class the side query could select nothing: the user is asked for more
    // before the items are copied at all.
    if (sideCondition.trimmed().isEmpty())
        return Outcome::NoClass;

    // Comes after the NoClass return, so that outcome closes none of the store's tables. From here
    // on, each way out runs the destructor.
    WorkTables work(request.store);
    LocalSql& query = work.query();

    const QString periods = periodCondition(request.periodEntries);
    const QString classes = itemClassCondition(request.classDigits);
    // Each part brings its own brackets, so AND joins them as wholes: an item must match one of
    // the periods and one of the classes.
    const QString condition = !periods.isEmpty() && !classes.isEmpty()
                                  ? periods + QStringLiteral(" AND ") + classes
                                  : (periods.isEmpty() ? classes : periods);
    const QString first = itemQuery(condition);
    // Called before the query opens, so the caller has the text even of a query that then fails.
    if (request.queryRun)
        request.queryRun(first);
    query.setSql(first);
    query.open();

    const QString fokart3 = tablePath(QStringLiteral("tblFokarton3"));
    const QString fokartd3 = tablePath(QStringLiteral("tblFokartonD3"));
    const QString lista = tablePath(QStringLiteral("tblLista"));
    // The item query is open by now; had it failed, the item tables would still hold the rows of
    // the run before.
    emptyTable(fokart3);
    emptyTable(fokartd3);
    writeItems(query, fokart3, fokartd3);

    const QString second = sideQuery(sideCondition);
    if (request.queryRun)
        request.queryRun(second);
    query.setSql(second);
    query.open();
    // The old result is cleared once the side query has opened; if that query fails, "lista.dbf"
    // still holds the earlier run.
    prepareLista(lista);
    std::vector<Line> lines = addUp(query, request.progress);
    query.close();
    // Compares byte by byte, so "38" comes before "381" and "4" after both. addUp() gives each
    // account one line, so there are no ties.
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.account < b.account; });
    writeLista(lista, lines);
    return Outcome::Done;
}

QList<TrialBalanceLine> readLines(DbfTable& t)
{
    const LedgerTables::Table lista = LedgerTables::byComponent(QStringLiteral("tblLista"));
    // The table may still be open, perhaps on another file, so it is closed before its name and
    // index are changed.
    t.close();
    t.setTableName(AppPaths::path(lista.path));
    t.setIndexFile(AppPaths::path(QStringLiteral("lista.mdx")));
    t.setIndexDefs(lista.tags);
    // This tag is what puts the rows in account order for the loop below.
    t.setIndexName(QStringLiteral("iSZAMLASZAM"));
    t.open();
    auto money = [&](const char* name, qint64& value, bool* has = nullptr) {
        DbfField& f = t.fieldByName(QLatin1String(name));
        // An empty field reads as an amount too, so isNull() is asked separately to tell it from a
        // stored 0.
        value = f.asHundredths();
        if (has)
            *has = !f.isNull();
    };
    QList<TrialBalanceLine> lines;
    for (t.first(); !t.eof(); t.next()) {
        TrialBalanceLine l;
        l.account = t.fieldByName(QStringLiteral("SZAMLASZAM")).asString();
        l.name = t.fieldByName(QStringLiteral("MEGNEVEZES")).asString();
        l.side = t.fieldByName(QStringLiteral("JELLEG")).asString();
        money("NYITO", l.opening, &l.hasOpening);
        money("NYITO_T", l.openingDebit, &l.hasOpeningDebit);
        money("NYITO_K", l.openingCredit, &l.hasOpeningCredit);
        money("TARTOZIK", l.debit, &l.hasDebit);
        money("KOVETEL", l.credit, &l.hasCredit);
        money("EGYENLEG", l.balance, &l.hasBalance);
        l.balanceSide = t.fieldByName(QStringLiteral("EGYENLEG_J")).asString();
        money("ZARO", l.closing);
        l.closingSide = t.fieldByName(QStringLiteral("ZARO_J")).asString();
        money("ZARO_T", l.closingDebit, &l.hasClosingDebit);
        money("ZARO_K", l.closingCredit, &l.hasClosingCredit);
        lines << l;
    }
    t.close();
    return lines;
}

} // namespace TrialBalance
