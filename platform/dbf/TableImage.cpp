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
#include <cstring>

TableImage::TableImage(const QList<FieldDef>& fields, const QString& file) : m_file(file)
{
    if (fields.isEmpty())
        throw DbfError(QStringLiteral("A table needs at least one field"), file);
    if (fields.size() > 255)
        throw DbfError(QStringLiteral("Too many fields"), file);
    QSet<QString> names;
    for (const FieldDef& f : fields) {
        const FieldDef def = FieldCodec::normalized(f, file);
        if (names.contains(def.name))
            throw DbfError(QStringLiteral("Duplicate field name %1").arg(def.name), file);
        names.insert(def.name);
        m_offsets.push_back(m_recordLength);
        m_recordLength += def.length;
        m_hasMemo = m_hasMemo || def.type == FieldType::Memo;
        m_fields << def;
    }
    if (m_recordLength > 65535)
        throw DbfError(QStringLiteral("Record too long"), file);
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

void TableImage::save(const QString& dbfPath) const
{
    QByteArray dbf = header();
    dbf.reserve(dbf.size() + m_records.size() + 1);
    dbf.append(m_records);
    dbf.append(char(0x1A));
    const QString memoPath = memoPathFor(dbfPath);
    if (m_hasMemo)
        saveFileAtomically(memoPath, m_memo);
    saveFileAtomically(dbfPath, dbf);
    if (!m_hasMemo && QFileInfo::exists(memoPath))
        QFile::remove(memoPath);
}

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw DbfError(QStringLiteral("Cannot write file: %1").arg(out.errorString()), path);
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw DbfError(QStringLiteral("Cannot write file: %1").arg(out.errorString()), path);
}
