#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Reads the members of a zip archive held in memory (stored or deflated members, no
// zip64, no encryption): just enough for .xlsx workbooks. Any inconsistency throws
// SheetError naming the file.
class ZipReader
{
public:
    ZipReader(const QByteArray& data, const QString& fileName);

    bool contains(const QString& name) const { return m_entries.contains(name); }
    QByteArray read(const QString& name) const; // throws when missing or damaged
    const QStringList& names() const { return m_names; } // in the archive's order

private:
    struct Entry
    {
        quint16 method = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 crc = 0;
        quint32 localOffset = 0;
    };
    QByteArray m_data;
    QString m_fileName;
    QHash<QString, Entry> m_entries;
    QStringList m_names;

    [[noreturn]] void fail(const QString& why) const;
};

// A zip archive of deflated members, in the order given.
QByteArray zipArchive(const std::vector<std::pair<QString, QByteArray>>& members);
