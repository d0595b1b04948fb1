#pragma once
// Text documents written as HTML, with shared blocks pulled in by a line
// "<!--include NAME-->" (the file "_NAME.html" of the same folder). They are installed
// as the program writes its text documents, so a template and a saved working paper
// have the same form, and text fields ("#kfield_<n>" links) are kept.
#include <QMap>
#include <QString>

namespace TextSource {

// The HTML of the source with its includes expanded; GenError names a missing file.
QString expand(const QString& path);
// Whether the source belongs to the method letter: a first line "<!--methods MKP-->"
// limits it to those letters, a source without one belongs to every method.
bool appliesTo(const QString& path, QChar letter);
// Writes the source as a ".doc" text document; markers are replaced by the values
// given (none: the template keeps its markers).
void install(const QString& sourcePath, const QString& targetPath,
             const QMap<QString, QString>& values = {});
// Writes HTML as a ".doc" text document.
void writeHtml(const QString& html, const QString& targetPath, const QString& sourceName);

} // namespace TextSource
