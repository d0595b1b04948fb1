#include "platform/dbf/TableImage.h"
#include "platform/files/FlushedFile.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/NoFollow.h"
#include "platform/files/OwnWorkNames.h"
#include "platform/files/SystemError.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbtFile.h"
#include "platform/dbf/FieldCodec.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<void(int)>& stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void step(int n)
{
    if (stepHook())
        stepHook()(n);
}

QString sysError()
{
    return dbfSystemError(errno);
}

// Writes a file and flushes it to the disk before it is renamed anywhere.
void writeFlushed(const QString& path, const QByteArray& bytes)
{
    if (const int err = WriteFlushedFile(path, bytes))
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(dbfSystemError(err)), path);
}

void flushFolder(const QString& folder)
{
    FlushFolder(folder);
}

// The new files of a switch lie beside the table under a hidden name no user would give a
// file, so that nothing but a switch of ours ever takes or removes them.
QString newNameFor(const QString& path)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.kestro-new-") + fi.fileName();
}

// The marker an earlier version wrote ("<table>.dbf.switch"); a switch it left is still
// finished, by what the marker names.
QString earlierMarkerFor(const QString& dbfPath)
{
    return dbfPath + QStringLiteral(".switch");
}

const QString kNewPrefix = QStringLiteral(".kestro-new-");
const QString kMarkerPrefix = QStringLiteral(".kestro-switch-");

// A plain file as it stands: a link is never one, whatever it leads to.
bool isPlainFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void renameInto(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbfError(QStringLiteral("A fájl nem cserélhető le: %1").arg(sysError()), to);
}

// The marker only ever names files beside the table; a name with a folder in it did not
// come from a switch of ours, and acting on it could rename or delete anywhere.
bool isBareName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\');
}

// The marker lists, one a line, "R<tab>temporary name<tab>final name" for a
// rename and "D<tab>name" for a file to remove; names are relative to the folder.
void runSwitch(const QString& folder, const QByteArray& marker, bool hooked)
{
    const QDir dir(folder);
    const QList<QByteArray> lines = marker.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split('\t');
        const bool rename = parts.size() == 3 && parts[0] == "R";
        const bool remove = parts.size() == 2 && parts[0] == "D";
        if ((rename && !(isBareName(parts[1]) && isBareName(parts[2]))) || (remove && !isBareName(parts[1])))
            throw DbfError(QStringLiteral("a cserejegyzék a tábla mappáján kívüli nevet tartalmaz: %1")
                               .arg(QString::fromUtf8(line)),
                           folder);
    }
    int n = 4;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 3 && parts[0] == "R") {
            const QString from = dir.filePath(QString::fromUtf8(parts[1]));
            const QString to = dir.filePath(QString::fromUtf8(parts[2]));
            if (QFileInfo::exists(from))
                renameInto(from, to);
            if (hooked)
                step(n++);
        } else if (parts.size() == 2 && parts[0] == "D") {
            const QString gone = dir.filePath(QString::fromUtf8(parts[1]));
            if (QFileInfo::exists(gone) && !QFile::remove(gone))
                throw DbfError(QStringLiteral("A fájl nem törölhető"), gone);
        }
    }
    flushFolder(folder);
}
// Bytes 1-7 of a header: the date of the last change and the record count.
void stampDateAndCount(QByteArray& h, int count)
{
    const QDate today = QDate::currentDate();
    h[1] = char(today.year() - 1900);
    h[2] = char(today.month());
    h[3] = char(today.day());
    const quint32 n = quint32(count);
    h[4] = char(n & 0xFF);
    h[5] = char((n >> 8) & 0xFF);
    h[6] = char((n >> 16) & 0xFF);
    h[7] = char((n >> 24) & 0xFF);
}

} // namespace

TableImage::TableImage(const QList<FieldDef>& fields, const QString& file) : m_file(file)
{
    if (fields.isEmpty())
        throw DbfError(QStringLiteral("A táblának legalább egy mezőre van szüksége"), file);
    if (fields.size() > 255)
        throw DbfError(QStringLiteral("Túl sok mező"), file);
    QSet<QString> names;
    for (const FieldDef& f : fields) {
        const FieldDef def = FieldCodec::normalized(f, file);
        if (names.contains(def.name))
            throw DbfError(QStringLiteral("Kétszer szereplő mezőnév: %1").arg(def.name), file);
        names.insert(def.name);
        m_offsets.push_back(m_recordLength);
        m_recordLength += def.length;
        m_hasMemo = m_hasMemo || def.type == FieldType::Memo;
        m_fields << def;
    }
    if (m_recordLength > 65535)
        throw DbfError(QStringLiteral("A rekord túl hosszú"), file);
    if (m_hasMemo)
        m_memo = DbtFile::emptyImage();
}

TableImage::TableImage(const QByteArray& keptHeader, const QList<FieldDef>& fields, int recordLength,
                       const QString& file)
    : m_fields(fields), m_recordLength(recordLength), m_file(file), m_keptHeader(keptHeader)
{
    int at = 1;
    for (const FieldDef& f : fields) {
        m_offsets.push_back(at);
        at += f.length;
        m_hasMemo = m_hasMemo || f.type == FieldType::Memo;
    }
    if (m_hasMemo)
        m_memo = DbtFile::emptyImage();
}

void TableImage::add(const char* record, const QHash<int, QString>& memos)
{
    const qsizetype at = m_records.size();
    m_records.append(record, m_recordLength);
    char* rec = m_records.data() + at;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].type != FieldType::Memo)
            continue;
        const qint64 block = DbtFile::appendTo(m_memo, memos.value(i));
        FieldCodec::putMemoBlock(rec + m_offsets[i], m_fields[i].length, block);
    }
    ++m_count;
}

QByteArray TableImage::header() const
{
    if (!m_keptHeader.isEmpty()) {
        QByteArray h = m_keptHeader;
        const auto version = static_cast<unsigned char>(h[0]);
        // the memo file is written anew in the dBase III+ layout
        if (m_hasMemo)
            h[0] = char(0x83);
        else if (version == 0x83 || version == 0x8B || version == 0xCB || version == 0xF5)
            h[0] = 0x03;
        stampDateAndCount(h, m_count);
        return h;
    }
    const int headerLength = 32 + 32 * int(m_fields.size()) + 1;
    QByteArray h(headerLength, '\0');
    h[0] = char(m_hasMemo ? 0x83 : 0x03);
    stampDateAndCount(h, m_count);
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    h[10] = char(m_recordLength & 0xFF);
    h[11] = char(m_recordLength >> 8);
    h[29] = char(0xC8); // code page 1250
    for (int i = 0; i < m_fields.size(); ++i) {
        char* d = h.data() + 32 + 32 * i;
        const QByteArray name = m_fields[i].name.toLatin1();
        std::memcpy(d, name.constData(), name.size());
        d[11] = char(m_fields[i].type);
        d[16] = char(m_fields[i].length);
        d[17] = char(m_fields[i].decimals);
    }
    h[headerLength - 1] = 0x0D;
    return h;
}

QString TableImage::memoPathFor(const QString& dbfPath)
{
    const QFileInfo fi(dbfPath);
    const QString base = fi.completeBaseName();
    const QDir dir = fi.absoluteDir();
    // an existing memo file keeps its spelling
    for (const QString& ext : {QStringLiteral(".dbt"), QStringLiteral(".DBT"), QStringLiteral(".Dbt")}) {
        const QString p = dir.filePath(base + ext);
        if (QFileInfo::exists(p))
            return p;
    }
    const bool upper = fi.suffix() == fi.suffix().toUpper() && !fi.suffix().isEmpty();
    return dir.filePath(base + (upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt")));
}

QString TableImage::switchMarkerFor(const QString& dbfPath)
{
    const QFileInfo fi(dbfPath);
    return fi.absolutePath() + QLatin1Char('/') + kMarkerPrefix + fi.fileName();
}

void TableImage::setSwitchStepHook(std::function<void(int)> hook)
{
    stepHook() = std::move(hook);
}

bool TableImage::switchLeftOver(const QString& dbfPath)
{
    return QFileInfo::exists(switchMarkerFor(dbfPath)) || QFileInfo::exists(earlierMarkerFor(dbfPath))
        || QFileInfo::exists(newNameFor(dbfPath)) || QFileInfo::exists(newNameFor(memoPathFor(dbfPath)));
}

void TableImage::recoverSwitch(const QString& dbfPath)
{
    // A marker is a plain file we wrote; a link under its name is none of ours, and what
    // it leads to is never read nor followed: it goes as a link, and the switch it would
    // name never began.
    QString marker = switchMarkerFor(dbfPath);
    const QString folder = QFileInfo(dbfPath).absolutePath();
    if (!isPlainFile(marker) && isPlainFile(earlierMarkerFor(dbfPath)))
        marker = earlierMarkerFor(dbfPath);
    if (isPlainFile(marker)) {
        QFile in(marker);
        if (!in.open(QIODevice::ReadOnly))
            throw DbfError(QStringLiteral("A félbeszakadt táblacsere nem fejezhető be: %1").arg(FileErrorText(in)),
                           dbfPath, in.errorString());
        const QByteArray lines = in.readAll();
        in.close();
        try {
            runSwitch(folder, lines, false);
        } catch (const DbfError& e) {
            throw DbfError(QStringLiteral("A félbeszakadt táblacsere nem fejezhető be: %1").arg(e.message()), dbfPath);
        }
        QFile::remove(marker);
        flushFolder(folder);
        return;
    }
    // new files without a marker: the switch never began, the old pair stands
    for (const QString& p : {newNameFor(dbfPath), newNameFor(memoPathFor(dbfPath)),
                             switchMarkerFor(dbfPath) + QStringLiteral(".new")})
        if (QFileInfo::exists(p) || IsLinkItself(p))
            QFile::remove(p);
    for (const QString& p : {switchMarkerFor(dbfPath), earlierMarkerFor(dbfPath)})
        if (IsLinkItself(p))
            QFile::remove(p);
}

bool TableImage::recoverSwitchIfFree(const QString& dbfPath)
{
    const int fd = ::open(QFile::encodeName(dbfPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    try {
        recoverSwitch(dbfPath);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        throw;
    }
    if (fd >= 0)
        ::close(fd);
    return true;
}

QStringList TableImage::recoverSwitchesIn(const QString& folder, const FolderEntries& entries)
{
    // A link under one of our names is taken up too: recoverSwitch removes it as a link,
    // never reading what it leads to.
    QStringList tables;
    // the table a new memo file belongs to may be spelled in any case
    const auto tableBeside = [&](const QString& base) {
        const QString wanted = base + QStringLiteral(".dbf");
        for (const FolderEntry& e : entries)
            if (e.name.compare(wanted, Qt::CaseInsensitive) == 0 && IsFileOrLinkToFile(folder, e))
                return folder + QLatin1Char('/') + e.name;
        return QString();
    };
    for (const FolderEntry& e : entries) {
        if (!e.isFile() && !e.isLink())
            continue;
        const QString& name = e.name;
        const auto ends = [&](const char* tail) { return name.endsWith(QLatin1String(tail), Qt::CaseInsensitive); };
        QString table;
        if (name.startsWith(kMarkerPrefix)) {
            // ".kestro-switch-<table>" or its half-written ".new"
            QString named = name.mid(kMarkerPrefix.size());
            if (named.endsWith(QLatin1String(".new")))
                named.chop(4);
            if (named.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
                table = folder + QLatin1Char('/') + named;
        } else if (ends(".dbf.switch")) {
            table = folder + QLatin1Char('/') + name.chopped(7);
        } else if (name.startsWith(kNewPrefix) && (ends(".dbf") || ends(".dbt"))) {
            table = tableBeside(name.mid(kNewPrefix.size()).chopped(4));
        }
        if (!table.isEmpty() && !tables.contains(table))
            tables << table;
    }
    QStringList failed;
    for (const QString& table : tables) {
        try {
            if (!recoverSwitchIfFree(table))
                failed << QStringLiteral("%1: %2").arg(table, QStringLiteral("a táblát egy másik folyamat használja"));
        } catch (const DbfError& e) {
            failed << QString::fromUtf8(e.what());
        }
    }
    return failed;
}

QStringList TableImage::recoverSwitchesUnder(const QString& folder)
{
    QStringList failed;
    WalkFolders(folder, [&](const QString& path, FolderEntries& entries) { failed += recoverSwitchesIn(path, entries); });
    return failed;
}

namespace {
// The new pair lies flushed beside the old one: the marker naming the renames
// is flushed, then the renames run. Before the marker a failure leaves the old
// pair (the new files are removed); after it the switch is finished at the
// next open.
void switchIn(const QString& dbfPath, bool hasMemo)
{
    const QString folder = QFileInfo(dbfPath).absolutePath();
    const QString memoPath = TableImage::memoPathFor(dbfPath);
    const QString newDbf = newNameFor(dbfPath);
    const QString newMemo = newNameFor(memoPath);
    const QString marker = TableImage::switchMarkerFor(dbfPath);
    QByteArray plan;
    if (hasMemo)
        plan += "R\t" + QFileInfo(newMemo).fileName().toUtf8() + '\t' + QFileInfo(memoPath).fileName().toUtf8() + '\n';
    plan += "R\t" + QFileInfo(newDbf).fileName().toUtf8() + '\t' + QFileInfo(dbfPath).fileName().toUtf8() + '\n';
    if (!hasMemo && QFileInfo::exists(memoPath))
        plan += "D\t" + QFileInfo(memoPath).fileName().toUtf8() + '\n';
    try {
        writeFlushed(marker + QStringLiteral(".new"), plan);
        renameInto(marker + QStringLiteral(".new"), marker);
        flushFolder(folder);
    } catch (const DbfError&) {
        QFile::remove(newMemo);
        QFile::remove(newDbf);
        QFile::remove(marker + QStringLiteral(".new"));
        throw;
    }
    step(3);
    // from here on the new pair is the table: a failure is finished at the next open
    runSwitch(folder, plan, true);
    QFile::remove(marker);
    flushFolder(folder);
    step(6);
}
} // namespace

void TableImage::save(const QString& dbfPath) const
{
    recoverSwitch(dbfPath);
    QByteArray dbf = header();
    dbf.reserve(dbf.size() + m_records.size() + 1);
    dbf.append(m_records);
    dbf.append(char(0x1A));
    const QString memoPath = memoPathFor(dbfPath);
    const QString newDbf = newNameFor(dbfPath);
    const QString newMemo = newNameFor(memoPath);
    try {
        if (m_hasMemo)
            writeFlushed(newMemo, m_memo);
        step(1);
        writeFlushed(newDbf, dbf);
        step(2);
    } catch (const DbfError&) {
        QFile::remove(newMemo);
        QFile::remove(newDbf);
        throw;
    }
    switchIn(dbfPath, m_hasMemo);
}

// ---------------------------------------------------------------- streamed

namespace {
constexpr qsizetype kStreamChunk = 1024 * 1024;

int createNew(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(sysError()), path);
    return fd;
}

void writeAllAt(int fd, const char* data, qint64 size, qint64 offset, const QString& path)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(n < 0 ? sysError() : QStringLiteral("betelt a lemez")),
                           path);
        done += n;
    }
}

void flushFile(int fd, const QString& path)
{
    if (::fsync(fd) != 0)
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(sysError()), path);
}
} // namespace

TableStream::TableStream(const TableImage& shape, const QString& dbfPath) : m_shape(shape), m_path(dbfPath)
{
    TableImage::recoverSwitch(dbfPath);
    m_newDbf = newNameFor(dbfPath);
    m_newMemo = newNameFor(TableImage::memoPathFor(dbfPath));
    try {
        m_dbfFd = createNew(m_newDbf);
        if (shape.hasMemo()) {
            m_memoFd = createNew(m_newMemo);
            m_memo = DbtFile::emptyImage();
        }
    } catch (...) {
        discard();
        throw;
    }
    m_rows = shape.header(); // the count is written at commit
    m_rows.reserve(kStreamChunk + shape.recordLength());
}

TableStream::~TableStream()
{
    if (!m_done)
        discard();
}

void TableStream::discard()
{
    if (m_dbfFd >= 0)
        ::close(m_dbfFd);
    if (m_memoFd >= 0)
        ::close(m_memoFd);
    m_dbfFd = m_memoFd = -1;
    QFile::remove(m_newDbf);
    QFile::remove(m_newMemo);
    m_done = true;
}

void TableStream::add(const char* record, const QHash<int, QString>& memos)
{
    const qsizetype at = m_rows.size();
    m_rows.append(record, m_shape.recordLength());
    for (int i = 0; i < m_shape.m_fields.size(); ++i) {
        if (m_shape.m_fields[i].type != FieldType::Memo)
            continue;
        // the memo blocks are numbered by where they land in the whole file
        const QString text = memos.value(i);
        qint64 block = 0;
        if (!text.isEmpty()) {
            QByteArray data = Cp1250::encode(text);
            data.append("\x1A\x1A", 2);
            const qint64 blocks = (data.size() + 511) / 512;
            data.resize(blocks * 512, '\x1A');
            block = (m_memoBytes + m_memo.size()) / 512;
            m_memo.append(data);
            if (m_memo.size() >= kStreamChunk)
                flushMemo();
        }
        FieldCodec::putMemoBlock(m_rows.data() + at + m_shape.m_offsets[i], m_shape.m_fields[i].length, block);
    }
    ++m_count;
    if (m_rows.size() >= kStreamChunk)
        flushRows();
}

void TableStream::flushRows()
{
    writeAllAt(m_dbfFd, m_rows.constData(), m_rows.size(), m_dbfBytes, m_newDbf);
    m_dbfBytes += m_rows.size();
    m_rows.resize(0);
}

void TableStream::flushMemo()
{
    writeAllAt(m_memoFd, m_memo.constData(), m_memo.size(), m_memoBytes, m_newMemo);
    m_memoBytes += m_memo.size();
    m_memo.resize(0);
}

void TableStream::commit()
{
    if (m_done)
        throw DbfError(QStringLiteral("A tábla írása már lezárult"), m_path);
    try {
        if (m_memoFd >= 0) {
            flushMemo();
            // the memo header: the first free block
            char next[4];
            const quint32 n = quint32(m_memoBytes / 512);
            next[0] = char(n & 0xFF);
            next[1] = char((n >> 8) & 0xFF);
            next[2] = char((n >> 16) & 0xFF);
            next[3] = char((n >> 24) & 0xFF);
            writeAllAt(m_memoFd, next, 4, 0, m_newMemo);
            flushFile(m_memoFd, m_newMemo);
            ::close(m_memoFd);
            m_memoFd = -1;
        }
        step(1);
        m_rows.append(char(0x1A));
        flushRows();
        QByteArray head = m_shape.header().left(8);
        stampDateAndCount(head, m_count);
        writeAllAt(m_dbfFd, head.constData(), 8, 0, m_newDbf);
        flushFile(m_dbfFd, m_newDbf);
        ::close(m_dbfFd);
        m_dbfFd = -1;
        step(2);
    } catch (...) {
        discard();
        throw;
    }
    m_done = true; // the switch removes what it has to when it fails before its marker
    switchIn(m_path, m_shape.hasMemo());
}

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(FileErrorText(out)), path, out.errorString());
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(FileErrorText(out)), path, out.errorString());
}
