#pragma once
// Rows of one new ledger work table, appended in large chunks through the engine's batch
// straight from bytes: the import and the trial balance write millions of rows, too many
// for a cursor's field-by-field posts.
#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/FieldCodec.h"

#include <QHash>
#include <QString>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class LedgerTableWriter
{
public:
    void open(const QString& path)
    {
        m_path = path;
        m_file = DbfFile::acquire(path, true, true);
        m_file->beginBatch();
        const int n = int(m_file->fields().size());
        m_offsets.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            m_offsets[size_t(i)] = m_file->fieldOffset(i);
        m_blank = m_file->blankRecord();
        m_row = m_blank;
        m_row.detach();
    }
    bool isOpen() const { return bool(m_file); }
    DbfFile& file() { return *m_file; }
    const FieldDef& def(int f) const { return m_file->fields()[f]; }
    int offset(int f) const { return m_offsets[size_t(f)]; }

    // Binary fields start as zero bytes, not blanks, so a value left out reads as 0.
    void startRow() { std::memcpy(m_row.data(), m_blank.constData(), size_t(m_row.size())); }
    // Bytes cut to the field's width; the rest stays blank.
    void put(int f, std::string_view bytes)
    {
        const size_t n = std::min(bytes.size(), size_t(def(f).length));
        std::memcpy(m_row.data() + offset(f), bytes.data(), n);
    }
    void putText(int f, const QString& text)
    {
        // most texts are plain ASCII: written straight into the row
        const qsizetype n = std::min<qsizetype>(text.size(), def(f).length);
        char* p = m_row.data() + offset(f);
        const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
        qsizetype k = 0;
        for (; k < n && u[k] < 0x80; ++k)
            p[k] = char(u[k]);
        if (k == n)
            return;
        const QByteArray b = Cp1250::encode(text);
        put(f, std::string_view(b.constData(), size_t(b.size())));
    }
    void putHundredths(int f, qint64 v)
    {
        FieldCodec::putHundredths(def(f), m_row.data() + offset(f), v, m_path);
    }
    void putInteger(int f, qint64 v)
    {
        FieldCodec::putInteger(def(f), m_row.data() + offset(f), v, m_path);
    }
    void post()
    {
        static const QHash<int, QString> noMemos;
        m_file->append(m_row, noMemos);
    }
    void commit()
    {
        if (m_file && m_file->inBatch())
            m_file->commitBatch();
    }
    void release() { m_file.reset(); }
    const QByteArray& row() const { return m_row; }

private:
    QString m_path;
    std::shared_ptr<DbfFile> m_file;
    std::vector<int> m_offsets;
    QByteArray m_blank;
    QByteArray m_row;
};
