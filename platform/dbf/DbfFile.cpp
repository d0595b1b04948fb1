/*
 * Reads and changes one dBase table on disk through a DbfFile that acquire() shares within the
 * process. openFile() settles leftovers of killed writers, locks the file and has load() check the
 * header and fix the row count. Reads look in the records read ahead, then in the last block, then
 * in fetch(); write(), append() and setDeleted() keep those copies equal to the disk. During a
 * batch, new rows wait in m_pending, from row m_onDisk on, until they are flushed. pack() and
 * replaceWith() swap the file under an exclusive lock and load it again.
 */
#include "platform/dbf/DbfFile.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/TableImage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
QHash<QString, std::weak_ptr<DbfFile>>& registry()
{
    // The pointers are weak, so the registry does not keep a table open: the file is closed when
    // its last user lets go of it.
    static QHash<QString, std::weak_ptr<DbfFile>> files;
    return files;
}

QString sysError(int err)
{
    return dbfSystemError(err);
}

constexpr int kForwardBlocks = 4;   // large blocks for readers going forward
constexpr int kJumpBlocks = 4096;    // small blocks for jumps (ordered views, searches)
// m_blocks is one array with two parts: slots 0 to 3 hold the forward blocks and slots 4 to 4099
// the jump blocks.
constexpr int kBlocks = kForwardBlocks + kJumpBlocks;
constexpr int kForwardBytes = 256 * 1024;
constexpr int kJumpBytes = 4096;
// Zero in the two row settings here and in g_aheadRows means that the number of rows is worked out
// from the record length.
int g_forwardRows = 0;
int g_jumpRows = 0;
int g_chunkBytes = 4 * 1024 * 1024;
int g_aheadRows = 0;
constexpr qint64 kAheadBytes = 64 * 1024 * 1024; // bound of one read-ahead
// A gap up to this is read through rather than skipped with a read call of
// its own: copying it costs less than the call.
constexpr qint64 kAheadGapBytes = 16 * 1024;
constexpr qint64 kAheadChunkBytes = 1024 * 1024;
constexpr size_t kHeadMapBytes = 4096;
std::function<void(int)> g_afterChunk;

QString lockedMessage()
{
    return QStringLiteral("A táblát egy másik felhasználó vagy program használja (zárolva)");
}

quint32 le32(const char* p)
{
    // The bytes are read as unsigned, lowest first, whatever the machine's own order: 10 27 00 00
    // (hex) gives 10000. With a signed char, a byte above 7F would spoil the sum.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

int le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | u[1] << 8;
}

FieldType typeOf(char c)
{
    switch (c) {
    case 'C': case 'N': case 'F': case 'D': case 'L': case 'M': case 'I':
        return FieldType(c);
    default:
        return FieldType::Character; // unknown types are shown as raw text
    }
}
} // namespace

QString DbfFile::keyFor(const QString& path)
{
    const QFileInfo fi(path);
    // The canonical path resolves symbolic links, so two names of one table meet in the same
    // DbfFile. A file that does not exist has no canonical path and is keyed by its cleaned
    // absolute path.
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

std::shared_ptr<DbfFile> DbfFile::acquire(const QString& path, bool exclusive, bool writable)
{
    const QString key = keyFor(path);
    auto& reg = registry();
    if (auto existing = reg.value(key).lock()) {
        // Exclusive use cannot be shared, not even inside the process: it is refused if the table
        // is open already, and a table held exclusively is refused to everybody else.
        if (exclusive || existing->m_exclusive)
            throw DbfError(QStringLiteral("A tábla használatban van (kizárólagosan vagy már meg van nyitva)"), path);
        if (writable)
            existing->takeUpWriting();
        return existing;
    }
    std::shared_ptr<DbfFile> file(new DbfFile());
    file->openFile(path, exclusive, writable);
    // Registered after openFile() has succeeded, so a table that failed to open leaves no entry
    // behind.
    reg.insert(key, file);
    return file;
}

void DbfFile::checkNotInUse(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    if (registry().value(keyFor(path)).lock())
        throw DbfError(QStringLiteral("A tábla használatban van"), path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // This is a probe: an exclusive lock fails as soon as anyone holds even a shared one, LOCK_NB
    // answers without waiting, and closing the descriptor gives the lock back.
    const int rc = ::flock(fd, LOCK_EX | LOCK_NB);
    ::close(fd);
    if (rc != 0)
        throw DbfError(lockedMessage(), path);
}

DbfFile::~DbfFile()
{
    if (m_batch) {
        try {
            rollbackBatch(); // a batch never committed leaves the table as it was
        } catch (...) {
        }
    }
    m_dbt.close();
    unmapHead();
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
    auto& reg = registry();
    const QString key = keyFor(m_path);
    // The last shared_ptr is gone by now, so this table's own entry has expired; a live entry
    // under the same key would belong to another object and is left alone.
    auto it = reg.find(key);
    if (it != reg.end() && it->expired())
        reg.erase(it);
}

void DbfFile::openFile(const QString& path, bool exclusive, bool writable)
{
    // The order of the steps matters: an interrupted switch is settled before the file is looked
    // for, and a half-written row is put back before the descriptor is opened and load() reads the
    // table.
    m_path = path;
    m_fileName = path;
    m_exclusive = exclusive;
    // a pack or empty was killed halfway: finish or drop it while nobody holds the table
    if (TableImage::switchLeftOver(path) && !TableImage::recoverSwitchIfFree(path))
        throw DbfError(lockedMessage(), path);
    if (!QFileInfo(path).isFile())
        throw DbfError(QStringLiteral("A tábla nem található"), path);
    // a row that a killed writer left half written gets its old image back first
    RowUndo::replayLeftOver(path);
    openDescriptor(writable);
    load();
}

void DbfFile::takeUpWriting()
{
    // Reached just for tables held with a shared lock, since acquire() turns exclusive ones away
    // first. The new descriptor can therefore take its own shared lock while the old one is still
    // open.
    if (m_readOnlyOpen)
        openDescriptor(true);
}

void DbfFile::openDescriptor(bool writable)
{
    const QByteArray native = QFile::encodeName(m_path);
    // If the file may not be written, the open falls back to reading. The table can then still be
    // shown, and each change is refused through m_writable.
    int fd = writable ? ::open(native.constData(), O_RDWR | O_CLOEXEC) : -1;
    const bool rw = fd >= 0;
    if (fd < 0)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DbfError(QStringLiteral("A tábla nem nyitható meg: %1").arg(sysError(errno)), m_path);
    // The new descriptor is locked before the old one is closed below, so the table is not left
    // unlocked in between.
    if (::flock(fd, (m_exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw DbfError(lockedMessage(), m_path);
        throw DbfError(QStringLiteral("A tábla nem zárolható: %1").arg(sysError(err)), m_path);
    }
    if (m_fd >= 0) {
        // taken up from read-only: the memo file follows
        unmapHead();
        ::close(m_fd);
        if (m_dbt.isOpen())
            m_dbt.open(m_dbt.path(), m_dBase4Memo, rw);
    }
    m_fd = fd;
    m_writable = rw;
    // Records what was asked for, not what was granted: when a request to write fell back to
    // reading, takeUpWriting() does not try again.
    m_readOnlyOpen = !writable;
}

void DbfFile::load()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw DbfError(QStringLiteral("A tábla nem olvasható: %1").arg(sysError(errno)), m_path);
    const qint64 size = st.st_size;
    m_inode = st.st_ino;
    char fixed[32];
    if (size < 32 || ::pread(m_fd, fixed, 32, 0) != 32)
        throw DbfError(QStringLiteral("A fájl nem dBase tábla (a fejléce túl rövid)"), m_path);
    const int version = static_cast<unsigned char>(fixed[0]);
    const int headerLength = le16(fixed + 8);
    const int recordLength = le16(fixed + 10);
    // The smallest possible header is 33 bytes: the fixed part of 32 and the end mark of the field
    // list. A record has at least its deletion flag.
    if ((version & 0x07) == 0 || headerLength < 33 || headerLength > size || recordLength < 1)
        throw DbfError(QStringLiteral("A fájl nem dBase tábla, vagy sérült a fejléce"), m_path);

    m_header.resize(headerLength);
    if (::pread(m_fd, m_header.data(), headerLength, 0) != headerLength)
        throw DbfError(QStringLiteral("A tábla fejléce nem olvasható"), m_path);
    QList<FieldDef> fields;
    // The sum starts at 1 for the deletion flag, which stands before the first field in each
    // record.
    int sum = 1;
    for (int at = 32; at + 32 <= headerLength && m_header[at] != 0x0D; at += 32) {
        const char* d = m_header.constData() + at;
        FieldDef f;
        f.name = QString::fromLatin1(d, int(strnlen(d, 11))).trimmed().toUpper();
        f.type = typeOf(d[11]);
        f.length = static_cast<unsigned char>(d[16]);
        f.decimals = static_cast<unsigned char>(d[17]);
        // In a C field the decimals byte is the high byte of the width: length 44 with decimals 1
        // gives 256 + 44 = 300.
        if (f.type == FieldType::Character && d[11] == 'C')
            f.length |= f.decimals << 8; // Clipper-style wide character fields
        if (f.type == FieldType::Character)
            f.decimals = 0;
        // a width the type cannot have would make the readers run past the field
        bool fits = f.length >= 1;
        switch (d[11]) {
        case 'D': fits = f.length == 8; break;
        case 'L': fits = f.length == 1; break;
        case 'I': fits = f.length == 4; break;
        case 'M': fits = f.length == 10 || f.length == 4; break;
        case 'N':
        case 'F': fits = f.length >= 1 && f.length <= 32 && f.decimals < f.length; break;
        default: break;
        }
        if (!fits)
            throw DbfError(QStringLiteral("Sérült táblafejléc: a(z) %1 mező (%2 típus) szélessége %3 nem lehetséges")
                               .arg(f.name, QString(QLatin1Char(d[11] > ' ' ? d[11] : '?')))
                               .arg(f.length),
                           m_path);
        sum += f.length;
        fields << f;
    }
    // Fields may add up to less than the record length, but not to more, or the last ones would be
    // read from the next record.
    if (fields.isEmpty() || sum > recordLength)
        throw DbfError(QStringLiteral("Sérült táblafejléc: a mezők nem férnek el a rekordban"), m_path);
    setLayout(fields);
    m_recordLength = recordLength;
    m_headerLength = headerLength;

    // The file length rules over a header count below it - unless the header
    // says a batch never finished.
    const qint64 stated = qint64(le32(m_header.constData() + 4));
    // The length is taken again after the count was read: a writer in another process
    // extends the file before it raises the count, so the later length covers the count.
    struct stat now {};
    const qint64 length = ::fstat(m_fd, &now) == 0 ? qint64(now.st_size) : size;
    // The division drops an incomplete record and the end mark: with a 97-byte header and 50-byte
    // records, a file of 248 bytes gives 151 / 50 = 3 rows.
    qint64 rows = std::min<qint64>((length - headerLength) / recordLength, std::numeric_limits<int>::max());
    // Every writer of ours puts a record on disk before the count that includes it (a
    // killed batch's count is the one from before the batch), so a file too short for
    // its count lost records: reading fewer rows would lose them for good at the next save.
    if (stated > rows)
        throw DbfError(QStringLiteral("A tábla csonka: a fejléce szerint %1 sort tartalmaz, de a fájlban "
                                      "csak %2 teljes sor van")
                           .arg(stated)
                           .arg(rows),
                       m_path);
    auto startsWithEndMark = [&](qint64 r) {
        char c = 0;
        return ::pread(m_fd, &c, 1, headerLength + r * recordLength) == 1 && c == 0x1A;
    };
    m_tailStale = m_header[14] == 1;
    // With the flag of an unfinished batch set, rows past the stated count were not committed and
    // do not count. They stay on disk until the first change calls cutUncommittedTail().
    if (m_tailStale) {
        rows = std::min(rows, stated);
    } else if (stated < rows && startsWithEndMark(stated)) {
        rows = stated; // an end mark where a record should start ends the table (padding after it)
    } else {
        // Here complete records past the count are taken as rows, as when a writer was killed
        // between the record and the count. Trailing ones that start with an end mark are padding.
        while (rows > 0 && startsWithEndMark(rows - 1))
            --rows;
    }
    m_count = int(rows);
    m_onDisk = m_count;
    m_pending.clear();
    m_batch = false;
    // a count that disagrees is put right with the next change, never by opening
    m_countStale = stated != rows;
    // With 100-byte records a forward block holds 262144 / 100 = 2621 rows and a jump block 4096 /
    // 100 = 40. Records wider than a block still get one row.
    m_forwardRows = g_forwardRows > 0 ? g_forwardRows : std::max(1, kForwardBytes / recordLength);
    m_jumpRows = g_jumpRows > 0 ? g_jumpRows : std::max(1, kJumpBytes / recordLength);
    m_paged = true;
    m_blocks.clear(); // the record length may have changed (a field added)
    dropCache();

    m_hasMemo = false;
    for (const FieldDef& f : fields)
        m_hasMemo = m_hasMemo || f.type == FieldType::Memo;
    m_dBase4Memo = version == 0x8B || version == 0xCB;
    // load() also runs after the file was replaced, so the old memo file is let go before the one
    // that belongs to the new table is opened.
    m_dbt.close();
    if (m_hasMemo) {
        const QString memoPath = TableImage::memoPathFor(m_path);
        if (!QFileInfo::exists(memoPath))
            throw DbfError(QStringLiteral("Hiányzik a tábla memófájlja"), memoPath);
        m_dbt.open(memoPath, m_dBase4Memo, m_writable);
    }
    touched(-1);
}

void DbfFile::writeAt(qint64 offset, const char* data, qint64 size)
{
    if (!m_writable)
        throw DbfError(QStringLiteral("A tábla csak olvasható"), m_path);
    // A write that stores fewer bytes than asked counts as failed too; callers update their counts
    // and cached copies after this returns.
    if (::pwrite(m_fd, data, size, offset) != size)
        throw DbfError(QStringLiteral("A tábla nem írható: %1").arg(sysError(errno)), m_path);
}

void DbfFile::unmapHead()
{
    if (m_head) {
        ::munmap(m_head, kHeadMapBytes);
        m_head = nullptr;
    }
    // The next append may then map the page again, from the descriptor that is current by that
    // time.
    m_headTried = false;
}

void DbfFile::writeCount(bool viaMap)
{
    if (!m_today.isValid())
        m_today = QDate::currentDate(); // the date of this session's changes
    // the first 16 bytes: version, date, count, lengths and the transaction flag
    QByteArray h = m_header.left(16);
    h[1] = char(m_today.year() - 1900);
    h[2] = char(m_today.month());
    h[3] = char(m_today.day());
    // During a batch the header keeps the count from before it, so that load() can tell the
    // committed rows from the others if the program is killed.
    const quint32 n = quint32(m_batch ? m_batchStart : m_count);
    h[4] = char(n & 0xFF);
    h[5] = char((n >> 8) & 0xFF);
    h[6] = char((n >> 16) & 0xFF);
    h[7] = char((n >> 24) & 0xFF);
    if (viaMap && !m_headTried && m_writable) {
        // the first page of the file shared with the kernel's cache: a store
        // there is seen by every reader at once, like a write, without the call
        m_headTried = true;
        void* p = ::mmap(nullptr, kHeadMapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        m_head = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    // The mapping is an aid to speed: if it could not be made, or the caller did not ask for it,
    // the same 16 bytes go out by an ordinary write.
    if (viaMap && m_head)
        std::memcpy(m_head, h.constData(), 16);
    else
        writeAt(0, h.constData(), 16);
    // The copy in memory follows after the write has succeeded. Later header writes start from it,
    // and so do the images made by emptyImage() and imageWithField().
    std::memcpy(m_header.data(), h.constData(), 16);
    m_countStale = false;
}

QString DbfFile::memo(qint64 block) const
{
    return m_dbt.read(block);
}

void DbfFile::putMemos(QByteArray& record, const QHash<int, QString>& memos)
{
    for (auto it = memos.begin(); it != memos.end(); ++it) {
        if (!m_dbt.isOpen())
            throw DbfError(QStringLiteral("Hiányzik a tábla memófájlja"), m_path);
        // The text goes to the memo file first and the record then gets its block number, so a
        // record written afterwards does not point at text still to be written. The keys of memos
        // are field indexes.
        const qint64 block = m_dbt.write(it.value());
        FieldCodec::putMemoBlock(record.data() + m_offsets[it.key()], m_fields[it.key()].length, block);
    }
}

void DbfFile::write(int recno, QByteArray record, const QHash<int, QString>& memos)
{
    if (!m_writable)
        throw DbfError(QStringLiteral("A tábla csak olvasható"), m_path);
    // Leftover rows of a killed batch are cut before the first change; otherwise the header
    // written later would no longer mark them as uncommitted.
    if (m_tailStale)
        cutUncommittedTail();
    if (!memos.isEmpty())
        putMemos(record, memos);
    // Rows from m_onDisk on exist in m_pending alone: with 1000 rows on disk, row 1002 is the
    // third record there. They need no undo image, because an uncommitted batch is dropped as a
    // whole.
    if (recno >= m_onDisk) {
        std::memcpy(m_pending.data() + qsizetype(recno - m_onDisk) * m_recordLength, record.constData(),
                    m_recordLength);
    } else {
        // A row already on disk is overwritten through m_undo, so that replayLeftOver() can
        // restore its old image if the program is killed halfway through.
        m_undo.rewrite(m_path, m_fd, m_inode, m_headerLength + qint64(recno) * m_recordLength, record.constData(),
                       m_recordLength);
        cacheStore(recno, record.constData(), 0, m_recordLength);
    }
    // This is where a count that load() found wrong gets corrected. During a batch it has to wait,
    // since the header must keep the starting count.
    if (m_countStale && !m_batch)
        writeCount();
    touched(recno);
}

int DbfFile::append(QByteArray record, const QHash<int, QString>& memos)
{
    if (!m_writable)
        throw DbfError(QStringLiteral("A tábla csak olvasható"), m_path);
    if (m_tailStale)
        cutUncommittedTail();
    if (!memos.isEmpty())
        putMemos(record, memos);
    if (m_count == std::numeric_limits<int>::max())
        throw DbfError(QStringLiteral("A tábla elérte a legnagyobb sorszámot"), m_path);
    const int recno = m_count;
    if (m_batch) {
        // The chunk goes out before the record that would overfill it: with 4 MiB (4194304 bytes)
        // and 100-byte records, 41943 rows fit and the next append flushes them. A single record
        // larger than the chunk is still accepted.
        if (m_pending.size() + m_recordLength > g_chunkBytes && !m_pending.isEmpty())
            flushBatch();
        if (m_pending.capacity() < g_chunkBytes)
            m_pending.reserve(std::max(g_chunkBytes, m_recordLength));
        m_pending.append(record.constData(), m_recordLength);
        ++m_count;
        touched(recno);
        return recno;
    }
    // the record and the end mark after it in one write
    char endMark = 0x1A;
    iovec parts[2] = {{const_cast<char*>(record.constData()), size_t(m_recordLength)}, {&endMark, 1}};
    // The record lands on the old end mark and brings a new one along. The count is raised
    // afterwards, so a program killed in between leaves a file longer than its count, which load()
    // accepts.
    if (::pwritev(m_fd, parts, 2, m_headerLength + qint64(recno) * m_recordLength) != m_recordLength + 1)
        throw DbfError(QStringLiteral("A tábla nem írható: %1").arg(sysError(errno)), m_path);
    ++m_count;
    m_onDisk = m_count;
    // A cached block that ends just before the new row takes it in if it has room. With 40 rows
    // per jump block and 85 in the table, the block starting at row 80 holds 5, and row 85 becomes
    // its sixth.
    auto extend = [&](Block& b) {
        if (b.first >= 0 && b.first + b.rows == recno && b.rows < b.limit) {
            std::memcpy(b.bytes.get() + qsizetype(b.rows) * m_recordLength, record.constData(), m_recordLength);
            ++b.rows;
        }
    };
    for (int i = 0; i < kForwardBlocks; ++i)
        extend(m_blocks[i]);
    if (const auto it = m_jumpIndex.constFind(recno / m_jumpRows); it != m_jumpIndex.constEnd())
        extend(m_blocks[*it]);
    // Uses the mapped first page, because this path writes the header once for each appended row.
    writeCount(true);
    touched(recno);
    return recno;
}

void DbfFile::setDeleted(int recno, bool deleted)
{
    if (!m_writable)
        throw DbfError(QStringLiteral("A tábla csak olvasható"), m_path);
    if (m_tailStale)
        cutUncommittedTail();
    // The flag is the first byte of the record. Just this byte is written, so it cannot be left
    // half done and needs no undo image.
    const char flag = deleted ? '*' : ' ';
    if (recno >= m_onDisk) {
        m_pending[qsizetype(recno - m_onDisk) * m_recordLength] = flag;
    } else {
        writeAt(m_headerLength + qint64(recno) * m_recordLength, &flag, 1);
        cacheStore(recno, &flag, 0, 1);
    }
    if (m_countStale && !m_batch)
        writeCount();
    touched(recno);
}

// ---------------------------------------------------------------- reading

void DbfFile::setBlockRows(int forwardRows, int jumpRows)
{
    // A table takes these over in load(), so tables already open keep their block sizes until they
    // are loaded again.
    g_forwardRows = forwardRows;
    g_jumpRows = jumpRows;
}

void DbfFile::setBatchChunk(int bytes, std::function<void(int)> afterChunk)
{
    // Unlike the block sizes, the chunk size counts from the next append on, also in a running
    // batch. Zero or less brings back the 4 MiB default.
    g_chunkBytes = bytes > 0 ? bytes : 4 * 1024 * 1024;
    g_afterChunk = std::move(afterChunk);
}

void DbfFile::setReadAheadRows(int rows)
{
    g_aheadRows = rows;
}

void DbfFile::dropCache() const
{
    m_aheadRecnos.clear();
    m_aheadSorted.clear();
    m_aheadAt = -1;
    if (m_blocks.size() != size_t(kBlocks))
        m_blocks.resize(kBlocks);
    // Blocks are marked empty but keep their buffers for reuse. That holds while the record length
    // stays the same, which is why load() throws the blocks away before calling this.
    for (Block& b : m_blocks) {
        b.first = -1;
        b.rows = 0;
        b.used = 0;
    }
    m_jumpIndex.clear();
    m_jumpNext = 0;
    m_lastBlock = -1;
}

void DbfFile::cacheStore(int recno, const char* data, int offset, int length)
{
    // The changed bytes are copied into each cached copy of the row. One row can sit in several
    // forward blocks, a jump block and the records read ahead, and a copy left out would show the
    // old value later.
    auto store = [&](Block& b) {
        if (b.first >= 0 && recno >= b.first && recno < b.first + b.rows)
            std::memcpy(b.bytes.get() + qsizetype(recno - b.first) * m_recordLength + offset, data, length);
    };
    for (int i = 0; i < kForwardBlocks; ++i)
        store(m_blocks[i]);
    if (const auto it = m_jumpIndex.constFind(recno / m_jumpRows); it != m_jumpIndex.constEnd())
        store(m_blocks[*it]);
    if (!m_aheadSorted.empty()) {
        // Slots start at 0, so a search for (recno, -1) finds the first entry of this row. A row
        // that was asked for twice has two slots, and the loop updates both.
        const auto at = std::lower_bound(m_aheadSorted.begin(), m_aheadSorted.end(), std::make_pair(recno, -1));
        for (auto it = at; it != m_aheadSorted.end() && it->first == recno; ++it)
            std::memcpy(m_ahead.get() + qsizetype(it->second) * m_recordLength + offset, data, length);
    }
}

const char* DbfFile::pagedRecord(int recno) const
{
    // The quickest sources come first. The pointer returned leads into a cache or into m_pending,
    // so it must not be kept across later reads or changes, which may reuse or move that memory.
    if (m_aheadAt >= 0) {
        // a reader walking the records it read ahead: this slot or the next
        if (m_aheadRecnos[m_aheadAt] == recno)
            return m_ahead.get() + qsizetype(m_aheadAt) * m_recordLength;
        if (size_t(m_aheadAt) + 1 < m_aheadRecnos.size() && m_aheadRecnos[m_aheadAt + 1] == recno)
            return m_ahead.get() + qsizetype(++m_aheadAt) * m_recordLength;
    }
    if (m_lastBlock >= 0) {
        const Block& b = m_blocks[m_lastBlock];
        if (recno >= b.first && recno < b.first + b.rows)
            return b.bytes.get() + qsizetype(recno - b.first) * m_recordLength;
    }
    return fetch(recno);
}

bool DbfFile::pagedDeleted(int recno) const
{
    // very wide rows: the flag alone, not the whole row
    if (m_recordLength < 16384 || recno >= m_onDisk)
        return pagedRecord(recno)[0] == '*';
    char flag = ' ';
    // If the single byte cannot be read, the ordinary way is tried, which either finds the row or
    // raises the error with its reason.
    if (::pread(m_fd, &flag, 1, off_t(m_headerLength + qint64(recno) * m_recordLength)) != 1)
        return pagedRecord(recno)[0] == '*';
    return flag == '*';
}

const char* DbfFile::fetch(int recno) const
{
    // Rows of a batch that are not flushed yet come from memory; reading the file at their place
    // would hit its end.
    if (recno >= m_onDisk)
        return m_pending.constData() + qsizetype(recno - m_onDisk) * m_recordLength;
    for (int i = 0; i < kForwardBlocks; ++i) {
        Block& b = m_blocks[i];
        if (b.first >= 0 && recno >= b.first && recno < b.first + b.rows) {
            // The tick notes when a forward block was last fetched from, so that the one unused
            // for longest is given up first. Jump blocks are replaced in turn and do not depend on
            // it.
            b.used = ++m_tick;
            m_lastBlock = i;
            return b.bytes.get() + qsizetype(recno - b.first) * m_recordLength;
        }
    }
    const qint64 jumpBlock = recno / m_jumpRows;
    const auto known = m_jumpIndex.constFind(jumpBlock);
    if (known != m_jumpIndex.constEnd()) {
        Block& b = m_blocks[*known];
        if (b.first >= 0 && recno >= b.first && recno < b.first + b.rows) {
            m_lastBlock = *known;
            return b.bytes.get() + qsizetype(recno - b.first) * m_recordLength;
        }
    }
    // a reader going forward gets a large block starting here, a jump a small aligned one
    // (two readers may take turns: one looking ahead, one right behind it)
    bool forward = m_lastBlock >= 0 && m_blocks[m_lastBlock].first + m_blocks[m_lastBlock].rows == recno;
    // Reading forward is recognised by a row that directly follows a cached block. After a jump
    // block with rows 1200 to 1239, row 1240 starts a large block, while row 5000 counts as a
    // jump.
    for (int i = 0; i < kForwardBlocks && !forward; ++i)
        forward = m_blocks[i].first >= 0 && m_blocks[i].first + m_blocks[i].rows == recno;
    const int limit = forward ? m_forwardRows : m_jumpRows;
    // A jump block starts at a multiple of its size, so a row belongs to exactly one: with 40 rows
    // per block, row 1234 is in block 30, which starts at row 1200.
    const qint64 first = forward ? recno : jumpBlock * m_jumpRows;
    // The last block of the table may be shorter. Its buffer still has room for the full limit,
    // which append() uses to extend it.
    const int rows = int(std::min<qint64>(limit, m_onDisk - first));
    int victim = 0;
    if (forward) {
        for (int i = 1; i < kForwardBlocks; ++i)
            if (m_blocks[i].used < m_blocks[victim].used)
                victim = i;
    } else if (known != m_jumpIndex.constEnd()) {
        victim = *known; // the table grew into this block since it was read
    } else {
        // Jump slots are reused in a circle. The entry of the block that leaves must go from
        // m_jumpIndex, or its rows would be looked up in a slot that holds others.
        victim = kForwardBlocks + m_jumpNext;
        m_jumpNext = (m_jumpNext + 1) % kJumpBlocks;
        if (m_blocks[victim].first >= 0)
            m_jumpIndex.remove(m_blocks[victim].first / m_jumpRows);
    }
    Block& b = m_blocks[victim];
    if (!b.bytes)
        b.bytes.reset(new char[size_t(forward || victim < kForwardBlocks ? m_forwardRows : m_jumpRows)
                               * size_t(m_recordLength)]);
    // The block counts as empty while it is being filled, so an error in the middle of reading
    // does not leave mixed old and new bytes that later look valid.
    b.first = -1;
    b.rows = 0;
    const qint64 want = qint64(rows) * m_recordLength;
    qint64 got = 0;
    // pread() may return less than asked, so reading goes on until the block is full. A signal
    // just repeats the call, and 0 bytes means that the file ends before the rows it should hold.
    while (got < want) {
        const ssize_t n = ::pread(m_fd, b.bytes.get() + got, size_t(want - got),
                                  off_t(m_headerLength + first * m_recordLength + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw DbfError(QStringLiteral("A tábla nem olvasható: %1")
                               .arg(n < 0 ? sysError(errno) : QStringLiteral("rövidebb a fájl")),
                           m_path);
        got += n;
    }
    b.first = first;
    b.rows = rows;
    b.limit = limit;
    b.used = ++m_tick;
    if (!forward)
        m_jumpIndex.insert(jumpBlock, victim);
    m_lastBlock = victim;
    return b.bytes.get() + qsizetype(recno - first) * m_recordLength;
}

void DbfFile::readFully(char* into, qint64 bytes, qint64 offset) const
{
    qint64 got = 0;
    while (got < bytes) {
        const ssize_t n = ::pread(m_fd, into + got, size_t(bytes - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw DbfError(QStringLiteral("A tábla nem olvasható: %1")
                               .arg(n < 0 ? sysError(errno) : QStringLiteral("rövidebb a fájl")),
                           m_path);
        got += n;
    }
}

int DbfFile::readAhead(const int* recnos, int n) const
{
    const int limit = g_aheadRows > 0 ? g_aheadRows : int(std::max<qint64>(1, kAheadBytes / m_recordLength));
    // Returns how many of the rows were taken, which may be fewer than n; the caller then walks
    // them in the order given. pagedRecord() follows that walk one slot at a time.
    int take = std::min(n, limit);
    for (int i = 0; i < take; ++i)
        if (recnos[i] < 0 || recnos[i] >= m_onDisk) {
            take = i; // rows of a batch still in memory are read from there
            break;
        }
    m_aheadRecnos.clear();
    m_aheadSorted.clear();
    m_aheadAt = -1;
    // For a single row there is nothing to gain, so it is left to the block cache.
    if (take < 2)
        return 0;
    if (m_aheadRows < size_t(take)) {
        m_ahead.reset();
        m_ahead.reset(new char[size_t(take) * size_t(m_recordLength)]);
        m_aheadRows = size_t(take);
    }
    m_aheadSorted.reserve(size_t(take));
    // Each row number is paired with its slot: reading follows the order of the file, while each
    // record still lands where the caller expects it.
    for (int i = 0; i < take; ++i)
        m_aheadSorted.emplace_back(recnos[i], i);
    std::sort(m_aheadSorted.begin(), m_aheadSorted.end());
    const qint64 rl = m_recordLength;
    // With 100-byte records a gap of up to 163 rows is read through. Rows 10 and 12 then share one
    // read, and row 500 gets its own. Above 16 KiB per record just neighbouring rows are joined.
    const qint64 gapRows = kAheadGapBytes / rl;
    const qint64 chunkRows = std::max<qint64>(1, kAheadChunkBytes / rl);
    std::unique_ptr<char[]> chunk;
    size_t i = 0;
    while (i < m_aheadSorted.size()) {
        // a stretch of records whose gaps are small enough to read through
        size_t j = i;
        // The same row asked for twice gives a gap of -1, so both entries fall into one stretch
        // and are copied from the same read.
        while (j + 1 < m_aheadSorted.size()
               && qint64(m_aheadSorted[j + 1].first) - m_aheadSorted[j].first - 1 <= gapRows)
            ++j;
        if (i == j) {
            readFully(m_ahead.get() + qsizetype(m_aheadSorted[i].second) * rl, rl,
                      m_headerLength + qint64(m_aheadSorted[i].first) * rl);
            ++i;
            continue;
        }
        if (!chunk)
            chunk.reset(new char[size_t(chunkRows * rl)]);
        while (i <= j) {
            const qint64 first = m_aheadSorted[i].first;
            // A long stretch is read in pieces of at most chunkRows, each starting at a wanted
            // row, so a gap at the border of two pieces is skipped.
            const qint64 rows = std::min<qint64>(chunkRows, qint64(m_aheadSorted[j].first) - first + 1);
            readFully(chunk.get(), rows * rl, m_headerLength + first * rl);
            for (; i <= j && m_aheadSorted[i].first < first + rows; ++i)
                std::memcpy(m_ahead.get() + qsizetype(m_aheadSorted[i].second) * rl,
                            chunk.get() + (m_aheadSorted[i].first - first) * rl, size_t(rl));
        }
    }
    // Set after all reads have succeeded: if one fails, m_aheadAt is still -1 and pagedRecord()
    // keeps to the block cache.
    m_aheadRecnos.assign(recnos, recnos + take);
    m_aheadAt = 0;
    return take;
}

// ---------------------------------------------------------------- batch

void DbfFile::beginBatch()
{
    if (!m_writable)
        throw DbfError(QStringLiteral("A tábla csak olvasható"), m_path);
    if (m_batch)
        throw DbfError(QStringLiteral("A táblán már fut egy kötegelt hozzáfűzés"), m_path);
    if (m_tailStale)
        cutUncommittedTail();
    // the flag reaches the disk before any row of the batch does
    m_header[14] = 1;
    if (!m_today.isValid())
        m_today = QDate::currentDate();
    // The flag is already in m_header while m_batch is still false, so this writes it together
    // with the present count, the one a killed batch falls back to.
    writeCount();
    if (::fdatasync(m_fd) != 0)
        throw DbfError(QStringLiteral("A tábla nem írható: %1").arg(sysError(errno)), m_path);
    m_batch = true;
    m_batchStart = m_count;
    m_chunks = 0;
}

void DbfFile::flushBatch()
{
    if (m_pending.isEmpty())
        return;
    const int rows = int(m_pending.size() / m_recordLength);
    // The rows go after those already on disk, without an end mark and without a new count. If the
    // write fails, m_pending and m_onDisk are unchanged and the rows can still be read from
    // memory.
    writeAt(m_headerLength + qint64(m_onDisk) * m_recordLength, m_pending.constData(), m_pending.size());
    m_onDisk += rows;
    // resize(0) keeps the memory, so the next chunk fills the same buffer; commitBatch() and
    // rollbackBatch() release it.
    m_pending.resize(0);
    ++m_chunks;
    if (g_afterChunk)
        g_afterChunk(m_chunks);
}

void DbfFile::commitBatch()
{
    if (!m_batch)
        throw DbfError(QStringLiteral("Nincs folyamatban kötegelt hozzáfűzés"), m_path);
    flushBatch();
    const char endMark = 0x1A;
    writeAt(m_headerLength + qint64(m_count) * m_recordLength, &endMark, 1);
    // Has to be cleared before writeCount(), which would otherwise write the count from before the
    // batch. The cleared flag and the new count then go out in the same 16-byte write.
    m_batch = false;
    m_header[14] = 0;
    writeCount();
    if (::fdatasync(m_fd) != 0)
        throw DbfError(QStringLiteral("A tábla nem írható: %1").arg(sysError(errno)), m_path);
    m_dbt.flush();
    m_pending = QByteArray();
}

void DbfFile::rollbackBatch()
{
    if (!m_batch)
        return;
    m_batch = false;
    m_pending = QByteArray();
    m_count = m_onDisk = m_batchStart;
    // Set before the cut is tried: if it fails, the mark stays and the next change tries again
    // before it writes anything.
    m_tailStale = true;
    dropCache();
    touched(-1);
    cutUncommittedTail();
}

void DbfFile::cutUncommittedTail()
{
    // Three rows of 50 bytes after a 97-byte header end at 247; the file is cut there and the end
    // mark becomes byte 247, which makes 248 bytes in all.
    const qint64 end = m_headerLength + qint64(m_count) * m_recordLength;
    if (::ftruncate(m_fd, end) != 0)
        throw DbfError(QStringLiteral("A tábla nem írható: %1").arg(sysError(errno)), m_path);
    m_tailStale = false; // before the writes below, which would come back here
    const char endMark = 0x1A;
    writeAt(end, &endMark, 1);
    m_header[14] = 0;
    writeCount();
}

void DbfFile::writeLiveCopy(const QString& target, bool dropDeleted) const
{
    // the file's own header stays: names and types other programs wrote are kept
    const TableImage shape(m_header, m_fields, m_recordLength, m_path);
    TableStream out(shape, target);
    for (int r = 0; r < m_count; ++r) {
        if (dropDeleted && isDeleted(r))
            continue;
        QHash<int, QString> memos;
        // Memo texts are read by block number from the old memo file and handed over as text,
        // because the old numbers mean nothing in a newly written one.
        if (m_hasMemo)
            for (int i = 0; i < m_fields.size(); ++i)
                if (m_fields[i].type == FieldType::Memo)
                    memos.insert(i, memo(FieldCodec::memoBlock(record(r) + m_offsets[i], m_fields[i].length)));
        out.add(record(r), memos);
    }
    out.commit();
}

void DbfFile::pack()
{
    // Dropping deleted rows moves the later ones up, so row numbers from before a pack no longer
    // fit.
    replaceBy([this] { writeLiveCopy(m_path, true); });
}

TableImage DbfFile::emptyImage() const
{
    return TableImage(m_header, m_fields, m_recordLength, m_path);
}

TableImage DbfFile::imageWithField(const FieldDef& field) const
{
    const FieldDef def = FieldCodec::normalized(field, m_path);
    // The header stores the record length in two bytes, which end at 65535.
    if (m_recordLength + def.length > 65535)
        throw DbfError(QStringLiteral("A rekord túl hosszú"), m_path);
    if (m_fields.size() >= 255)
        throw DbfError(QStringLiteral("Túl sok mező"), m_path);
    QByteArray desc(32, '\0');
    const QByteArray name = def.name.toLatin1();
    std::memcpy(desc.data(), name.constData(), name.size());
    desc[11] = char(def.type);
    desc[16] = char(def.length);
    desc[17] = char(def.decimals);
    // the new descriptor goes before the terminator; whatever follows it stays
    QByteArray header = m_header;
    // With three fields the new descriptor goes in at 32 + 96 = 128, where the end mark stood, and
    // a 129-byte header grows to 161. The lengths in bytes 8 to 11 are then set to match. The
    // image gets no rows here.
    header.insert(32 + 32 * int(m_fields.size()), desc);
    const int headerLength = int(header.size());
    const int recordLength = m_recordLength + def.length;
    header[8] = char(headerLength & 0xFF);
    header[9] = char(headerLength >> 8);
    header[10] = char(recordLength & 0xFF);
    header[11] = char(recordLength >> 8);
    QList<FieldDef> fields = m_fields;
    fields << def;
    return TableImage(header, fields, recordLength, m_path);
}

void DbfFile::replaceWith(const TableImage& image)
{
    replaceBy([&image, this] { image.save(m_path); });
}

void DbfFile::replaceBy(const std::function<void()>& writeNewPair)
{
    if (!m_writable)
        throw DbfError(QStringLiteral("A tábla csak olvasható"), m_path);
    // Rows of a running batch are partly in memory and not committed, so the table cannot be
    // replaced until the batch has ended.
    if (m_batch)
        throw DbfError(QStringLiteral("A táblán kötegelt hozzáfűzés fut"), m_path);
    // nobody else may hold the file while it is replaced
    if (!m_exclusive && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        throw DbfError(lockedMessage(), m_path);
    try {
        // nobody else holds the table now: a row a killed writer left half written is put right before it is copied
        RowUndo::replayLeftOver(m_path);
        // Blocks read earlier may hold the row that was just put back in its broken state, so the
        // copy must start from fresh reads.
        dropCache();
        writeNewPair();
    } catch (...) {
        // If it fails, the others get their access back: the lock returns to shared, and the old
        // descriptor stays in use.
        if (!m_exclusive)
            ::flock(m_fd, LOCK_SH);
        throw;
    }
    // the old descriptor points at the replaced file: take the new one and its lock
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw DbfError(QStringLiteral("A tábla nem nyitható meg: %1").arg(sysError(errno)), m_path);
    ::flock(fd, (m_exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    unmapHead();
    ::close(m_fd);
    m_fd = fd;
    m_writable = true;
    m_readOnlyOpen = false;
    // Record length, header, row count and memo file may all differ now, so everything is read
    // again from the new file.
    load();
}
