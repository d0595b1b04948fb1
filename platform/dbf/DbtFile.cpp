/*
 * Reads and appends memo texts in a block-addressed file through a POSIX descriptor, converting
 * them from and to Cp1250 bytes. open() has to come first, because it settles the block size by
 * which read() and write() turn a block number into a file offset. write() puts each text in new
 * blocks past the used ones and returns the first block's number, which is what read() takes.
 * emptyImage() and appendTo() build such a file in memory instead, without a descriptor and in the
 * dBase III+ layout.
 */
#include "platform/dbf/DbtFile.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kDb3Block = 512;

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run into
// the sign bit.
quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void putLe32(char* p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char((v >> 24) & 0xFF);
}

QString sysError()
{
    return dbfSystemError(errno);
}
} // namespace

DbtFile::~DbtFile()
{
    close();
}

void DbtFile::open(const QString& path, bool dBase4, bool writable)
{
    close();
    m_path = path;
    const QByteArray native = QFile::encodeName(path);
    m_fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // A file that can't be opened for writing is still opened for reading; storing a non-empty
    // text then throws at pwrite.
    if (m_fd < 0 && writable)
        m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw DbfError(QStringLiteral("A memófájl nem nyitható meg: %1").arg(sysError()), path);
    m_dBase4 = dBase4;
    m_blockSize = kDb3Block;
    unsigned char header[32] = {};
    if (::pread(m_fd, header, sizeof header, 0) < 24)
        throw DbfError(QStringLiteral("Sérült a memófájl fejléce"), path);
    if (m_dBase4) {
        const int size = header[20] | header[21] << 8;
        // Sizes below 32 are ignored and 512 stays in force. Header bytes 0x00 0x04 give 1024.
        if (size >= 32)
            m_blockSize = size;
    }
}

void DbtFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString DbtFile::read(qint64 block) const
{
    // Block 0 is the file header, so it doubles as the mark for "no memo".
    if (block <= 0 || m_fd < 0)
        return QString();
    const off_t start = off_t(block) * m_blockSize;
    unsigned char head[8];
    // The layout is picked by the block's own first bytes, not by m_dBase4, so a file may hold
    // both kinds.
    if (::pread(m_fd, head, 8, start) == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08
        && head[3] == 0x00) {
        // dBase IV block: the stored length counts the 8-byte block header too
        qint64 length = qint64(le32(head + 4)) - 8;
        if (length <= 0)
            return QString();
        // A damaged length could claim nearly 4 GB; the cap limits the allocation to 64 MB, and
        // the resize below trims it to the bytes really read.
        length = std::min<qint64>(length, 64 * 1024 * 1024);
        QByteArray data(length, Qt::Uninitialized);
        const ssize_t got = ::pread(m_fd, data.data(), length, start + 8);
        data.resize(std::max<ssize_t>(got, 0));
        return Cp1250::decode(data.constData(), data.size());
    }
    // dBase III+ text: up to the 0x1A end mark
    QByteArray data;
    char chunk[kDb3Block];
    off_t pos = start;
    for (;;) {
        const ssize_t got = ::pread(m_fd, chunk, sizeof chunk, pos);
        if (got <= 0)
            break;
        // Only the first got bytes are searched, since the rest of chunk is unset or left over
        // from the previous round.
        const void* mark = std::memchr(chunk, 0x1A, got);
        if (mark) {
            data.append(chunk, static_cast<const char*>(mark) - chunk);
            break;
        }
        data.append(chunk, got);
        pos += got;
    }
    return Cp1250::decode(data.constData(), data.size());
}

qint64 DbtFile::write(const QString& text)
{
    if (text.isEmpty())
        return 0;
    unsigned char header[4];
    if (::pread(m_fd, header, 4, 0) != 4)
        throw DbfError(QStringLiteral("Sérült a memófájl fejléce"), m_path);
    struct stat st {};
    ::fstat(m_fd, &st);
    // never trust a next-free pointer that lies inside blocks already used
    const qint64 used = (qint64(st.st_size) + m_blockSize - 1) / m_blockSize;
    // With 512-byte blocks a file of 1300 bytes occupies 3 blocks, so a stored pointer of 2 is
    // overruled and the text goes to block 3. The 1 keeps the header block from being overwritten.
    const qint64 block = std::max<qint64>({qint64(le32(header)), used, 1});

    const QByteArray bytes = Cp1250::encode(text);
    QByteArray data;
    if (m_dBase4) {
        data.resize(8);
        data[0] = char(0xFF);
        data[1] = char(0xFF);
        data[2] = 0x08;
        data[3] = 0x00;
        putLe32(data.data() + 4, quint32(bytes.size() + 8));
        data.append(bytes);
    } else {
        data = bytes;
        data.append("\x1A\x1A", 2);
    }
    const qint64 blocks = (data.size() + m_blockSize - 1) / m_blockSize;
    // Padding to whole blocks keeps the next memo on a block boundary: 600 bytes of text and 2 end
    // marks fill 2 blocks, 1024 bytes.
    data.resize(blocks * m_blockSize, m_dBase4 ? '\0' : '\x1A');
    if (::pwrite(m_fd, data.constData(), data.size(), off_t(block) * m_blockSize) != data.size())
        throw DbfError(QStringLiteral("A memófájl nem írható: %1").arg(sysError()), m_path);
    char next[4];
    // The pointer moves only after the text is written. If this step fails, the old pointer stays,
    // and the size check above steps over the new blocks next time.
    putLe32(next, quint32(block + blocks));
    if (::pwrite(m_fd, next, 4, 0) != 4)
        throw DbfError(QStringLiteral("A memófájl nem írható: %1").arg(sysError()), m_path);
    return block;
}

void DbtFile::flush()
{
    if (m_fd >= 0 && ::fdatasync(m_fd) != 0)
        throw DbfError(QStringLiteral("A memófájl nem írható: %1").arg(sysError()), m_path);
}

QByteArray DbtFile::emptyImage()
{
    QByteArray image(kDb3Block, '\0');
    putLe32(image.data(), 1);
    image[16] = 0x03; // dBase III+ memo version
    return image;
}

qint64 DbtFile::appendTo(QByteArray& image, const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The image is kept at whole blocks, so its size gives the next free one: a fresh 512-byte
    // image yields block 1.
    const qint64 block = image.size() / kDb3Block;
    QByteArray data = Cp1250::encode(text);
    data.append("\x1A\x1A", 2);
    const qint64 blocks = (data.size() + kDb3Block - 1) / kDb3Block;
    data.resize(blocks * kDb3Block, '\x1A');
    image.append(data);
    putLe32(image.data(), quint32(block + blocks));
    return block;
}
