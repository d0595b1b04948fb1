#pragma once
#include <QByteArray>
#include <QString>

// Code page 1250 (Hungarian Windows), the text encoding of our dBase files.
// Our own table, so the engine does not depend on ICU being built into Qt.
namespace Cp1250 {
QString decode(const char* data, int length);
QByteArray encode(const QString& text); // characters outside the code page become '?'
// Encodes at most max characters into dst; returns how many bytes were written.
int encodeInto(const QString& text, char* dst, int max);
// Upper case of one code-page byte (for case-insensitive keys).
unsigned char upper(unsigned char c);
} // namespace Cp1250
