/*
 * Computes the SHA-512 digest of a file as hexadecimal text, and turns a failure to open or read
 * it into a FileHashError that gives the reason and the path.
 */
#include "platform/ftp/FileHash.h"

#include "platform/files/SystemError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

QString Sha512HexOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileHashError(QStringLiteral("A fájl nem olvasható (%1): %2")
                                .arg(FileErrorText(file), QDir::toNativeSeparators(path))
                                .toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha512);
    // Reads the file in pieces up to its end, so its size does not matter for memory.
    if (!hash.addData(&file))
        throw FileHashError(QStringLiteral("A fájl nem olvasható (%1): %2")
                                .arg(FileErrorText(file), QDir::toNativeSeparators(path))
                                .toStdString());
    return QString::fromLatin1(hash.result().toHex());
}
