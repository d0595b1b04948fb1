/*
 * Builds the query texts for the account card and the journal, and turns the rows such a query
 * selects into three tables and their totals. The card's query text does not carry the counter
 * account; that is applied later, line by line, while FillResultTables copies. The copying sorts
 * the rows, writes each one whole, then once per side, and passes both side views to the filter
 * that feeds the card table and the sums. Amounts stay whole fillér from the item's field to the
 * display text. FillResultTables needs the result tables closed, so OpenResultTables belongs after
 * it.
 */
#include "ledger/LedgerCard.h"

#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerAmounts.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/TableImage.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>

namespace LedgerCard {

QString Quoted(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString EntryCode(const QString& entry)
{
    const QString t = entry.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // An entry without a full stop counts as a bare code and is taken whole, unlike in
    // JournalQueryText, where it yields an empty code.
    return dot < 0 ? t : t.left(dot);
}

QString PartnerCode(const QString& entry)
{
    const qsizetype open = entry.lastIndexOf(QLatin1Char('['));
    if (open < 0)
        return QString();
    const qsizetype close = entry.indexOf(QLatin1Char(']'), open + 1);
    return close < 0 ? entry.mid(open + 1) : entry.mid(open + 1, close - open - 1);
}

QString NumberText(qint64 filler)
{
    // The magnitude as unsigned, so the most negative value does not overflow.
    const quint64 abs = filler < 0 ? quint64(0) - quint64(filler) : quint64(filler);
    QString t = QString::number(abs / 100);
    if (const int cents = int(abs % 100); cents != 0) {
        t += QLatin1Char('.') + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
        // Looked at only when there are cents, as a whole amount's own zeros must stay: 123450
        // gives 1234.50 and then 1234.5, while 100000 stays 1000.
        if (t.endsWith(QLatin1Char('0')))
            t.chop(1);
    }
    return filler < 0 ? QLatin1Char('-') + t : t;
}

QString Padded10(const QString& text)
{
    return text.leftJustified(10, QLatin1Char(' '));
}

namespace {

QString dateText(const QDate& d)
{
    return QLatin1Char('"') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('"');
}

QString between(const char* field, const QDate& from, const QDate& to)
{
    return QStringLiteral("(%1 BETWEEN %2 AND %3)")
        .arg(QLatin1String(field), dateText(from), dateText(to));
}

// "(alternative or alternative or " cut by three and closed: a blank stays before ")".
QString alternatives(const QString& listed)
{
    // The three characters cut are the last "or ", so a caller must end its list with " or " and
    // must not pass an empty one; JournalQueryText tests for that first.
    return QLatin1Char('(') + listed.left(listed.size() - 3) + QLatin1Char(')');
}

void add(QString& criteria, const QString& clause)
{
    if (!criteria.isEmpty())
        criteria += QStringLiteral(" AND ");
    criteria += clause;
}

QString selectFrom(const QString& itemsPath)
{
    return QStringLiteral("SELECT * FROM ") + Quoted(itemsPath);
}

} // namespace

// Each ticked criterion adds one bracketed clause and add joins them with AND, so an item must
// meet them all. Codes are padded to ten characters before quoting, while the voucher number is
// only trimmed.
QString CardQueryText(const QString& itemsPath, const Criteria& c)
{
    QString criteria;
    if (c.journal)
        add(criteria, alternatives(QStringLiteral("NAPLO_AZ = ") +
                                   Quoted(Padded10(EntryCode(c.journalEntry))) +
                                   QStringLiteral(" or ")));
    if (c.partner)
        add(criteria, alternatives(QStringLiteral("PARTN_KOD = ") +
                                   Quoted(Padded10(PartnerCode(c.partnerEntry))) +
                                   QStringLiteral(" or ")));
    if (c.account) {
        const QString a = Quoted(Padded10(EntryCode(c.accountEntry)));
        switch (c.accountSide) {
        case Side::Debit:
            add(criteria, QStringLiteral("(TSZAMLA = ") + a + QLatin1Char(')'));
            break;
        case Side::Credit:
            add(criteria, QStringLiteral("(KSZAMLA = ") + a + QLatin1Char(')'));
            break;
        case Side::Both:
            // Each side has its own brackets inside the outer pair, so the two alternatives stay
            // together when further clauses are joined with AND.
            add(criteria, alternatives(QStringLiteral("(TSZAMLA = ") + a + QStringLiteral(") or ") +
                                       QStringLiteral("(KSZAMLA = ") + a + QStringLiteral(") or ")));
            break;
        }
    }
    if (c.voucherNumber)
        add(criteria, QStringLiteral("(BIZONYSZAM = ") + Quoted(c.voucherNumberEntry.trimmed()) +
                          QLatin1Char(')'));
    if (c.voucherDate)
        add(criteria, between("GE_DATUM", c.voucherFrom, c.voucherTo));
    if (c.fulfilmentDate)
        add(criteria, between("TELJ_DATUM", c.fulfilmentFrom, c.fulfilmentTo));
    if (c.paymentDeadline)
        add(criteria, between("FIZHAT_IDO", c.deadlineFrom, c.deadlineTo));
    if (c.valueRange)
        add(criteria, QStringLiteral("(OSSZEG BETWEEN %1 AND %2)")
                          .arg(NumberText(c.valueMin), NumberText(c.valueMax)));

    QString text = selectFrom(itemsPath);
    // The ordering is added only together with a condition. With nothing ticked the text is the
    // bare SELECT, and FillResultTables still sorts the rows by its own key.
    if (!criteria.isEmpty())
        text += QStringLiteral(" WHERE ") + criteria + QStringLiteral(" ORDER BY GE_DATUM, BIZONYSZAM");
    return text;
}

QString JournalQueryText(const QString& itemsPath, const QStringList& tickedJournals,
                         bool dateRange, const QDate& from, const QDate& to)
{
    QString listed;
    for (const QString& entry : tickedJournals) {
        const QString t = entry.trimmed();
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        // An entry without a full stop gives an empty code, which matches no journal.
        const QString code = dot < 0 ? QString() : t.left(dot);
        listed += QStringLiteral("NAPLO_AZ = ") + Quoted(Padded10(code)) + QStringLiteral(" or ");
    }
    // The ticked journals are alternatives to one another, while the date range is joined to the
    // whole bracket with AND. With no journal ticked the query is not limited by journal at all,
    // rather than selecting nothing.
    QString condition = listed.isEmpty() ? QString() : alternatives(listed);
    if (dateRange)
        add(condition, between("GE_DATUM", from, to));
    QString text = selectFrom(itemsPath);
    if (!condition.isEmpty())
        text += QStringLiteral(" WHERE ") + condition;
    return text;
}

QString ItemsPath()
{
    return AppPaths::path(LedgerTables::byComponent(QStringLiteral("tblFokarton")).path);
}

ResultTables ResultTablePaths()
{
    auto path = [](const char* component) {
        return AppPaths::path(LedgerTables::byComponent(QLatin1String(component)).path);
    };
    return {path("tblFokarton2"), path("tblFokartonD"), path("tblFokartonD2")};
}

void OpenResultTables(Tdm& store)
{
    for (const auto& [table, component] :
         {std::pair{store.tblFokarton2, "tblFokarton2"}, std::pair{store.tblFokartonD, "tblFokartonD"},
          std::pair{store.tblFokartonD2, "tblFokartonD2"}}) {
        const LedgerTables::Table t = LedgerTables::byComponent(QLatin1String(component));
        table->setIndexDefs(t.tags);
        // The index file takes the table's path with its last four characters replaced, so the
        // path must end in a suffix of that length: fokart2.dbf gives fokart2.mdx.
        Tdm::OpenTable(table, t.path, t.path.left(t.path.size() - 4) + QStringLiteral(".mdx"),
                       QStringLiteral("iBIZSZAM"));
    }
}

QString ForintText(qint64 filler)
{
    return LedgerAmountText(filler) + QStringLiteral(" ft");
}

QString BalanceText(qint64 debit, qint64 credit)
{
    // The smaller sum is taken from the larger: debit 10000 and credit 25000 give "150 ft".
    return ForintText(debit > credit ? debit - credit : credit - debit);
}

// ---------------------------------------------------------------- result tables

namespace {

bool isBlankByte(unsigned char c)
{
    // What trimming a text removes: ASCII white space and the no-break space.
    return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0xa0;
}

// The result points into the caller's bytes and copies nothing, so it must not outlive them. An
// all-blank field gives an empty view.
std::string_view trimmedBytes(const char* p, int len)
{
    int b = 0, e = len;
    while (b < e && isBlankByte(static_cast<unsigned char>(p[b])))
        ++b;
    while (e > b && isBlankByte(static_cast<unsigned char>(p[e - 1])))
        --e;
    return std::string_view(p + b, size_t(e - b));
}

// Turns a missing field into an error naming the field and the file. FillResultTables looks up its
// fields through this before it appends the first row.
int fieldOf(const RecordStore& store, const char* name)
{
    const int f = store.fieldIndex(QLatin1String(name));
    if (f < 0)
        throw DbfError(QStringLiteral("Hiányzik a(z) %1 mező").arg(QLatin1String(name)),
                       store.fileName());
    return f;
}

// One source text field copied, trimmed, into one target field.
struct TextCopy
{
    int from = 0, fromLength = 0;
    int to = 0, toLength = 0;
};

// One result table written through the engine's batch of appends.
class BatchWriter
{
public:
    // The table is emptied before the batch begins, so undoing the batch leads back to an empty
    // table and not to its earlier contents.
    explicit BatchWriter(const QString& path) : m_path(path)
    {
        m_file = DbfFile::acquire(path, true, true);
        m_file->replaceWith(m_file->emptyImage());
        m_file->beginBatch();
    }
    // Leaving without a commit, as when an exception passes through, undoes the appends.
    ~BatchWriter()
    {
        if (m_file && m_file->inBatch())
            m_file->rollbackBatch();
    }
    DbfFile& file() { return *m_file; }
    const QString& path() const { return m_path; }
    void append(const QByteArray& row)
    {
        static const QHash<int, QString> noMemos;
        m_file->append(row, noMemos);
        ++m_rows;
    }
    qint64 rows() const { return m_rows; }
    void commit() { m_file->commitBatch(); }

private:
    QString m_path;
    std::shared_ptr<DbfFile> m_file;
    qint64 m_rows = 0;
};

bool sameBytes(std::string_view a, const QByteArray& b)
{
    return a.size() == size_t(b.size()) && std::memcmp(a.data(), b.constData(), a.size()) == 0;
}

} // namespace

Totals FillResultTables(const RecordStore& items, const std::vector<int>& rows,
                        const ResultTables& tables, const LineFilter& filter)
{
    // The three tables are emptied first; each holds its rows only once the whole copy
    // went through (a failure leaves them empty, never half filled).
    BatchWriter rowsOut(tables.rows);
    BatchWriter sidesOut(tables.sides);
    BatchWriter linesOut(tables.lines);
    const RecordStore& target = rowsOut.file();
    // Field offsets are taken from the rows table alone, and the records built with them go into
    // all three tables, so the record lengths must agree before anything is copied.
    for (BatchWriter* w : {&sidesOut, &linesOut})
        if (w->file().recordLength() != target.recordLength())
            throw DbfError(QStringLiteral("A munkatábla szerkezete eltér"), w->path());

    auto copy = [&](const char* from, const char* to) {
        const int f = fieldOf(items, from);
        const int t = fieldOf(target, to);
        return TextCopy{items.fieldOffset(f), items.fields()[f].length, target.fieldOffset(t),
                        target.fields()[t].length};
    };
    const bool card = filter.cardFields;
    const TextCopy voucher = copy("BIZONYSZAM", "BIZONYSZAM");
    const TextCopy date = copy("GE_DATUM", "GE_DATUM");
    // The source fields differ between card and journal, but the target fields are the same, so
    // the filter and the exchange of sides work alike for both.
    const TextCopy debitAccount = copy(card ? "TSZAMLA" : "T_SZAMLA", "T_SZAMLA");
    const TextCopy creditAccount = copy(card ? "KSZAMLA" : "K_SZAMLA", "K_SZAMLA");
    std::vector<TextCopy> others = {copy("SZOVEG", "SZOVEG"), copy("PARTN_KOD", "PARTNER"),
                                    copy("PARTN_MNEV", "PARTN_MNEV"), copy("NAPLO", "NAPLO")};
    if (card)
        for (const auto& [from, to] : {std::pair{"TELJ_DATUM", "TELJ_DATUM"},
                                       std::pair{"FIZHAT_IDO", "FIZHAT_IDO"},
                                       std::pair{"ROGZ_KOD", "ROGZ_KOD"},
                                       std::pair{"ROGZITVE", "ROGZITVE"}})
            others.push_back(copy(from, to));
    const int amountField = fieldOf(items, "OSSZEG");
    const FieldDef amountDef = items.fields()[amountField];
    const int amountAt = items.fieldOffset(amountField);
    const int debitField = fieldOf(target, "OSSZEG_T");
    const int creditField = fieldOf(target, "OSSZEG_K");
    const FieldDef debitDef = target.fields()[debitField];
    const FieldDef creditDef = target.fields()[creditField];
    const int debitAt = target.fieldOffset(debitField);
    const int creditAt = target.fieldOffset(creditField);

    // The tables' index: voucher date then voucher number as the rows hold them (trimmed,
    // cut to their width, blank padded); rows of equal keys keep the query's order.
    const int keyLength = date.toLength + voucher.toLength;
    const size_t n = rows.size();
    // Row i owns the slice starting at i * keyLength. The blanks set here are the padding for
    // values shorter than their field. The date takes the front of the slice, so one memcmp orders
    // by date first and by voucher number within a date.
    std::vector<char> keys(n * size_t(keyLength), ' ');
    for (size_t i = 0; i < n; ++i) {
        const char* rec = items.record(rows[i]);
        char* k = keys.data() + i * size_t(keyLength);
        const std::string_view d = trimmedBytes(rec + date.from, date.fromLength);
        std::memcpy(k, d.data(), std::min(d.size(), size_t(date.toLength)));
        const std::string_view v = trimmedBytes(rec + voucher.from, voucher.fromLength);
        std::memcpy(k + date.toLength, v.data(), std::min(v.size(), size_t(voucher.toLength)));
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::memcmp(keys.data() + size_t(a) * size_t(keyLength),
                           keys.data() + size_t(b) * size_t(keyLength), size_t(keyLength)) < 0;
    });
    // Swapping with an empty vector gives the memory back before the copying starts; clear would
    // keep the capacity.
    std::vector<char>().swap(keys);

    const QByteArray account = Cp1250::encode(filter.account.trimmed());
    const QByteArray counter = Cp1250::encode(filter.counterCode.trimmed());
    // Decides whether one side view becomes a card line. The account tested is the one in the
    // T_SZAMLA position, where the credit view puts the item's credit account, so the same test
    // serves both views.
    auto keep = [&](const QByteArray& line, qint64 debit, qint64 credit) {
        const std::string_view own = trimmedBytes(line.constData() + debitAccount.to, debitAccount.toLength);
        switch (filter.lines) {
        case LineFilter::Lines::All:
            return true;
        case LineFilter::Lines::CustomersSuppliers:
            return own.substr(0, 3) == "311" || own.substr(0, 2) == "45";
        case LineFilter::Lines::Account:
            break;
        }
        if (!sameBytes(own, account))
            return false;
        if (!filter.counterAccount)
            return true;
        const std::string_view other =
            trimmedBytes(line.constData() + creditAccount.to, creditAccount.toLength);
        if (!sameBytes(other, counter))
            return false;
        // The side is read from the amounts: Side::Credit keeps a credit view, in which the chosen
        // account was the item's credit account and the counter account its debit account. A zero
        // or absent amount fails all three choices, although without a counter account the same
        // line would be kept.
        switch (filter.counterSide) {
        case Side::Credit:
            return credit != 0;
        case Side::Debit:
            return debit != 0;
        case Side::Both:
            break;
        }
        return debit != 0 || credit != 0;
    };

    Totals totals;
    QByteArray row = target.blankRecord();
    QByteArray line = target.blankRecord();
    // Blanks the whole field first, so a short value leaves nothing behind it, and cuts a long one
    // at the field's width.
    auto put = [&](QByteArray& r, int at, int length, std::string_view bytes) {
        std::memset(r.data() + at, ' ', size_t(length));
        std::memcpy(r.data() + at, bytes.data(), std::min(bytes.size(), size_t(length)));
    };
    auto putAmount = [&](QByteArray& r, const FieldDef& def, int at, bool present, qint64 v) {
        if (present)
            FieldCodec::putHundredths(def, r.data() + at, v, tables.rows);
        else
            std::memset(r.data() + at, ' ', size_t(def.length));
    };
    // An item of 500,00 with debit account 311 and credit account 911 gives one row with the
    // amount in both amount fields and two side lines: 311/911 with the debit amount, 911/311 with
    // the credit amount. A card for 911 without a counter account keeps just the second and adds
    // 50000 to totals.credit.
    for (int i : order) {
        const char* rec = items.record(rows[size_t(i)]);
        std::memset(row.data(), ' ', size_t(row.size()));
        for (const TextCopy* c : {&voucher, &date, &debitAccount, &creditAccount})
            put(row, c->to, c->toLength, trimmedBytes(rec + c->from, c->fromLength));
        for (const TextCopy& c : others)
            put(row, c.to, c.toLength, trimmedBytes(rec + c.from, c.fromLength));
        qint64 amount = 0;
        const bool present = FieldCodec::scaled(amountDef, rec + amountAt, 2, &amount);
        // An absent amount is written as a blank field but counts as 0 in the sums and in the
        // tests of keep.
        if (!present)
            amount = 0;
        putAmount(row, debitDef, debitAt, present, amount);
        putAmount(row, creditDef, creditAt, present, amount);
        rowsOut.append(row);

        // The debit view: the accounts as they are, the amount on the debit side.
        line = row;
        line.detach();
        putAmount(line, creditDef, creditAt, false, 0);
        sidesOut.append(line);
        if (keep(line, amount, 0)) {
            linesOut.append(line);
            totals.debit += amount;
        }
        // The credit view: the accounts exchanged, the amount on the credit side.
        const QByteArray debitBytes(row.constData() + debitAccount.to, debitAccount.toLength);
        // Both accounts are read from row, which the debit view left unchanged; line loses its
        // debit account in this first copy. The exchange relies on the two account fields having
        // the same width.
        std::memcpy(line.data() + debitAccount.to, row.constData() + creditAccount.to,
                    size_t(creditAccount.toLength));
        std::memcpy(line.data() + creditAccount.to, debitBytes.constData(), size_t(debitAccount.toLength));
        putAmount(line, debitDef, debitAt, false, 0);
        putAmount(line, creditDef, creditAt, present, amount);
        sidesOut.append(line);
        if (keep(line, 0, amount)) {
            linesOut.append(line);
            totals.credit += amount;
        }
    }
    // No commit starts before the last row is appended, so an error during the copying finds all
    // three batches still open and the destructors undo them.
    rowsOut.commit();
    sidesOut.commit();
    linesOut.commit();
    totals.rows = rowsOut.rows();
    totals.lines = linesOut.rows();
    return totals;
}

} // namespace LedgerCard
