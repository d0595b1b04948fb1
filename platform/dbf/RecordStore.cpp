/*
 * Lays out dBase records and implements the store that keeps its rows in memory. setLayout fixes
 * the offsets that all record access relies on, so it runs before any row is added. Rows lie end
 * to end in m_data, and each change goes through touched so that cursors notice it.
 */
#include "platform/dbf/RecordStore.h"

#include "platform/dbf/FieldCodec.h"

#include <cstring>

int RecordStore::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RecordStore::setLayout(const QList<FieldDef>& fields)
{
    m_fields = fields;
    m_offsets.clear();
    m_binaryFields.clear();
    // Byte 0 is the deleted flag, so fields of widths 12, 4 and 8 start at 1, 13 and 17 in a
    // record of 25 bytes.
    m_recordLength = 1;
    for (const FieldDef& f : fields) {
        m_offsets.push_back(m_recordLength);
        if (FieldCodec::isBinary(f))
            m_binaryFields.emplace_back(m_recordLength, f.length);
        m_recordLength += f.length;
    }
}

QByteArray RecordStore::blankRecord() const
{
    QByteArray r(m_recordLength, ' ');
    // a file may state a longer record than its fields need; the fields always fit in it
    for (const auto& [at, length] : m_binaryFields)
        if (at + length <= r.size())
            std::memset(r.data() + at, 0, size_t(length));
    return r;
}

MemoryStore::MemoryStore(const QList<FieldDef>& fields, const QString& label)
{
    setLayout(fields);
    m_fileName = label;
}

QString MemoryStore::memo(qint64 block) const
{
    return block > 0 && block <= m_memos.size() ? m_memos[block - 1] : QString();
}

void MemoryStore::putMemos(QByteArray& record, const QHash<int, QString>& memos)
{
    for (auto it = memos.begin(); it != memos.end(); ++it) {
        qint64 block = 0;
        // Block numbers count from 1 because 0 means empty: the third text stored gets block 3 and
        // memo reads it from m_memos[2]. A rewritten memo gets a new number, and the old text
        // stays in the list.
        if (!it.value().isEmpty()) {
            m_memos << it.value();
            block = m_memos.size();
        }
        FieldCodec::putMemoBlock(record.data() + m_offsets[it.key()], m_fields[it.key()].length, block);
    }
}

void MemoryStore::write(int recno, QByteArray record, const QHash<int, QString>& memos)
{
    putMemos(record, memos);
    std::memcpy(m_data.data() + qsizetype(recno) * m_recordLength, record.constData(), m_recordLength);
    touched(recno);
}

int MemoryStore::append(QByteArray record, const QHash<int, QString>& memos)
{
    putMemos(record, memos);
    m_data.append(record.constData(), m_recordLength);
    // Uses the count before it grows, which is the new row's number.
    touched(m_count);
    return m_count++;
}

void MemoryStore::setDeleted(int recno, bool deleted)
{
    m_data[qsizetype(recno) * m_recordLength] = deleted ? '*' : ' ';
    touched(recno);
}
