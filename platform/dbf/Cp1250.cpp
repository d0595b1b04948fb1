/*
 * Converts text between code page 1250 and UTF-16 one unit at a time, so lengths and positions are
 * the same on both sides. Decoding reads kHigh directly; encoding uses a reverse table built from
 * kHigh on first use, so the two directions cannot disagree. The upper-case table is in turn built
 * by decoding, upper-casing and encoding every byte value.
 */
#include "platform/dbf/Cp1250.h"

#include <array>
#include <memory>

namespace {
// 0x80..0xFF; the five unassigned bytes map to the C1 controls so they survive a round trip.
const char16_t kHigh[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Unicode -> code page byte for the whole BMP; 0 marks "not in the code page".
const std::array<unsigned char, 65536>& reverseTable()
{
    // Built on the first call and kept from then on. The array is allocated on the heap, so its 64
    // KB do not pass through the stack.
    static const auto table = [] {
        auto t = std::make_unique<std::array<unsigned char, 65536>>();
        t->fill(0);
        // Starts at 1 because entry 0 would hold 0 anyway, the same value as "not in the code
        // page". The encoders tell the two apart by also testing u == 0.
        for (int i = 1; i < 0x80; ++i)
            (*t)[i] = static_cast<unsigned char>(i);
        for (int i = 0; i < 128; ++i)
            (*t)[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
        return t;
    }();
    return *table;
}

const std::array<unsigned char, 256>& upperTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t {};
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            const QByteArray up = Cp1250::encode(Cp1250::decode(&c, 1).toUpper());
            // A byte stays as it is when its capital does not fit in one byte of the code page.
            // "ß" upper-cases to the two letters "SS", and a capital outside the page is encoded
            // as '?'. The question mark itself also takes this branch and keeps its value.
            t[i] = up.size() == 1 && up[0] != '?' ? static_cast<unsigned char>(up[0])
                                                    : static_cast<unsigned char>(i);
        }
        return t;
    }();
    return table;
}
} // namespace

QString Cp1250::decode(const char* data, int length)
{
    QString out(length, Qt::Uninitialized);
    QChar* dst = out.data();
    for (int i = 0; i < length; ++i) {
        // Plain char may be signed, and a negative value would pass the b < 0x80 test or index
        // outside the table. After the cast byte 0xFF reads kHigh[127].
        const auto b = static_cast<unsigned char>(data[i]);
        dst[i] = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

QByteArray Cp1250::encode(const QString& text)
{
    // One byte for each UTF-16 unit, so a character stored as a surrogate pair becomes two
    // question marks.
    QByteArray out(text.size(), Qt::Uninitialized);
    const QChar* src = text.constData();
    const auto& rev = reverseTable();
    char* dst = out.data();
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = src[i].unicode();
        const unsigned char b = rev[u];
        dst[i] = b != 0 || u == 0 ? static_cast<char>(b) : '?';
    }
    return out;
}

int Cp1250::encodeInto(const QString& text, char* dst, int max)
{
    // Longer text is cut at max. No terminator or padding is written, so a caller with a
    // fixed-width field has to fill the rest, starting at the returned count.
    const int n = std::min<int>(int(text.size()), max);
    const QChar* src = text.constData();
    const auto& rev = reverseTable();
    for (int i = 0; i < n; ++i) {
        const char16_t u = src[i].unicode();
        const unsigned char b = rev[u];
        dst[i] = b != 0 || u == 0 ? static_cast<char>(b) : '?';
    }
    return n;
}

unsigned char Cp1250::upper(unsigned char c)
{
    // The table has 256 entries, so no value of c can fall outside it.
    return upperTable()[c];
}
