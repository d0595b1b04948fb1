#pragma once
#include <QByteArray>
#include <QString>

// The memo file (.dbt) of a table. We write the dBase III+ layout (512-byte
// blocks, text ended by 0x1A 0x1A); we read that and the dBase IV layout
// (block size from the header, an 8-byte block header holding the length).
class DbtFile
{
public:
    DbtFile() = default;
    ~DbtFile();
    DbtFile(const DbtFile&) = delete;
    DbtFile& operator=(const DbtFile&) = delete;

    void open(const QString& path, bool dBase4, bool writable); // DbfError when it fails
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    QString read(qint64 block) const;    // "" for block 0 or an unreadable block
    qint64 write(const QString& text);   // 0 for an empty text
    void flush();                        // to the disk

    // A fresh memo file image holding only its header.
    static QByteArray emptyImage();
    // Appends a memo in the dBase III+ layout to an image; returns its block.
    static qint64 appendTo(QByteArray& image, const QString& text);

private:
    QString m_path;
    int m_fd = -1;
    bool m_dBase4 = false;
    int m_blockSize = 512;
};
