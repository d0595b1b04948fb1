/*
 * Reads zip archives held in memory and builds new ones. The ZipReader constructor finds the end
 * record, walks the central directory and fills a table of entries; read then unpacks one member
 * on demand and checks it against that table. Damaged, encrypted or unsupported input ends in a
 * SheetError. In the other direction, zipArchive deflates each member and writes headers, data and
 * directory in one pass.
 */
#include "platform/sheet/ZipReader.h"

#include "platform/sheet/SheetError.h"

#include <QtEndian>
#include <zlib.h>

namespace {
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kMaxMember = 256u << 20; // no workbook part comes near this

// Neither helper checks bounds: the caller must make sure that 2 or 4 bytes are there. Zip numbers
// are little-endian on every platform.
quint16 u16(const QByteArray& d, qint64 at) { return qFromLittleEndian<quint16>(d.constData() + at); }
quint32 u32(const QByteArray& d, qint64 at) { return qFromLittleEndian<quint32>(d.constData() + at); }
} // namespace

void ZipReader::fail(const QString& why) const
{
    throw SheetError(QStringLiteral("A(z) \"%1\" nem olvasható Excel-munkafüzet: %2").arg(m_fileName, why));
}

ZipReader::ZipReader(const QByteArray& data, const QString& fileName)
    : m_data(data), m_fileName(fileName)
{
    const qint64 size = data.size();
    if (size < 22)
        fail(QStringLiteral("nem zip-állomány"));
    qint64 end = -1;
    // The end record takes 22 bytes plus a comment of up to 65535, so its place is not fixed. The
    // search runs backwards from the last spot where it fits.
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at) {
        if (u32(data, at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        fail(QStringLiteral("nem zip-állomány"));
    const quint16 count = u16(data, end + 10);
    const quint32 dirSize = u32(data, end + 12);
    const quint32 dirOffset = u32(data, end + 16);
    // The directory must end before the end record. The sum is made in 64 bits, as two large
    // 32-bit values would wrap round and pass.
    if (qint64(dirOffset) + dirSize > end)
        fail(QStringLiteral("sérült tartalomjegyzék"));
    qint64 at = dirOffset;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > end || u32(data, at) != kCentralSignature)
            fail(QStringLiteral("sérült tartalomjegyzék"));
        Entry e;
        const quint16 flags = u16(data, at + 8);
        e.method = u16(data, at + 10);
        e.crc = u32(data, at + 16);
        e.compressedSize = u32(data, at + 20);
        e.size = u32(data, at + 24);
        const quint16 nameLen = u16(data, at + 28);
        const quint16 extraLen = u16(data, at + 30);
        const quint16 commentLen = u16(data, at + 32);
        e.localOffset = u32(data, at + 42);
        if (at + 46 + nameLen > end)
            fail(QStringLiteral("sérült tartalomjegyzék"));
        const QString name = QString::fromUtf8(data.constData() + at + 46, nameLen);
        if (flags & 1)
            fail(QStringLiteral("titkosított tag: %1").arg(name));
        // For a repeated name the later entry replaces the earlier one, while the name is listed
        // once, at its first place.
        if (!m_entries.contains(name))
            m_names << name;
        m_entries.insert(name, e);
        // The lengths of the extra field and comment are not checked here; if they lead too far,
        // the test at the top of the loop catches it before the next entry is read.
        at += 46 + nameLen + extraLen + commentLen;
    }
}

QByteArray ZipReader::read(const QString& name) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        fail(QStringLiteral("hiányzó rész: %1").arg(name));
    const Entry& e = *it;
    const qint64 at = e.localOffset;
    if (at + 30 > m_data.size() || u32(m_data, at) != kLocalSignature)
        fail(QStringLiteral("sérült rész: %1").arg(name));
    // The name and extra lengths come from the local header, because its extra field may differ
    // from the directory's. Sizes and checksum come from the directory, as a local header may
    // leave them zero.
    const qint64 start = at + 30 + u16(m_data, at + 26) + u16(m_data, at + 28);
    // Deflate packs at most about 1:1032: a larger claimed size is a damaged entry and
    // must not make us allocate it.
    if (start + qint64(e.compressedSize) > m_data.size() || e.size > kMaxMember
        || qint64(e.size) > qint64(e.compressedSize) * 1040 + 64)
        fail(QStringLiteral("sérült rész: %1").arg(name));
    QByteArray out;
    if (e.method == 0) {
        out = m_data.mid(start, e.compressedSize);
    } else if (e.method == 8) {
        out.resize(qsizetype(e.size));
        z_stream z{};
        // Negative window bits mean raw deflate data, which is how zip stores it, without the zlib
        // header.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            fail(QStringLiteral("kibontási hiba"));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_data.constData() + start));
        z.avail_in = e.compressedSize;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = e.size;
        const int rc = inflate(&z, Z_FINISH);
        const uLong produced = z.total_out;
        inflateEnd(&z);
        // The buffer has exactly the promised size, so the stream must both end and fill it;
        // shorter or longer data is refused.
        if (rc != Z_STREAM_END || produced != e.size)
            fail(QStringLiteral("sérült tömörített rész: %1").arg(name));
    } else {
        fail(QStringLiteral("ismeretlen tömörítés: %1").arg(name));
    }
    // Covers stored and deflated members alike, over the unpacked bytes.
    if (crc32(0, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != e.crc)
        fail(QStringLiteral("ellenőrzőösszeg-hiba: %1").arg(name));
    return out;
}

namespace {

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    // Low half first: 0x04034b50 comes out as the bytes 50 4B 03 04, which begin with the letters
    // PK.
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

QByteArray rawDeflate(const QByteArray& data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw SheetError(QStringLiteral("A tömörítés nem indítható."));
    // deflateBound gives the largest possible result, so one deflate call is enough and no loop is
    // needed; the spare room is cut off at the end.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype written = qsizetype(z.total_out);
    // Freed before the result is tested, so the throw below leaks nothing; total_out is read
    // beforehand.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw SheetError(QStringLiteral("A tömörítés nem sikerült."));
    out.truncate(written);
    return out;
}

} // namespace

QByteArray zipArchive(const std::vector<std::pair<QString, QByteArray>>& members)
{
    QByteArray out, central;
    // A fixed stamp, 1 January 1980, the earliest date zip can hold: the value is 33. The output
    // therefore does not depend on when it is made.
    constexpr quint16 kDosTime = 0, kDosDate = (1980 - 1980) << 9 | 1 << 5 | 1;
    for (const auto& [name, data] : members) {
        const QByteArray fileName = name.toUtf8();
        const QByteArray packed = rawDeflate(data);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        // Taken before the header is written, because the directory entry must point at the start
        // of the local header.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800); // UTF-8 names
        put16(out, 8);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        put32(out, quint32(packed.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(fileName.size()));
        put16(out, 0);
        out += fileName;
        out += packed;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 8);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, quint32(packed.size()));
        put32(central, quint32(data.size()));
        put16(central, quint16(fileName.size()));
        // No extra field, comment, disk number or attributes: the zeros fill up the 46 fixed bytes
        // that the constructor above steps over.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += fileName;
    }
    // Must be read before the directory is appended, since the end record needs the place where it
    // starts.
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive. It has 16 bits and the
    // offsets 32, so members must stay within 65535 entries and 4 GiB.
    put16(out, quint16(members.size()));
    put16(out, quint16(members.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}
