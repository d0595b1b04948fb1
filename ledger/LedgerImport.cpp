#include "ledger/LedgerImport.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "ledger/LedgerTableWriter.h"
#include "ledger/LedgerTables.h"
#include "ledger/LedgerXmlReader.h"
#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/files/FileSet.h"
#include "platform/files/NoFollow.h"
#include "platform/files/SystemError.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

std::function<bool(int)>& swapStepSeam()
{
    static std::function<bool(int)> seam;
    return seam;
}

// The test seam at a step of the swap: false fails that step as a failed rename would.
void swapStep(int step)
{
    if (swapStepSeam() && !swapStepSeam()(step))
        throw FileSetError(QStringLiteral("A fájlcsere %1. lépése nem sikerült.").arg(step));
}

// A file of the new set could not be written or put in place.
class StoreError : public std::runtime_error, public ErrorDetails
{
public:
    explicit StoreError(const QString& reason, const QString& details = {})
        : std::runtime_error(reason.toStdString())
        , m_reason(reason)
    {
        setDetails(details);
    }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};


// The tables of the file itself and the joined items come first in the catalogue; the
// controller's reading makes and replaces only these.
constexpr int kReadingTables = 13;

QString storeFailure(const QString& reason)
{
    return QStringLiteral("A főkönyvi adatok tárolása nem sikerült: ") + reason
           + QStringLiteral("\r\n\r\nA korábbi adatok változatlanok maradtak.");
}

// ---------------------------------------------------------------- bytes

inline bool blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmedView(const char* p, int n)
{
    int b = 0, e = n;
    while (b < e && blank(p[b]))
        ++b;
    while (e > b && blank(p[e - 1]))
        --e;
    return std::string_view(p + b, size_t(e - b));
}

std::string_view rightTrimmedView(const char* p, int n)
{
    while (n > 0 && blank(p[n - 1]))
        --n;
    return std::string_view(p, size_t(n));
}

// "yyyy-mm-dd" (any separators) that names a real day.
QDate dateOf(std::string_view t)
{
    if (t.size() < 10)
        return {};
    auto num = [&](size_t from, size_t len, int* out) {
        int v = 0;
        for (size_t k = from; k < from + len; ++k) {
            if (t[k] < '0' || t[k] > '9')
                return false;
            v = v * 10 + (t[k] - '0');
        }
        *out = v;
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (t.size() != 10 || !num(0, 4, &y) || !num(5, 2, &m) || !num(8, 2, &d))
        return {};
    return QDate(y, m, d);
}

// ---------------------------------------------------------------- progress

class Progress
{
public:
    explicit Progress(const std::function<void(LedgerGauge, qint64, qint64)>& fn)
        : m_fn(fn)
    {
    }
    void operator()(LedgerGauge g, qint64 pos, qint64 max, bool final = false)
    {
        if (!m_fn)
            return;
        if (!final && m_clock.isValid() && m_clock.elapsed() < 50)
            return;
        m_fn(g, pos, max);
        m_clock.start();
    }
    // Cheap enough for a loop over millions of rows: the clock is looked at every
    // 256th call.
    void tick(LedgerGauge g, qint64 pos, qint64 max)
    {
        if (m_fn && (pos & 0xFF) == 0)
            (*this)(g, pos, max);
    }

private:
    const std::function<void(LedgerGauge, qint64, qint64)>& m_fn;
    QElapsedTimer m_clock;
};

// ---------------------------------------------------------------- lookups

struct Named
{
    std::string first;  // account number, or the name
    std::string second; // account name
};

struct Voucher
{
    char naplo[3];
    char bizszam[15];
    char datum[10];
    char idoszak[3];
};

// Of equal keys the first row wins, as a keyed search on the index would find it.
template<class V>
using KeyMap = std::unordered_map<std::string, V>;

// Field positions of the layouts (the order of LedgerTables).
namespace T { // Tetelek
enum { bizid, tetid, szoveg, tartozik, kovetel, osszeg, devosszeg, devnem, afaalap, afakulcs,
       partner, puazo, teljdatum, fizdatum, szt, sztetid, rogzito, rogzitve };
}
namespace F { // fokarton
enum { BIZONY_AZ, NAPLO_AZ, NAPLO, BIZONYSZAM, GE_DATUM, IDOSZ_AZ, IDOSZAK, TETEL_AZ, SZOVEG,
       T_SZAMLA, TSZAMLA, T_MEGNEV, K_SZAMLA, KSZAMLA, K_MEGNEV, OSSZEG, OSSZEG_DEV, DEVIZANE,
       AFA_ALAP, AFA_KULCS, PARTN_KOD, PARTN_MNEV, PENZ_U_AZ, TELJ_DATUM, FIZHAT_IDO, SZT_TETEL,
       SZT_TETELA, ROGZ_KOD, ROGZITO, ROGZITVE, Count };
}

// ---------------------------------------------------------------- the import

class Import : public LedgerXmlSink
{
public:
    Import(const LedgerImportRequest& req, LedgerImportOutput& out)
        : m_req(req)
        , m_out(out)
        , m_progress(req.progress)
    {
    }
    ~Import() override { discard(); }

    void run();

private:
    // reading pass
    void record(const LedgerRecord& r) override;
    void error(const LedgerErrorRow& e) override;
    bool companyRead(const LedgerReadSummary& s) override;
    // A text of the file as a caption, a box or a label may show it: no longer than the
    // field of `component` that stores it.
    QString shown(const QString& text, const char* component, int field);
    // Creates the staging tables and opens the reading's writers (once).
    void makeStaging();
    void sectionStarted(LedgerSection section) override;

    void writeValues(LedgerTableWriter& w, const LedgerRecord& r);
    void remember(const LedgerRecord& r, LedgerTableWriter& w);
    void writeControlRows(const LedgerReadSummary& s);
    void join();
    void walkAndExport(const LedgerReadSummary& s);
    void makeLists();
    void swap();
    void discard();

    QString staged(const QString& relative) const
    {
        return m_staging + QLatin1Char('/') + AppPaths::native(relative);
    }
    LedgerTableWriter& writer(const QString& component) { return m_writers[component]; }

    const LedgerImportRequest& m_req;
    LedgerImportOutput& m_out;
    Progress m_progress;
    std::unique_ptr<FileSet> m_set; // "ledger", in Data: held for the whole import
    QString m_staging;
    QString m_clientCode;
    std::map<QString, LedgerTableWriter> m_writers;
    int m_tablesStep = 0;
    bool m_staged = false;
    std::vector<LedgerRecord> m_early; // records read before the staging tables exist
    qint64 m_itemsRead = 0;
    QElapsedTimer m_keepAlive;

    std::vector<LedgerRecord> m_counts;
    bool m_haveCompany = false;
    std::string m_companyName, m_tol, m_ig; // of the first stored company record
    QString m_storedTol, m_storedIg;
    // A name and a tax number are only handed on as a pair of one block: the current
    // block's tax number as stored, the last block's pair and the last named block's.
    QString m_blockTax;
    bool m_replaying = false;
    QString m_lastTax;
    QString m_namedName, m_namedTax;

    KeyMap<std::string> m_journals, m_periods, m_partners, m_recorders;
    KeyMap<Named> m_accounts;
    KeyMap<Voucher> m_vouchers;

    struct OrderKey
    {
        char key[15];
        quint32 row;
    };
    std::vector<OrderKey> m_order;

    struct ViewHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
    };
    struct Seen
    {
        std::unordered_set<std::string, ViewHash, std::equal_to<>> set;
        std::string last;
    };
    Seen m_seenDebit, m_seenCredit, m_seenPeriod, m_seenJournal, m_seenPartner;
    std::unordered_set<std::string> m_accountSet, m_periodSet, m_journalSet, m_partnerSet;
    // Voucher numbers come in index order, so equal ones follow each other; the few
    // equal after trimming only are removed when the list is sorted.
    std::vector<std::string> m_voucherNumbers;
    QDate m_first, m_last;
};

void Import::writeValues(LedgerTableWriter& w, const LedgerRecord& r)
{
    w.startRow();
    for (size_t i = 0; i < r.values.size(); ++i) {
        const LedgerValue& v = r.values[i];
        if (!v.set)
            continue;
        const int f = int(i);
        if (v.hasNumber) {
            if (w.def(f).type == FieldType::Integer)
                w.putInteger(f, v.number);
            else
                w.putHundredths(f, v.number);
        } else if (!v.text.isEmpty()) {
            w.putText(f, v.text);
        }
    }
}

// The stored value of a field of the row just written, as bytes.
static std::string_view fieldBytes(LedgerTableWriter& w, const QByteArray& row, int f)
{
    return std::string_view(row.constData() + w.offset(f), size_t(w.def(f).length));
}

void Import::remember(const LedgerRecord& r, LedgerTableWriter& w)
{
    // The row as stored, so lookups compare what the tables hold.
    const QByteArray& row = w.row();
    auto key = [&](int f) {
        const std::string_view k = fieldBytes(w, row, f);
        return std::string(rightTrimmedView(k.data(), int(k.size())));
    };
    auto trimmed = [&](int f) {
        const std::string_view k = fieldBytes(w, row, f);
        return std::string(trimmedView(k.data(), int(k.size())));
    };
    switch (r.section) {
    case LedgerSection::Journals:
        m_journals.try_emplace(key(0), trimmed(1));
        break;
    case LedgerSection::Periods:
        m_periods.try_emplace(key(0), trimmed(1));
        break;
    case LedgerSection::Accounts:
        m_accounts.try_emplace(key(0), Named{trimmed(1), trimmed(2)});
        break;
    case LedgerSection::Partners:
        m_partners.try_emplace(key(0), trimmed(2));
        break;
    case LedgerSection::Recorders:
        m_recorders.try_emplace(key(0), trimmed(2));
        break;
    case LedgerSection::Vouchers: {
        Voucher v;
        std::memcpy(v.naplo, row.constData() + w.offset(1), 3);
        std::memcpy(v.bizszam, row.constData() + w.offset(2), 15);
        std::memcpy(v.datum, row.constData() + w.offset(3), 10);
        std::memcpy(v.idoszak, row.constData() + w.offset(4), 3);
        m_vouchers.try_emplace(key(0), v);
        break;
    }
    default:
        break;
    }
}

void Import::record(const LedgerRecord& r)
{
    // a replayed record was met already; its block's question may have passed
    if (r.section == LedgerSection::Company && !m_replaying) {
        const QList<FieldDef> fields = LedgerTables::byComponent(QStringLiteral("tblCegadatok")).fields;
        QByteArray b = Cp1250::encode(r.values[1].text);
        b.truncate(fields.value(1).length);
        m_blockTax = Cp1250::decode(b.constData(), int(b.size())).trimmed();
    }
    if (!m_staged) {
        // the header and the company of the first block, before the question
        m_early.push_back(r);
        return;
    }
    switch (r.section) {
    case LedgerSection::Header:
        writeValues(writer(QStringLiteral("tblXMLAdatok")), r);
        writer(QStringLiteral("tblXMLAdatok")).post();
        break;
    case LedgerSection::Company: {
        LedgerTableWriter& w = writer(QStringLiteral("tblCegadatok"));
        writeValues(w, r);
        w.post();
        if (!m_haveCompany) {
            m_haveCompany = true;
            auto stored = [&](int f) {
                QByteArray b = Cp1250::encode(r.values[size_t(f)].text);
                b.truncate(w.def(f).length);
                return b;
            };
            const QByteArray nev = stored(0), tol = stored(2), ig = stored(3);
            auto text = [](const QByteArray& b) { return Cp1250::decode(b.constData(), int(b.size())).trimmed(); };
            m_storedTol = text(tol);
            m_storedIg = text(ig);
            m_companyName = std::string(trimmedView(nev.constData(), int(nev.size())));
            m_tol = std::string(rightTrimmedView(tol.constData(), int(tol.size())));
            m_ig = std::string(rightTrimmedView(ig.constData(), int(ig.size())));
        }
        break;
    }
    case LedgerSection::Groups:
        writeValues(writer(QStringLiteral("tblSzSzamCsop")), r);
        writer(QStringLiteral("tblSzSzamCsop")).post();
        break;
    case LedgerSection::Counts:
        m_counts.push_back(r);
        break;
    case LedgerSection::Journals:
    case LedgerSection::Periods:
    case LedgerSection::Accounts:
    case LedgerSection::Partners:
    case LedgerSection::Recorders:
    case LedgerSection::Vouchers: {
        static const char* const components[] = {"tblNaplok", "tblIdoszakok", "tblSzamlaszamok",
                                                 "tblPartnerek", "tblRogzitok", "tblBizonylatok"};
        const int k = int(r.section) - int(LedgerSection::Journals);
        LedgerTableWriter& w = writer(QString::fromLatin1(components[k]));
        writeValues(w, r);
        w.post();
        remember(r, w);
        break;
    }
    case LedgerSection::Items: {
        LedgerTableWriter& w = writer(QStringLiteral("tblTetelek"));
        writeValues(w, r);
        w.post();
        ++m_itemsRead;
        // a long item list still lets the window breathe
        if ((m_itemsRead & 0x3FF) == 0)
            m_progress(LedgerGauge::Tables, m_tablesStep, 10);
        break;
    }
    }
}

void Import::error(const LedgerErrorRow& e)
{
    makeStaging(); // the reader writes none before the question; made here all the same
    LedgerTableWriter& w = writer(QStringLiteral("tblHiba"));
    w.startRow();
    w.putText(0, e.status);
    w.putText(1, e.message);
    w.putInteger(2, e.line);
    w.putText(3, e.faulty);
    w.putText(4, e.bizid);
    w.putText(5, e.tetid);
    w.post();
    ++m_out.errorRows;
}

QString Import::shown(const QString& text, const char* component, int field)
{
    const QList<FieldDef> fields = LedgerTables::byComponent(QString::fromLatin1(component)).fields;
    return LedgerImport::cutToWidth(text, fields.value(field).length);
}

bool Import::companyRead(const LedgerReadSummary& s)
{
    // A name of megabytes would take a message box minutes to lay out.
    const QString name = shown(s.companyName, "tblCegadatok", 0);
    // A block whose company section did not close stored no record: its tax number is
    // its own, empty, never the block's before.
    const QString tax = std::exchange(m_blockTax, QString());
    m_lastTax = tax;
    if (!name.isEmpty()) {
        m_namedName = name;
        m_namedTax = tax;
    }
    if (m_req.confirm) {
        if (!m_req.confirm(m_req.questionText ? m_req.questionText(name, s.tol, s.ig)
                                              : LedgerImport::question(name, s.tol, s.ig)))
            return false;
    }
    makeStaging();
    return true;
}

void Import::sectionStarted(LedgerSection section)
{
    if (section == LedgerSection::Groups)
        m_tablesStep = 1;
    else if (section == LedgerSection::Counts)
        m_tablesStep = 2;
    else
        m_tablesStep = 3 + int(section) - int(LedgerSection::Journals);
    m_progress(LedgerGauge::Tables, m_tablesStep, 10);
}

void Import::writeControlRows(const LedgerReadSummary& s)
{
    LedgerTableWriter& w = writer(QStringLiteral("tblEllenorzes"));
    const QString checked = QStringLiteral("ellenőrzött");
    if (m_counts.empty()) {
        w.startRow();
        w.putText(0, checked);
        w.post();
    }
    for (size_t i = 0; i < m_counts.size(); ++i) {
        writeValues(w, m_counts[i]);
        if (i == 0)
            w.putText(0, checked);
        w.post();
    }
    w.startRow();
    w.putText(0, QStringLiteral("tényleges"));
    for (int k = 0; k < 7; ++k)
        w.putInteger(1 + k, std::min<qint64>(s.actualCounts[size_t(k)], INT32_MAX));
    w.post();
}

void Import::join()
{
    LedgerTableWriter& items = writer(QStringLiteral("tblTetelek"));
    LedgerTableWriter& out = writer(QStringLiteral("tblFokarton"));
    DbfFile& src = items.file();
    const qint64 total = src.count();
    m_order.clear();
    m_order.reserve(size_t(total));
    auto in = [&](const char* rec, int f) {
        return std::string_view(rec + items.offset(f), size_t(items.def(f).length));
    };
    auto lookupKey = [](std::string_view field) { return std::string(trimmedView(field.data(), int(field.size()))); };
    std::string key;
    m_progress(LedgerGauge::Join, 0, total, true);
    for (qint64 r = 0; r < total; ++r) {
        const char* rec = src.record(int(r));
        out.startRow();
        out.put(F::BIZONY_AZ, in(rec, T::bizid));
        key = lookupKey(in(rec, T::bizid));
        const auto voucher = m_vouchers.find(key);
        if (const auto v = voucher; v != m_vouchers.end()) {
            const Voucher& b = v->second;
            out.put(F::NAPLO_AZ, std::string_view(b.naplo, 3));
            out.put(F::BIZONYSZAM, std::string_view(b.bizszam, 15));
            out.put(F::GE_DATUM, std::string_view(b.datum, 10));
            out.put(F::IDOSZ_AZ, std::string_view(b.idoszak, 3));
            if (const auto j = m_journals.find(std::string(trimmedView(b.naplo, 3))); j != m_journals.end())
                out.put(F::NAPLO, j->second);
            if (const auto p = m_periods.find(std::string(trimmedView(b.idoszak, 3))); p != m_periods.end())
                out.put(F::IDOSZAK, p->second);
        }
        out.put(F::TETEL_AZ, in(rec, T::tetid));
        out.put(F::SZOVEG, in(rec, T::szoveg));
        out.put(F::T_SZAMLA, in(rec, T::tartozik));
        if (const auto a = m_accounts.find(lookupKey(in(rec, T::tartozik))); a != m_accounts.end()) {
            out.put(F::TSZAMLA, a->second.first);
            out.put(F::T_MEGNEV, a->second.second);
        }
        out.put(F::K_SZAMLA, in(rec, T::kovetel));
        if (const auto a = m_accounts.find(lookupKey(in(rec, T::kovetel))); a != m_accounts.end()) {
            out.put(F::KSZAMLA, a->second.first);
            out.put(F::K_MEGNEV, a->second.second);
        }
        // same width and decimals: the exact text is copied as it stands
        out.put(F::OSSZEG, in(rec, T::osszeg));
        out.put(F::OSSZEG_DEV, in(rec, T::devosszeg));
        out.put(F::DEVIZANE, in(rec, T::devnem));
        out.put(F::AFA_KULCS, in(rec, T::afakulcs));
        out.put(F::PARTN_KOD, in(rec, T::partner));
        if (const auto p = m_partners.find(lookupKey(in(rec, T::partner))); p != m_partners.end())
            out.put(F::PARTN_MNEV, p->second);
        out.put(F::PENZ_U_AZ, in(rec, T::puazo));
        out.put(F::TELJ_DATUM, in(rec, T::teljdatum));
        out.put(F::FIZHAT_IDO, in(rec, T::fizdatum));
        out.put(F::SZT_TETEL, in(rec, T::szt));
        if (trimmedView(rec + items.offset(T::szt), 1) == "I")
            out.put(F::SZT_TETELA, in(rec, T::tetid));
        out.put(F::ROGZ_KOD, in(rec, T::rogzito));
        if (const auto p = m_recorders.find(lookupKey(in(rec, T::rogzito))); p != m_recorders.end())
            out.put(F::ROGZITO, p->second);
        out.put(F::ROGZITVE, in(rec, T::rogzitve));
        out.post();

        OrderKey k;
        // the stored value, blanks included: the index orders the bytes as they stand
        std::memset(k.key, ' ', sizeof k.key);
        if (voucher != m_vouchers.end())
            std::memcpy(k.key, voucher->second.bizszam, sizeof k.key);
        k.row = quint32(r);
        m_order.push_back(k);
        m_progress.tick(LedgerGauge::Join, r, total);
    }
    m_progress(LedgerGauge::Join, total, total, true);
    out.commit();
    if (m_req.tablesOnly)
        return; // no walk follows
    // the order of index "i_bizonyszam": stored bytes, equal numbers in build order
    // the lookups are done with; their memory goes before the walk
    KeyMap<Voucher>().swap(m_vouchers);
    KeyMap<Named>().swap(m_accounts);
    KeyMap<std::string>().swap(m_partners);
    std::sort(m_order.begin(), m_order.end(), [](const OrderKey& a, const OrderKey& b) {
        const int c = std::memcmp(a.key, b.key, sizeof a.key);
        return c != 0 ? c < 0 : a.row < b.row;
    });
}

// The outside tool's record of one joined item.
static void appendExportRecord(QByteArray& line, const DbfFile& file, const char* rec)
{
    const QList<FieldDef>& fields = file.fields();
    for (int f = 0; f < fields.size(); ++f) {
        const FieldDef& def = fields[f];
        const char* p = rec + file.fieldOffset(f);
        if (def.type == FieldType::Numeric) {
            qint64 v = 0;
            char buf[32];
            char* end = buf + sizeof buf;
            char* q = end;
            if (!FieldCodec::scaled(def, p, 2, &v)) {
                q -= 4;
                std::memcpy(q, "0.00", 4);
            } else {
                // "#########.00": no leading zero, so zero is ".00"
                const bool neg = v < 0;
                quint64 m = neg ? quint64(0) - quint64(v) : quint64(v);
                *--q = char('0' + m % 10);
                m /= 10;
                *--q = char('0' + m % 10);
                m /= 10;
                *--q = '.';
                for (; m > 0; m /= 10)
                    *--q = char('0' + m % 10);
                if (neg)
                    *--q = '-';
            }
            const qsizetype len = end - q;
            // a text longer than its slot is written whole and the record grows
            if (len < 12)
                line.append(12 - len, ' ');
            line.append(q, len);
        } else {
            const std::string_view t = trimmedView(p, def.length);
            line.append(t.data(), qsizetype(t.size()));
            line.append(def.length - qsizetype(t.size()), ' ');
        }
    }
    line += "\r\n";
}

void Import::walkAndExport(const LedgerReadSummary& s)
{
    LedgerTableWriter& fok = writer(QStringLiteral("tblFokarton"));
    DbfFile& file = fok.file();
    const QString exportPath = staged(LedgerImport::exportFile(m_clientCode));
    QDir().mkpath(QFileInfo(exportPath).absolutePath());
    QFile out(exportPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StoreError(exportPath + QStringLiteral(": ") + FileErrorText(out), out.errorString());
    QByteArray buf;
    constexpr qsizetype kFlush = 1 << 20;
    buf.reserve(kFlush + 4096);
    auto flush = [&] {
        if (!buf.isEmpty() && out.write(buf) != buf.size())
            throw StoreError(exportPath + QStringLiteral(": ") + FileErrorText(out), out.errorString());
        buf.resize(0);
    };
    buf += Cp1250::encode(m_clientCode);
    if (m_haveCompany) {
        buf.append(m_tol.data(), qsizetype(m_tol.size()));
        buf.append(m_ig.data(), qsizetype(m_ig.size()));
        buf.append(m_companyName.data(), qsizetype(m_companyName.size()));
    }
    buf += "\r\n";
    buf += Cp1250::encode(s.creationStamp);
    buf += "\r\n";

    auto field = [&](const char* rec, int f) {
        return trimmedView(rec + fok.offset(f), fok.def(f).length);
    };
    const qint64 total = qint64(m_order.size());
    m_progress(LedgerGauge::Walk, 0, total, true);
    std::string entry;
    static const std::string kHundredBlanks(100, ' ');
    for (qint64 i = 0; i < total; ++i) {
        const char* rec = file.record(int(m_order[size_t(i)].row));
        // bounds: only voucher dates that are real days
        const QDate d = dateOf(field(rec, F::GE_DATUM));
        if (d.isValid()) {
            if (!m_first.isValid() || d < m_first)
                m_first = d;
            if (!m_last.isValid() || d > m_last)
                m_last = d;
        }
        // An entry is made of adjacent fields of the row: their stored bytes say whether
        // it was met already, so most rows build no entry at all.
        auto add = [&](Seen& seen, int firstField, int lastField,
                       std::unordered_set<std::string>& set, std::initializer_list<std::string_view> parts) {
            const std::string_view raw(rec + fok.offset(firstField),
                                       size_t(fok.offset(lastField) + fok.def(lastField).length - fok.offset(firstField)));
            // rows of one voucher follow each other and mostly repeat the previous row
            if (raw == std::string_view(seen.last))
                return;
            seen.last.assign(raw);
            if (seen.set.find(raw) != seen.set.end())
                return;
            seen.set.emplace(raw);
            entry.clear();
            for (std::string_view p : parts)
                entry.append(p);
            set.insert(entry);
        };
        add(m_seenDebit, F::TSZAMLA, F::T_MEGNEV, m_accountSet,
            {field(rec, F::TSZAMLA), ". \t", field(rec, F::T_MEGNEV)});
        add(m_seenCredit, F::KSZAMLA, F::K_MEGNEV, m_accountSet,
            {field(rec, F::KSZAMLA), ". \t", field(rec, F::K_MEGNEV)});
        add(m_seenPeriod, F::IDOSZ_AZ, F::IDOSZAK, m_periodSet,
            {field(rec, F::IDOSZ_AZ), ". ", field(rec, F::IDOSZAK)});
        add(m_seenJournal, F::NAPLO_AZ, F::NAPLO, m_journalSet,
            {field(rec, F::NAPLO_AZ), ". ", field(rec, F::NAPLO)});
        add(m_seenPartner, F::PARTN_KOD, F::PARTN_MNEV, m_partnerSet,
            {field(rec, F::PARTN_MNEV), kHundredBlanks, "[", field(rec, F::PARTN_KOD), "]"});
        const std::string_view number = field(rec, F::BIZONYSZAM);
        if (m_voucherNumbers.empty() || m_voucherNumbers.back() != number)
            m_voucherNumbers.emplace_back(number);

        appendExportRecord(buf, file, rec);
        if (buf.size() >= kFlush)
            flush();
        m_progress.tick(LedgerGauge::Walk, i, total);
    }
    flush();
    if (!out.flush())
        throw StoreError(exportPath + QStringLiteral(": ") + FileErrorText(out), out.errorString());
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw StoreError(exportPath + QStringLiteral(": ") + FileErrorText(out), out.errorString());
    std::vector<OrderKey>().swap(m_order);
    for (Seen* seen : {&m_seenDebit, &m_seenCredit, &m_seenPeriod, &m_seenJournal, &m_seenPartner})
        *seen = Seen();
    m_progress(LedgerGauge::Walk, total, total, true);
}

template<class Container>
QStringList sortedList(const Container& set, const QString& prefix)
{
    QCollator collator{QLocale(QLocale::Hungarian, QLocale::Hungary)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Entry
    {
        QString text;
        QCollatorSortKey key;
    };
    std::vector<Entry> entries;
    entries.reserve(set.size());
    for (const std::string& s : set) {
        QString text = prefix + Cp1250::decode(s.data(), int(s.size()));
        QCollatorSortKey key = collator.sortKey(text);
        entries.push_back({std::move(text), std::move(key)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.key.compare(b.key);
        // entries equal but for case keep one fixed order
        return c != 0 ? c < 0 : a.text < b.text;
    });
    QStringList list;
    list.reserve(qsizetype(entries.size()));
    for (Entry& e : entries)
        if (list.isEmpty() || list.constLast() != e.text) // each entry once
            list.push_back(std::move(e.text));
    return list;
}

void Import::makeLists()
{
    LedgerPickLists& l = m_out.lists;
    m_progress(LedgerGauge::Lists, 0, 100, true);
    l.voucherNumbers = sortedList(m_voucherNumbers, QString());
    std::vector<std::string>().swap(m_voucherNumbers);
    m_progress(LedgerGauge::Lists, 10, 100);
    l.accounts = sortedList(m_accountSet, QString());
    m_progress(LedgerGauge::Lists, 50, 100);
    l.journals = sortedList(m_journalSet, QString());
    l.journalsSpaced = sortedList(m_journalSet, QStringLiteral(" "));
    m_progress(LedgerGauge::Lists, 70, 100);
    l.partners = sortedList(m_partnerSet, QString());
    m_progress(LedgerGauge::Lists, 90, 100);
    l.periods = sortedList(m_periodSet, QStringLiteral(" "));
    l.accountClasses = LedgerImport::accountClasses();
    m_progress(LedgerGauge::Lists, 100, 100, true);
    m_out.bounds.valid = m_first.isValid();
    m_out.bounds.first = m_first;
    m_out.bounds.last = m_last;
}

void Import::swap()
{
    // Everything is on disk in the staging folder; nothing may hold a file of either set.
    for (auto& [name, w] : m_writers)
        w.release();
    const QList<LedgerTables::Table> replaced =
        LedgerTables::catalogue().mid(0, m_req.tablesOnly ? kReadingTables : -1);
    if (m_req.store) {
        if (!m_req.tablesOnly && m_req.store->tblQuery && m_req.store->tblQuery->active())
            m_req.store->tblQuery->close();
        for (const LedgerTables::Table& t : replaced)
            if (DbfTable* c = LedgerTables::component(*m_req.store, t); c && c->active())
                c->close();
    }
    // The new files take the places of the old ones as one set: after a kill the next
    // import or start-up finds the set wholly old or wholly new.
    auto add = [&](const QString& relative) {
        const QString from = staged(relative);
        if (!QFileInfo::exists(from))
            return;
        const QString to = AppPaths::path(relative);
        if (!QDir().mkpath(QFileInfo(to).absolutePath()))
            throw StoreError(QFileInfo(to).absolutePath() + QStringLiteral(": a mappa nem hozható létre"));
        m_set->replace(from, to);
    };
    for (const LedgerTables::Table& t : replaced) {
        add(t.path);
        if (!t.tags.isEmpty())
            add(t.indexFile.isEmpty() ? t.path.left(t.path.size() - 4) + QStringLiteral(".mdx")
                                      : t.indexFile);
    }
    if (!m_req.tablesOnly)
        add(LedgerImport::exportFile(m_clientCode));
    if (swapStepSeam())
        FileSet::setStepHookForTests(&swapStep);
    try {
        m_set->commit();
    } catch (...) {
        if (swapStepSeam())
            FileSet::setStepHookForTests(nullptr);
        throw;
    }
    if (swapStepSeam())
        FileSet::setStepHookForTests(nullptr);
}

void Import::discard()
{
    for (auto& [name, w] : m_writers)
        w.release(); // a batch never committed is rolled back by the engine
    m_writers.clear();
    if (!m_staging.isEmpty())
        RemoveEntryNoFollow(m_staging);
}

void Import::makeStaging()
{
    if (m_staged)
        return;
    m_staged = true;
    const QList<LedgerTables::Table> tables =
        LedgerTables::catalogue().mid(0, m_req.tablesOnly ? kReadingTables : -1);
    for (const LedgerTables::Table& t : tables) {
        const QString path = staged(t.path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw StoreError(QFileInfo(path).absolutePath() + QStringLiteral(": a mappa nem hozható létre"));
        DbfTable::createTable(path, t.fields, t.tags, t.indexFile.isEmpty() ? QString() : staged(t.indexFile));
    }
    // the reading pass fills the thirteen tables of the file and the joined items
    for (int i = 0; i < kReadingTables; ++i)
        writer(tables[i].component).open(staged(tables[i].path));
    // what was read before the question goes in first, in file order
    std::vector<LedgerRecord> early;
    early.swap(m_early);
    m_replaying = true;
    for (const LedgerRecord& r : early)
        record(r);
    m_replaying = false;
}

void Import::run()
{
    const QString file = m_req.file;
    m_clientCode = LedgerImport::clientCode(m_req.clientText);
    LedgerXmlReader reader(file);
    if (!QFileInfo(file).isFile())
        throw LedgerFileError(file, QStringLiteral("A fájl nem létezik."));

    // One import at a time: the set's lock comes before the staging folder is touched,
    // and taking it settles what a killed import left (its journal names files that may
    // wait in the staging folder), so the stale staging folder is never read nor needed.
    m_set = std::make_unique<FileSet>(AppPaths::path(QStringLiteral("Data")), QStringLiteral("ledger"));
    m_set->lock();
    m_staging = AppPaths::path(QStringLiteral("Data\\") + LedgerImport::stagingFolder());
    // A link under the staging folder's name goes as a link: the tables are never made
    // through one in a folder of the user's, nor is that folder emptied.
    if (!RemoveEntryNoFollow(m_staging))
        throw StoreError(QStringLiteral("A(z) %1 munkamappa nem törölhető.").arg(QDir::toNativeSeparators(m_staging)));

    switch (reader.check(m_req.subjectYear)) {
    case LedgerXmlReader::Acceptance::Structure:
        m_out.outcome = LedgerImportOutcome::RefusedStructure;
        m_out.message = LedgerImport::structureMessage();
        return;
    case LedgerXmlReader::Acceptance::Year:
        if (m_req.tablesOnly)
            break; // the controller reads a file of any year
        m_out.outcome = LedgerImportOutcome::RefusedYear;
        m_out.message = LedgerImport::yearMessage();
        return;
    case LedgerXmlReader::Acceptance::Accepted:
        break;
    }

    // The staging tables are made once the user said Yes (companyRead): the question
    // comes at once, and a No makes nothing at all.
    const LedgerReadSummary s = reader.read(*this);
    if (s.cutOff) {
        m_out.outcome = LedgerImportOutcome::Failed;
        m_out.message = LedgerImport::cutOffMessage(s.lastLineNumber, s.lastLineText);
        return;
    }
    if (s.badCount) {
        m_out.outcome = LedgerImportOutcome::Failed;
        m_out.message = LedgerImport::countMessage(s.badCountTag, s.badCountLine, s.badCountText);
        return;
    }
    if (s.stopped) {
        m_out.outcome = LedgerImportOutcome::Declined;
        return;
    }
    makeStaging();
    writeControlRows(s);
    for (auto& [name, w] : m_writers)
        if (name != QStringLiteral("tblFokarton"))
            w.commit();
    m_progress(LedgerGauge::Tables, 10, 10, true);

    join();
    if (!m_req.tablesOnly) {
        walkAndExport(s);
        makeLists();
    }

    LedgerImportResult& r = m_out.result;
    r.clientLabel = m_req.clientText.section(u'~', 0, 0).trimmed();
    r.companyName = shown(s.companyName, "tblCegadatok", 0);
    r.periodText = s.periodText;
    r.creationStamp = shown(s.creationStamp, "tblXMLAdatok", 3);
    r.statedTexts = s.statedTexts;
    r.actualCounts = s.actualCounts;
    r.taxNumber = m_lastTax;
    r.namedCompanyName = m_namedName;
    r.namedTaxNumber = m_namedTax;
    r.tol = m_storedTol;
    r.ig = m_storedIg;

    swap();
    m_out.outcome = LedgerImportOutcome::Done;
}

} // namespace

namespace LedgerImport {

QString structureMessage()
{
    return QStringLiteral("A kiválasztott xml állomány (főkönyvi adatok) nem felel meg a meghatározott "
                          "szerkezeti formának vagy sérült...");
}

QString cutOffMessage(qint64 lastLineNumber, const QString& lastLineText)
{
    // a line cut in the middle may be long: enough of it to recognise
    const QString shown = lastLineText.size() > 120 ? lastLineText.left(120) + QStringLiteral("…") : lastLineText;
    return QStringLiteral("A kiválasztott xml állomány (főkönyvi adatok) sérült: véget ér, mielőtt az "
                          "adatai lezárulnának (hiányzik a záró sora).\r\n\r\nAz utolsó beolvasott sor "
                          "(%1.): %2\r\n\r\nA korábbi adatok változatlanok maradtak.")
        .arg(QString::number(lastLineNumber), shown.isEmpty() ? QStringLiteral("üres") : shown);
}

QString countMessage(const QString& tag, qint64 line, const QString& text)
{
    // the text as written, as far as a count could be
    const QString cut = cutToWidth(text, 11);
    const QString shown = cut.size() < text.size() ? cut + QStringLiteral("…") : cut;
    // the file's text after the first line break, where a message box never takes it for
    // markup
    return QStringLiteral("A kiválasztott xml állomány (főkönyvi adatok) hibás: az ellenőrző adatok "
                          "%1 sorában (%2. sor) nem egész szám áll.\r\n\r\nA sor szövege: „%3”"
                          "\r\n\r\nA korábbi adatok változatlanok maradtak.")
        .arg(tag, QString::number(line), shown);
}

QString cutToWidth(const QString& text, int width)
{
    if (text.size() <= width)
        return text;
    QString cut = text.left(std::max(width, 0));
    // a character outside the basic plane is kept whole or not at all
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut.trimmed();
}

QString yearMessage()
{
    return QStringLiteral("Ez az xml állomány nem a tárgy évre vonatkozik, mert xml az állományban "
                          "szereplő időszak, nem egyezik a tárgy évvel!");
}

QString questionTitle()
{
    return QStringLiteral("Információ");
}

QString question(const QString& companyName, const QString& tol, const QString& ig)
{
    // A day that is no date is shown as the file has it.
    auto day = [](const QString& text) {
        const QByteArray b = text.toLatin1();
        const QDate d = dateOf(std::string_view(b.constData(), size_t(b.size())));
        return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : text;
    };
    const QString br = QStringLiteral("\r\n\r\n");
    return QStringLiteral("A főkönyvi adatokat tartalmazó xml állomány tartalma:") + br
           + QStringLiteral("a cég megnevezése: ") + companyName + br + QStringLiteral("időszak: ")
           + day(tol) + QStringLiteral(" - ") + day(ig) + br + QStringLiteral("Figyelem !!!") + br
           + QStringLiteral("Mielőtt folytatja a munkát, ne felejtse el beállítani az xml "
                            "állományhoz tartozó, azonos nevű ügyfelet, az ügyféltörzsből!")
           + br + QStringLiteral("Indulhat az adatok feldolgozása ?");
}

QString exportFile(const QString& clientCode)
{
    return QStringLiteral("Data\\XML\\Dorva\\dorva") + clientCode + QStringLiteral(".txt");
}

QString clientCode(const QString& clientText)
{
    const int tilde = clientText.indexOf(u'~');
    return tilde < 0 ? QString() : clientText.mid(tilde + 1, 2);
}

QStringList accountClasses()
{
    return {QStringLiteral(" 1. Befektetett eszközök"),
            QStringLiteral(" 2. Készletek"),
            QStringLiteral(" 3. Követelések, pénügyi eszközök és aktív időbeli elhatárolások"),
            QStringLiteral(" 4. Források"),
            QStringLiteral(" 5. Költségnemek"),
            QStringLiteral(" 6. Költséghelyek, általános költségek"),
            QStringLiteral(" 7. Tevékenységek költségei"),
            QStringLiteral(" 8. Értkesítés elszámolt önköltsége és ráfordítások"),
            QStringLiteral(" 9. Értékesítés árbevétele és bevételek")};
}

QString stagingFolder()
{
    return QStringLiteral("XML_betoltes.tmp");
}

void setSwapStepForTests(std::function<bool(int step)> step)
{
    swapStepSeam() = std::move(step);
}

} // namespace LedgerImport

LedgerImportOutput ImportLedgerFile(const LedgerImportRequest& request)
{
    LedgerImportOutput out;
    try {
        Import import(request, out);
        import.run();
    } catch (const LedgerFileError& e) {
        out = LedgerImportOutput{};
        out.outcome = LedgerImportOutcome::Failed;
        out.message = e.message();
        out.details = e.details();
    } catch (const FileSetError& e) {
        // another import holds the set, or the swap failed (the set is back as it was, or
        // the next start puts it back: the message says which)
        out = LedgerImportOutput{};
        out.outcome = LedgerImportOutcome::Failed;
        out.message = e.message().contains(QStringLiteral("következő indításakor"))
            ? QStringLiteral("A főkönyvi adatok tárolása nem sikerült: ") + e.message()
            : storeFailure(e.message());
        out.details = e.details();
    } catch (const StoreError& e) {
        out = LedgerImportOutput{};
        out.outcome = LedgerImportOutcome::Failed;
        out.message = storeFailure(e.reason());
        out.details = e.details();
    } catch (const DbfError& e) {
        out = LedgerImportOutput{};
        out.outcome = LedgerImportOutcome::Failed;
        out.message = storeFailure(QString::fromUtf8(e.what()));
        out.details = e.details();
    }
    // anything else (thrown by a callback) goes to the caller once the staging is gone
    if (out.outcome != LedgerImportOutcome::Done) {
        out.result = {};
        out.lists = {};
        out.bounds = {};
    }
    return out;
}
