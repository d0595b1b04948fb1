#include "platform/sheet/ZipReader.h"

#include "platform/sheet/SheetError.h"

#include <QtEndian>
#include <zlib.h>

namespace {
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kMaxMember = 256u << 20; // no workbook part comes near this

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
        m_entries.insert(name, e);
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
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            fail(QStringLiteral("kibontási hiba"));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_data.constData() + start));
        z.avail_in = e.compressedSize;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = e.size;
        const int rc = inflate(&z, Z_FINISH);
        const uLong produced = z.total_out;
        inflateEnd(&z);
        if (rc != Z_STREAM_END || produced != e.size)
            fail(QStringLiteral("sérült tömörített rész: %1").arg(name));
    } else {
        fail(QStringLiteral("ismeretlen tömörítés: %1").arg(name));
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != e.crc)
        fail(QStringLiteral("ellenőrzőösszeg-hiba: %1").arg(name));
    return out;
}
