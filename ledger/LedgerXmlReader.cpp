#include "ledger/LedgerXmlReader.h"

#include "platform/dbf/Cp1250.h"
#include "platform/files/SystemError.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Elements a bookkeeping program may add that the layout has no line for.
const char* const kSkippedTags[] = {
    "Adoszam", "EUAdoszam", "KapcsoltPartner", "KapcsTartEmail", "MegrSzam", "OrigAzon",
    "Tartozik2", "Kovetel2", "DevArfolyam", "SzTDatum", "AfaEv", "AfaHonap", "Munkaszam",
    "KtsgHely", "Egyeb1", "Egyeb2", "Egyeb3"};

// The company's tax number stands within the first lines; later "<Adoszam>" lines
// belong to partners and are skipped.
constexpr qint64 kCompanyTaxNumberLines = 20;

bool skippedLine(QByteArrayView line, qint64 index)
{
    if (line.size() < 2 || line[0] != '<')
        return false;
    // Every line of the file comes here: the tags' lengths are taken once, and a line
    // whose second character starts none of them is let through at once.
    struct Tag
    {
        const char* name;
        qsizetype length;
    };
    static const std::vector<Tag> tags = [] {
        std::vector<Tag> t;
        for (const char* name : kSkippedTags)
            t.push_back({name, qsizetype(std::strlen(name))});
        return t;
    }();
    static const std::array<bool, 256> firstLetters = [] {
        std::array<bool, 256> f{};
        for (const char* name : kSkippedTags)
            f[static_cast<unsigned char>(name[0])] = true;
        return f;
    }();
    if (!firstLetters[static_cast<unsigned char>(line[1])])
        return false;
    for (const Tag& tag : tags) {
        const qsizetype n = tag.length;
        if (line.size() < n + 2 || std::memcmp(line.data() + 1, tag.name, size_t(n)) != 0)
            continue;
        const char after = line[n + 1];
        if (after == '>') // the opening tag
            return !(index < kCompanyTaxNumberLines && std::strcmp(tag.name, "Adoszam") == 0);
        if (after == '/' && line.size() > n + 2 && line[n + 2] == '>') // "<Tag/>"
            return true;
    }
    return false;
}

// Strict whole number (sign allowed) that fits 32 bits.
std::optional<qint64> wholeNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool neg = false;
    if (text[0] == u'-' || text[0] == u'+') {
        neg = text[0] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        v = v * 10 + (ch.unicode() - '0');
        if (v > 2147483648LL)
            return std::nullopt;
    }
    v = neg ? -v : v;
    if (v > 2147483647LL)
        return std::nullopt;
    return v;
}

struct Parsed
{
    bool neg = false;
    QString digits; // integer and fraction digits, no leading zeros
    qint64 scale = 0; // value = digits * 10^scale
};

std::optional<Parsed> parseDecimalComma(const QString& t)
{
    Parsed p;
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        p.neg = t[i] == u'-';
        ++i;
    }
    QString intDigits, fracDigits;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128)
        intDigits += t[i++];
    if (i < n && t[i] == u',') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128)
            fracDigits += t[i++];
    }
    if (intDigits.isEmpty() && fracDigits.isEmpty())
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            eneg = t[i] == u'-';
            ++i;
        }
        if (i == n)
            return std::nullopt;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            // far past any amount; kept bounded so it cannot overflow
            if (exponent < 1000000)
                exponent = exponent * 10 + (t[i].unicode() - '0');
            ++i;
        }
        if (eneg)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    QString digits = intDigits + fracDigits;
    int lead = 0;
    while (lead < digits.size() && digits[lead] == u'0')
        ++lead;
    p.digits = digits.mid(lead);
    p.scale = exponent - fracDigits.size();
    return p;
}

} // namespace

bool IsFloatText(const QString& text)
{
    return parseDecimalComma(text).has_value();
}

bool IsNumberText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (!((ch >= u'0' && ch <= u'9') || ch == u'-' || ch == u'.'))
            return false;
    return true;
}

std::optional<qint64> decimalToFiller(const QString& text, int width)
{
    const auto p = parseDecimalComma(text);
    if (!p)
        return std::nullopt;
    const QString& d = p->digits;
    const qint64 shift = p->scale + 2; // to hundredths
    constexpr int kMaxDigits = 18;     // below 2^63
    qint64 v = 0;
    if (d.isEmpty()) {
        v = 0;
    } else if (shift >= 0) {
        if (d.size() + shift > kMaxDigits)
            return std::nullopt;
        for (QChar ch : d)
            v = v * 10 + (ch.unicode() - '0');
        for (qint64 k = 0; k < shift; ++k)
            v *= 10;
    } else {
        const qint64 cut = -shift;
        const qint64 keep = d.size() - cut;
        if (keep > kMaxDigits)
            return std::nullopt;
        for (qint64 k = 0; k < keep; ++k)
            v = v * 10 + (d[k].unicode() - '0');
        // half-up on the digits themselves, so 10,005 is 10,01 (binary floating point
        // would make it 10,00)
        if (keep >= 0 && d[keep].unicode() >= '5')
            ++v;
    }
    // The stored text: sign, integer digits, the decimal mark and two decimals.
    int intDigits = 1;
    for (qint64 w = v / 100; w >= 10; w /= 10)
        ++intDigits;
    const bool negative = p->neg && v != 0;
    if ((negative ? 1 : 0) + intDigits + 3 > width)
        return std::nullopt;
    return negative ? -v : v;
}

LedgerFileError::LedgerFileError(const QString& path, const QString& reason, const QString& details)
    : std::runtime_error(
          QStringLiteral("Az xml állomány nem olvasható: %1\r\n%2").arg(path, reason).toStdString())
    , m_message(QStringLiteral("Az xml állomány nem olvasható: %1\r\n%2").arg(path, reason))
{
    setDetails(details);
}

LedgerXmlReader::LedgerXmlReader(const QString& path)
    : m_path(path)
{
}

void LedgerXmlReader::fileFailed() const
{
    throw LedgerFileError(m_path, FileErrorText(m_file), m_file.errorString());
}

void LedgerXmlReader::open()
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(m_path);
    // Read only: the client's file is never written, whatever happens to the import.
    if (!m_file.open(QIODevice::ReadOnly))
        fileFailed();
    m_size = m_file.size();
    // the buffers keep their room from the acceptance check to the reading pass
    m_buffer.resize(0);
    m_bufPos = 0;
    m_rawEof = false;
    m_rawIndex = 0;
    m_blockStart = 0;
    m_line.resize(0);
    m_lineNo = 0;
    m_eof = false;
    m_utf8 = false;
    m_lastLine.clear();
    m_lastLineNo = 0;
    m_outerClosing.clear();
    m_lastReport = -1;
}

bool LedgerXmlReader::readRawLine(const char** begin, int* length)
{
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const char* from = m_buffer.constData() + m_bufPos;
        const int avail = m_buffer.size() - m_bufPos;
        if (const void* nl = avail > 0 ? std::memchr(from, '\n', size_t(avail)) : nullptr) {
            const int len = int(static_cast<const char*>(nl) - from);
            *begin = from;
            *length = len;
            m_bufPos += len + 1;
            return true;
        }
        if (m_rawEof) {
            if (avail <= 0)
                return false;
            *begin = from;
            *length = avail;
            m_bufPos = m_buffer.size();
            return true;
        }
        if (avail > kLongLine)
            return readLongLine(begin, length);
        m_buffer.remove(0, m_bufPos);
        m_bufPos = 0;
        const qint64 old = m_buffer.size();
        m_buffer.resize(old + kChunk);
        const qint64 got = m_file.read(m_buffer.data() + old, kChunk);
        if (got < 0)
            fileFailed();
        m_buffer.resize(old + got);
        if (got == 0)
            m_rawEof = true;
    }
}

bool LedgerXmlReader::readLongLine(const char** begin, int* length)
{
    // The unread part of the buffer starts a line longer than any line of the layout (a
    // name of megabytes in a damaged or hostile file). Only its first and last bytes are
    // kept: every tag it may open stands at its start, its closing tag at its end, and no
    // field takes more than its first hundred characters. The rest streams through the
    // one buffer, so the reading costs no more memory than an ordinary line.
    constexpr qint64 kChunk = 1 << 20;
    const char* from = m_buffer.constData() + m_bufPos;
    const qsizetype avail = m_buffer.size() - m_bufPos;
    m_longLine = QByteArray(from, kLongLineKept);
    QByteArray tail(from + avail - kLongLineKept, kLongLineKept);
    for (;;) {
        m_buffer.resize(kChunk);
        const qint64 got = m_file.read(m_buffer.data(), kChunk);
        if (got < 0)
            fileFailed();
        m_buffer.resize(got);
        m_bufPos = 0;
        const char* data = m_buffer.constData();
        const void* nl = got > 0 ? std::memchr(data, '\n', size_t(got)) : nullptr;
        const qsizetype upto = nl ? static_cast<const char*>(nl) - data : got;
        if (upto >= kLongLineKept) {
            tail = QByteArray(data + upto - kLongLineKept, kLongLineKept);
        } else if (upto > 0) {
            tail.append(data, upto);
            tail.remove(0, tail.size() - kLongLineKept);
        }
        if (nl || got == 0) {
            if (got == 0)
                m_rawEof = true;
            else
                m_bufPos = int(upto + 1);
            m_longLine += tail;
            *begin = m_longLine.constData();
            *length = int(m_longLine.size());
            return true;
        }
    }
}

bool LedgerXmlReader::ReadXmlLine()
{
    const char* raw = nullptr;
    int length = 0;
    while (readRawLine(&raw, &length)) {
        const qint64 index = m_rawIndex++;
        // blanks and control characters around a line are not part of it
        int b = 0, e = length;
        while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20)
            ++b;
        while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20)
            --e;
        const QByteArrayView trimmed(raw + b, e - b);
        if (skippedLine(trimmed, index - m_blockStart))
            continue;
        // the line's buffer is reused from line to line
        const qsizetype keep = m_keepBytes < 0 ? trimmed.size() : std::min(trimmed.size(), m_keepBytes);
        m_line.resize(keep);
        if (keep > 0)
            std::memcpy(m_line.data(), trimmed.data(), size_t(keep));
        m_lineNo = index + 1;
        return true;
    }
    if (!m_eof) {
        m_lastLine = m_line;
        m_lastLineNo = m_lineNo;
    }
    m_eof = true;
    m_line.clear();
    m_lineNo = std::max(m_lineNo, m_rawIndex) + 1;
    return false;
}

QString LedgerXmlReader::decode(QByteArrayView bytes) const
{
    // No field takes more than a hundred characters: a text of megabytes (a damaged or
    // hostile file) is decoded only as far as any field or message could use it.
    bytes = bytes.first(std::min<qsizetype>(bytes.size(), kMaxTextBytes));
    return m_utf8 ? QString::fromUtf8(bytes) : Cp1250::decode(bytes.data(), int(bytes.size()));
}

QString LedgerXmlReader::GetElementText(const QByteArray& line, int start,
                                        const QByteArray& closingTag) const
{
    const int from = std::max(start - 1, 0);
    if (from > line.size())
        return QString();
    const int end = line.indexOf(closingTag, from);
    if (end < 0)
        return QString();
    return decode(QByteArrayView(line).sliced(from, end - from));
}

namespace {
QByteArray closingOf(const char* tag)
{
    QByteArray c(tag);
    c.insert(1, '/');
    return c;
}
} // namespace

QString LedgerXmlReader::elementText(const char* tag) const
{
    // the closing tag is made on the stack: this runs for every line of the file
    char closing[64];
    const size_t n = std::strlen(tag);
    if (n + 1 >= sizeof closing)
        return GetElementText(m_line, int(n) + 1, closingOf(tag));
    closing[0] = '<';
    closing[1] = '/';
    std::memcpy(closing + 2, tag + 1, n - 1);
    const qsizetype from = qsizetype(n);
    if (from > m_line.size())
        return QString();
    const qsizetype end = m_line.indexOf(QByteArrayView(closing, qsizetype(n + 1)), from);
    if (end < 0)
        return QString();
    return decode(QByteArrayView(m_line.constData() + from, end - from));
}

bool LedgerXmlReader::starts(const char* tag) const
{
    return m_line.startsWith(tag);
}

bool LedgerXmlReader::is(const char* form) const
{
    return m_line == form;
}

LedgerXmlReader::Acceptance LedgerXmlReader::check(int subjectYear)
{
    open();
    QByteArray third, fourteenth;
    for (int n = 1; n <= 14; ++n) {
        // only the two lines looked at are kept whole: another line may be megabytes long
        m_keepBytes = n == 3 || n == 14 ? -1 : 64;
        ReadXmlLine();
        if (n == 3)
            third = m_line.left(64);
        if (n == 14)
            fourteenth = m_line;
    }
    m_keepBytes = -1;
    m_file.close();
    if (!third.startsWith("<XMLAdatok>"))
        return Acceptance::Structure;
    const QString text = GetElementText(fourteenth, int(std::strlen("<KezdoDatum>")) + 1,
                                        QByteArrayLiteral("</KezdoDatum>"));
    const auto year = wholeNumber(text.left(4));
    if (!year || *year != subjectYear)
        return Acceptance::Year;
    return Acceptance::Accepted;
}

QString LedgerXmlReader::takeText(LedgerValue& v, const char* tag, const char* emptyForm, bool trim)
{
    QString text = elementText(tag);
    if (starts(tag)) {
        v.set = true;
        v.text = trim ? text.trimmed() : text;
    } else if (emptyForm && is(emptyForm)) {
        v.set = true;
        v.text.clear();
    }
    return text;
}

void LedgerXmlReader::takeCount(LedgerValue& v, const char* tag, int statedIndex,
                                LedgerReadSummary& s)
{
    const QString text = elementText(tag);
    if (statedIndex >= 0)
        s.statedTexts[size_t(statedIndex)] = text;
    QByteArray emptyForm(tag);
    emptyForm.insert(emptyForm.size() - 1, " /");
    if (starts(tag)) {
        const auto number = wholeNumber(text);
        if (!number) {
            // The control rows would compare the actual counts with a number the file does
            // not state: the reading stops here and the import is refused.
            if (!s.badCount) {
                s.badCount = true;
                s.badCountTag = QString::fromLatin1(tag);
                s.badCountLine = m_lineNo;
                s.badCountText = text;
            }
            return;
        }
        v.set = true;
        v.hasNumber = true;
        v.number = *number;
    } else if (is(emptyForm.constData())) {
        v.set = true;
        v.hasNumber = true;
        v.number = 0;
    }
}

namespace {
void reset(LedgerRecord& r, LedgerSection section, int fields)
{
    r.section = section;
    r.values.assign(size_t(fields), LedgerValue());
}
bool anySet(const LedgerRecord& r)
{
    for (const LedgerValue& v : r.values)
        if (v.set)
            return true;
    return false;
}
QString periodPart(const QString& date)
{
    return date.mid(0, 4) + u'.' + date.mid(5, 2) + u'.' + date.mid(8, 2);
}

struct Line
{
    const char* tag;   // nullptr: read and not examined
    const char* empty; // recognised empty form
};
} // namespace

void LedgerXmlReader::readFixedPart(LedgerXmlSink& sink, LedgerReadSummary& s)
{
    // Header, lines 4 to 10.
    reset(m_rec, LedgerSection::Header, 4);
    const Line header[] = {{"<Verzio>", "<Verzio />"}, {nullptr, nullptr}, {"<Nev>", "<Nev />"},
                           {"<Verzio>", "<Verzio />"}, {nullptr, nullptr},
                           {"<Letrehozva>", "<Letrehozva />"}};
    const int headerField[] = {0, -1, 1, 2, -1, 3};
    for (int k = 0; k < 6; ++k) {
        ReadXmlLine();
        if (!header[k].tag)
            continue;
        takeText(m_rec.values[size_t(headerField[k])], header[k].tag, header[k].empty);
        if (headerField[k] == 3)
            s.creationStamp = elementText(header[k].tag);
    }
    ReadXmlLine();
    if (starts("</XMLAdatok>"))
        sink.record(m_rec);

    // Company, lines 11 to 32.
    ReadXmlLine();
    reset(m_rec, LedgerSection::Company, 18);
    const Line company[] = {
        {"<Nev>", "<Nev />"},           {"<Adoszam>", "<Adoszam />"},
        {"<KezdoDatum>", "<KezdoDatum />"}, {"<VegsoDatum>", "<VegsoDatum />"},
        {"<Penznem>", "<Penznem />"},   {"<PenzEgyseg>", "<PenzEgyseg />"},
        {nullptr, nullptr},             {"<Orszag>", "<Orszag />"},
        {"<Telepules>", "<Telepules />"}, {"<Irszam>", "<Irszam />"},
        {"<KozterNev>", "<KozterNev />"}, {"<KozterJell>", "<KozterJell />"},
        {"<Hazszam>", "<Hazszam />"},   {"<Epulet>", "<Epulet />"},
        {"<Lepcsohaz>", "<Lepcsohaz />"}, {"<Emelet>", "<Emelet />"},
        {"<Ajto>", "<Ajto />"},         {nullptr, nullptr},
        {"<KapcsolatTarto>", "<KapcsolatTarto />"}, {"<Telefonszam>", "<Telefonszam />"}};
    int field = 0;
    for (int k = 0; k < 20; ++k) {
        ReadXmlLine();
        if (!company[k].tag)
            continue;
        LedgerValue& v = m_rec.values[size_t(field)];
        takeText(v, company[k].tag, company[k].empty);
        if (field == 0)
            s.companyName = elementText(company[k].tag).trimmed();
        if (field == 3) {
            s.tol = m_rec.values[2].text.left(10);
            s.ig = m_rec.values[3].text.left(10);
            s.periodText = periodPart(s.tol) + QStringLiteral(" - ") + periodPart(s.ig);
        }
        ++field;
    }
    ReadXmlLine();
    if (starts("</Cegadatok>"))
        sink.record(m_rec);
    // a file cut off this early is refused before anything is asked
    if (m_eof && endedEarly(s))
        return;
    // Every block is asked about: a further block names its own company and period.
    if (!sink.companyRead(s)) {
        s.stopped = true;
        return;
    }

    // Parameters: the account-number groups.
    ReadXmlLine();
    if (is("<Parameterek>")) {
        sink.sectionStarted(LedgerSection::Groups);
        ReadXmlLine();
        if (starts("<SzamlaSzamok>")) {
            reset(m_rec, LedgerSection::Groups, 8);
            const Line groups[] = {{"<Vevo>", "<Vevo />"},       {"<Szallito>", "<Szallito />"},
                                   {"<Penztar>", "<Penztar />"}, {"<Bank>", "<Bank />"},
                                   {"<Deviza>", "<Deviza />"},   {"<BeAFA>", "<BeAFA />"},
                                   {"<ViAFA>", "<ViAFA />"},     {"<KoAFA>", "<KoAFA />"}};
            for (int k = 0; k < 8; ++k) {
                ReadXmlLine();
                takeText(m_rec.values[size_t(k)], groups[k].tag, groups[k].empty);
            }
            if (anySet(m_rec))
                sink.record(m_rec);
            ReadXmlLine(); // closing line
            ReadXmlLine(); // closes the parameters
        } else {
            ReadXmlLine();
        }
    }

    // Control counts.
    ReadXmlLine();
    if (starts("<Ellenorzes>")) {
        sink.sectionStarted(LedgerSection::Counts);
        reset(m_rec, LedgerSection::Counts, 8);
        const char* counts[] = {"<Naplok>", "<Idoszakok>", "<Szamlaszamok>", "<Partnerek>",
                                "<Rogzitok>", "<FkBizonylatok>", "<FkTetelek>"};
        const int stated[] = {0, -1, -1, -1, 1, 2, 3};
        for (int k = 0; k < 7; ++k) {
            ReadXmlLine();
            takeCount(m_rec.values[size_t(k + 1)], counts[k], stated[k], s);
            if (s.badCount)
                return;
        }
        ReadXmlLine();
        if (starts("</Ellenorzes>"))
            sink.record(m_rec);
    }
}

namespace {
struct Element
{
    const char* tag;
    const char* empty;   // nullptr: no empty form
    const char* missing; // error message when the text is empty; nullptr: not required
};
struct List
{
    LedgerSection section;
    const char* open;
    const char* close;
    const char* record;
    std::vector<Element> elements;
};

const List& listAt(int k)
{
    static const List lists[] = {
        {LedgerSection::Journals, "<Naplok>", "</Naplok>", "<Naplo>",
         {{"<Kod>", nullptr, "Hiányzó napló azonosító"}, {"<Nev>", nullptr, "Hiányzó napló megnevezés"}}},
        {LedgerSection::Periods, "<Idoszakok>", "</Idoszakok>", "<Idoszak>",
         {{"<Kod>", nullptr, "Hiányzó időszak azonosító"}, {"<Nev>", nullptr, "Hiányzó időszak megnevezés"}}},
        {LedgerSection::Accounts, "<Szamlaszamok>", "</Szamlaszamok>", "<Szamlaszam>",
         {{"<Kod>", nullptr, nullptr},
          {"<TKod>", nullptr, "Hiányzó számlaszám azonosító"},
          {"<Nev>", nullptr, "Hiányzó számlaszám megnevezés"},
          {"<ITKod>", "<ITKod/>", nullptr},
          {"<ITNev>", "<ITNev/>", nullptr}}},
        {LedgerSection::Partners, "<Partnerek>", "</Partnerek>", "<Partner>",
         {{"<Kod>", nullptr, nullptr}, {"<TKod>", nullptr, nullptr},
          {"<Nev>", nullptr, "Hiányzó partner megnevezés"}}},
        {LedgerSection::Recorders, "<Rogzitok>", "</Rogzitok>", "<Rogzito>",
         {{"<Kod>", nullptr, nullptr}, {"<TKod>", nullptr, nullptr},
          {"<Nev>", nullptr, "Hiányzó rögzítő megnevezés"}}},
        {LedgerSection::Vouchers, "<FkBizonylatok>", "</FkBizonylatok>", "<Biz>",
         {{"<BizID>", nullptr, nullptr},
          {"<Naplo>", nullptr, "Hiányzó napló azonosító a bizonylatban"},
          {"<BizSzam>", nullptr, "Hiányzó bizonylatszám"},
          {"<Datum>", nullptr, "Hiányzó dátum a bizonylatban"},
          {"<Idoszak>", nullptr, "Hiányzó időszak a bizonylatban"}}},
        {LedgerSection::Items, "<FkTetelek>", "</FkTetelek>", "<Tet>", {}},
    };
    return lists[k];
}
} // namespace

void LedgerXmlReader::readItem(LedgerXmlSink& sink)
{
    reset(m_rec, LedgerSection::Items, 18);
    auto& v = m_rec.values;
    auto missing = [&](const QString& text, const char* message) {
        if (text.isEmpty())
            sink.error({QStringLiteral("1"), QString::fromUtf8(message), m_lineNo, {}, {}, {}});
    };
    const Element texts[] = {
        {"<BizID>", "<BizID/>", "Hiányzó bizonylat azonosító a tételben"},
        {"<TetID>", "<TetID/>", nullptr},
        {"<Szoveg>", "<Szoveg/>", "Hiányzó szöveges megnevezés a tételben"},
        {"<Tartozik>", "<Tartozik/>", "Hiányzó tartozik számlaszám a tételben"},
        {"<Kovetel>", "<Kovetel/>", "Hiányzó követel számlaszám a tételben"}};
    QString bizid, tetid;
    for (int k = 0; k < 5; ++k) {
        ReadXmlLine();
        const QString text = takeText(v[size_t(k)], texts[k].tag, texts[k].empty, k == 2);
        if (k == 0)
            bizid = text;
        if (k == 1)
            tetid = text;
        if (texts[k].missing)
            missing(k == 2 ? text.trimmed() : text, texts[k].missing);
    }
    auto valueError = [&](const char* message, qint64 line, const QString& faulty) {
        sink.error({QStringLiteral("1"), QString::fromUtf8(message), line, faulty, bizid, tetid});
    };
    auto commaText = [](QString t) { return t.replace(u'.', u','); };

    // Osszeg
    ReadXmlLine();
    {
        const QString text = elementText("<Osszeg>").trimmed();
        if (is("<Osszeg/>")) {
            v[5].set = v[5].hasNumber = true;
            v[5].number = 0;
        }
        const auto amount = decimalToFiller(commaText(text));
        if (!amount)
            valueError("hiba az összegben", m_lineNo, text);
        else if (starts("<Osszeg>")) {
            v[5].set = v[5].hasNumber = true;
            v[5].number = *amount;
        }
    }
    // DevOsszeg: a text of digits that still is no number leaves the field empty
    ReadXmlLine();
    if (is("<DevOsszeg/>")) {
        v[6].set = v[6].hasNumber = true;
        v[6].number = 0;
    } else if (starts("<DevOsszeg>")) {
        const QString text = elementText("<DevOsszeg>").trimmed();
        if (IsNumberText(text))
            if (const auto amount = decimalToFiller(commaText(text))) {
                v[6].set = v[6].hasNumber = true;
                v[6].number = *amount;
            }
    }
    ReadXmlLine();
    takeText(v[7], "<DevNem>", "<DevNem/>");
    // AfaAlap: a base that is no number is an error only when a VAT rate follows
    ReadXmlLine();
    std::optional<std::pair<qint64, QString>> badBase;
    {
        const QString raw = elementText("<AfaAlap>");
        const QString text = raw.trimmed();
        if (is("<AfaAlap/>") || (raw.isEmpty() && starts("<AfaAlap>"))) {
            v[8].set = v[8].hasNumber = true;
            v[8].number = 0;
        }
        const auto amount = decimalToFiller(commaText(text));
        if (!amount)
            badBase = std::make_pair(m_lineNo, text);
        else if (starts("<AfaAlap>")) {
            v[8].set = v[8].hasNumber = true;
            v[8].number = *amount;
        }
    }
    ReadXmlLine();
    takeText(v[9], "<AfaKulcs>", "<AfaKulcs/>");
    if (badBase && !elementText("<AfaKulcs>").isEmpty())
        valueError("hiba az afaalap összegben", badBase->first, badBase->second);

    const Element rest[] = {{"<Partner>", "<Partner/>", nullptr},
                            {"<PuAzo>", "<PuAzo/>", nullptr},
                            {"<TeljDatum>", "<TeljDatum/>", nullptr},
                            {"<FizHatarido>", "<FizHatarido/>", nullptr},
                            {"<Szt>", "<Szt/>", nullptr},
                            {"<SztTetID>", "<SztTetID/>", nullptr},
                            {"<Rogzito>", "<Rogzito/>", nullptr},
                            {"<Rogzitve>", "<Rogzitve/>", "Hiányzó rögzítési időpont a tételben"}};
    for (int k = 0; k < 8; ++k) {
        ReadXmlLine();
        const QString text = takeText(v[size_t(10 + k)], rest[k].tag, rest[k].empty);
        if (rest[k].missing)
            missing(text, rest[k].missing);
    }
    if (anySet(m_rec))
        sink.record(m_rec);
    ReadXmlLine(); // the item's closing line
}

void LedgerXmlReader::readLists(LedgerXmlSink& sink, LedgerReadSummary& s)
{
    for (int k = 0; k < 7; ++k) {
        const List& list = listAt(k);
        sink.sectionStarted(list.section);
        ReadXmlLine();
        bool anyRecord = false;
        auto ends = [&] {
            if (m_eof || m_line == list.close)
                return true;
            if (list.section == LedgerSection::Journals)
                return !anyRecord && m_line == "<Naplok/>";
            if (list.section == LedgerSection::Periods)
                return m_line == "<Idoszakok/>" || m_line == "<Idoszakok />";
            return false;
        };
        while (!ends()) {
            ReadXmlLine();
            if (!starts(list.record))
                continue;
            anyRecord = true;
            ++s.actualCounts[size_t(k)];
            if (list.section == LedgerSection::Items) {
                readItem(sink);
                continue;
            }
            reset(m_rec, list.section, int(list.elements.size()));
            for (size_t e = 0; e < list.elements.size(); ++e) {
                const Element& el = list.elements[e];
                ReadXmlLine();
                const QString text = takeText(m_rec.values[e], el.tag, el.empty);
                if (el.missing && text.isEmpty())
                    sink.error({list.section == LedgerSection::Vouchers ? QStringLiteral("1")
                                                                         : QStringLiteral("2"),
                                QString::fromUtf8(el.missing), m_lineNo, {}, {}, {}});
            }
            if (anySet(m_rec))
                sink.record(m_rec);
            ReadXmlLine(); // the record's closing line
        }
    }
}

void LedgerXmlReader::report(const Progress& progress, bool final)
{
    if (!progress)
        return;
    if (m_lastReport < 0 || final || m_clock.elapsed() >= 50) {
        const qint64 pos = final ? m_size : m_file.pos() - (m_buffer.size() - m_bufPos);
        progress(std::min(pos, m_size), m_size);
        m_clock.start();
        m_lastReport = pos;
    }
}

bool LedgerXmlReader::endedEarly(LedgerReadSummary& s) const
{
    // A list that never met its closing line runs to the end of the file, but a file that
    // still ends with its outer closing line is whole: its error rows and counts tell the
    // rest. Without an outer element any closing line counts as the end.
    const bool closed = m_outerClosing.isEmpty() ? m_lastLine.startsWith("</")
                                                 : m_lastLine == m_outerClosing;
    if (closed)
        return false;
    s.cutOff = true;
    s.lastLineNumber = m_lastLineNo;
    s.lastLineText = decode(m_lastLine);
    return true;
}

LedgerReadSummary LedgerXmlReader::read(LedgerXmlSink& sink, const Progress& progress)
{
    LedgerReadSummary s;
    open();
    for (;;) {
        // Find the header; the declaration line before it says whether texts are UTF-8.
        // The line just before it opens the block's outer element.
        bool found = false;
        QByteArray previous;
        while (ReadXmlLine()) {
            if (m_line.toUpper().contains("UTF-8"))
                m_utf8 = true;
            if (starts("<XMLAdatok>")) {
                found = true;
                break;
            }
            if (!ReadXmlLine())
                break;
            // only its tag is wanted; a copy keeps the line's own buffer unshared
            previous = m_line.left(256);
        }
        if (!found)
            break;
        m_outerClosing.clear();
        if (previous.size() > 2 && previous[0] == '<' && previous[1] != '/' && previous[1] != '?') {
            qsizetype end = 1;
            while (end < previous.size() && previous[end] != '>' && previous[end] != ' ' && previous[end] != '/')
                ++end;
            m_outerClosing = "</" + previous.mid(1, end - 1) + '>';
        }
        // A further block's company section stands as far from its start as the first
        // block's from the file's: its own tax number is kept there too, or every later
        // line of its company section would take the place of the one before it.
        if (s.blocks > 0)
            m_blockStart = std::max<qint64>(0, m_lineNo - 3);
        ++s.blocks;
        readFixedPart(sink, s);
        if (s.stopped || s.cutOff || s.badCount)
            break;
        report(progress, false);
        readLists(sink, s);
        ReadXmlLine(); // the outer element's closing line
        report(progress, false);
        if (m_eof) {
            endedEarly(s);
            break;
        }
    }
    report(progress, true);
    m_file.close();
    return s;
}
