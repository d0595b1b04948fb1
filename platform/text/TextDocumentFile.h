#pragma once
// Reading and writing text documents. The ".doc" working papers are HTML written by
// QTextDocument (Word and LibreOffice open it). Text fields travel in it as links to
// "#kfield_<number>", hyperlink fields as links to their target with a named anchor
// "kfield_<number>_<length>" before them; other links read back as hyperlink fields.
// Pictures are embedded as data: URLs, so that a document is one file.
#include <QString>

class QPageLayout;
class QTextDocument;

namespace TextDocumentFile {

// Replaces the contents of doc with the file. Throws TextFileError naming the file when
// it is missing, unreadable or of a format that cannot be read.
void load(QTextDocument& doc, const QString& path, int format);
// Writes doc to the file through a temporary file and a rename. PDF pages follow
// pageLayout. Throws TextFileError naming the file.
void save(const QTextDocument& doc, const QString& path, int format,
          const QPageLayout& pageLayout);

// The HTML that a ".doc" holds, and back; exposed for the tests and the templates.
QString toHtml(const QTextDocument& doc);
void fromHtml(QTextDocument& doc, const QString& html);
// Plain text bytes: UTF-8 when they are valid UTF-8, otherwise code page 1250.
QString decodePlainText(const QByteArray& bytes);

} // namespace TextDocumentFile
