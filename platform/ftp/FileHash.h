#pragma once
// The SHA-512 digest of a file's bytes, as the e-archive register shows it.
#include <QString>

#include <stdexcept>

class FileHashError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// 128 lower-case hexadecimal characters. Throws FileHashError (naming the file) when the
// file cannot be read.
QString Sha512HexOfFile(const QString& path);
