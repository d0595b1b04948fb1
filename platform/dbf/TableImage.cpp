#include "platform/dbf/TableImage.h"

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
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(sysError()), path);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString err = sysError();
            ::close(fd);
            ::unlink(native.constData());
            throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(err), path);
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        const QString err = sysError();
        ::close(fd);
        ::unlink(native.constData());
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(err), path);
    }
    ::close(fd);
}

void flushFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString newNameFor(const QString& path)
{
    return path + QStringLiteral(".new");
}

void renameInto(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbfError(QStringLiteral("A fájl nem cserélhető le: %1").arg(sysError()), to);
}

// The marker lists, one a line, "R<tab>temporary name<tab>final name" for a
// rename and "D<tab>name" for a file to remove; names are relative to the folder.
void runSwitch(const QString& folder, const QByteArray& marker, bool hooked)
{
    const QDir dir(folder);
    const QList<QByteArray> lines = marker.split('\n');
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
        const QDate today = QDate::currentDate();
        const auto version = static_cast<unsigned char>(h[0]);
        // the memo file is written anew in the dBase III+ layout
        if (m_hasMemo)
            h[0] = char(0x83);
        else if (version == 0x83 || version == 0x8B || version == 0xCB || version == 0xF5)
            h[0] = 0x03;
        h[1] = char(today.year() - 1900);
        h[2] = char(today.month());
        h[3] = char(today.day());
        const quint32 n = quint32(m_count);
        h[4] = char(n & 0xFF);
        h[5] = char((n >> 8) & 0xFF);
        h[6] = char((n >> 16) & 0xFF);
        h[7] = char((n >> 24) & 0xFF);
        return h;
    }
    const int headerLength = 32 + 32 * int(m_fields.size()) + 1;
    QByteArray h(headerLength, '\0');
    const QDate today = QDate::currentDate();
    h[0] = char(m_hasMemo ? 0x83 : 0x03);
    h[1] = char(today.year() - 1900);
    h[2] = char(today.month());
    h[3] = char(today.day());
    const quint32 n = quint32(m_count);
    h[4] = char(n & 0xFF);
    h[5] = char((n >> 8) & 0xFF);
    h[6] = char((n >> 16) & 0xFF);
    h[7] = char((n >> 24) & 0xFF);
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
    return dbfPath + QStringLiteral(".switch");
}

void TableImage::setSwitchStepHook(std::function<void(int)> hook)
{
    stepHook() = std::move(hook);
}

bool TableImage::switchLeftOver(const QString& dbfPath)
{
    return QFileInfo::exists(switchMarkerFor(dbfPath)) || QFileInfo::exists(newNameFor(dbfPath))
        || QFileInfo::exists(newNameFor(memoPathFor(dbfPath)));
}

void TableImage::recoverSwitch(const QString& dbfPath)
{
    const QString marker = switchMarkerFor(dbfPath);
    const QString folder = QFileInfo(dbfPath).absolutePath();
    if (QFileInfo::exists(marker)) {
        QFile in(marker);
        if (!in.open(QIODevice::ReadOnly))
            throw DbfError(QStringLiteral("A félbeszakadt táblacsere nem fejezhető be: %1").arg(in.errorString()),
                           dbfPath);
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
    for (const QString& p : {newNameFor(dbfPath), newNameFor(memoPathFor(dbfPath)), marker + QStringLiteral(".new")})
        if (QFileInfo::exists(p))
            QFile::remove(p);
}

void TableImage::save(const QString& dbfPath) const
{
    recoverSwitch(dbfPath);
    QByteArray dbf = header();
    dbf.reserve(dbf.size() + m_records.size() + 1);
    dbf.append(m_records);
    dbf.append(char(0x1A));
    const QString folder = QFileInfo(dbfPath).absolutePath();
    const QString memoPath = memoPathFor(dbfPath);
    const QString newDbf = newNameFor(dbfPath);
    const QString newMemo = newNameFor(memoPath);
    const QString marker = switchMarkerFor(dbfPath);
    QByteArray plan;
    try {
        if (m_hasMemo) {
            writeFlushed(newMemo, m_memo);
            plan += "R\t" + QFileInfo(newMemo).fileName().toUtf8() + '\t' + QFileInfo(memoPath).fileName().toUtf8()
                + '\n';
        }
        step(1);
        writeFlushed(newDbf, dbf);
        plan += "R\t" + QFileInfo(newDbf).fileName().toUtf8() + '\t' + QFileInfo(dbfPath).fileName().toUtf8() + '\n';
        if (!m_hasMemo && QFileInfo::exists(memoPath))
            plan += "D\t" + QFileInfo(memoPath).fileName().toUtf8() + '\n';
        step(2);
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

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(out.errorString()), path);
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw DbfError(QStringLiteral("A fájl nem írható: %1").arg(out.errorString()), path);
}
