/*
 * Turns HTML sources into A4 text documents in Word format. install is the whole path: expand
 * reads the file and pulls in the shared blocks, the markers are replaced, and writeHtml converts
 * and saves the result. appliesTo reads the source on its own, only to tell whether a method wants
 * it. A failed read or save is reported as GenError.
 */
#include "data/gen/TextSource.h"
#include "data/gen/GenError.h"

#include "platform/text/TextDocumentFile.h"
#include "platform/text/TextFileError.h"
#include "platform/text/TextStreamFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

QString readUtf8(const QString& path, const QString& what)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw GenError(what + path);
    return QString::fromUtf8(f.readAll());
}

} // namespace

namespace TextSource {

QString expand(const QString& path)
{
    QString html = readUtf8(path, QStringLiteral("cannot read "));
    static const QRegularExpression include(QStringLiteral("<!--include ([A-Za-z0-9_-]+)-->"));
    const QString folder = QFileInfo(path).absolutePath();
    // Included blocks do not include others: one level keeps the sources easy to read.
    QRegularExpressionMatch m;
    // Searches afresh after each replacement, because the positions of the old match no longer fit
    // the changed text. In /a/x.html, an include of foot brings in /a/_foot.html.
    while ((m = include.match(html)).hasMatch()) {
        const QString part = folder + QStringLiteral("/_") + m.captured(1) + QStringLiteral(".html");
        html.replace(m.capturedStart(), m.capturedLength(),
                     readUtf8(part, path + QStringLiteral(": cannot read the included ")));
    }
    return html;
}

bool appliesTo(const QString& path, QChar letter)
{
    // Counts only at the very start of the text; after a blank line it would be ignored and the
    // source would belong to every method.
    static const QRegularExpression methods(QStringLiteral("^<!--methods ([A-Z]+)-->"));
    const QRegularExpressionMatch m = methods.match(readUtf8(path, QStringLiteral("cannot read ")));
    return !m.hasMatch() || m.captured(1).contains(letter);
}

void writeHtml(const QString& html, const QString& targetPath, const QString& sourceName)
{
    QTextDocument doc;
    TextDocumentFile::fromHtml(doc, html);
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                         QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    try {
        TextDocumentFile::save(doc, targetPath, WordDocumentFormat, a4);
    } catch (const TextFileError& e) {
        throw GenError(sourceName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

void install(const QString& sourcePath, const QString& targetPath,
             const QMap<QString, QString>& values)
{
    QString html = expand(sourcePath);
    // Done after expand, so markers inside shared blocks are filled too. Escaping keeps a value
    // with < or & as plain text.
    for (auto it = values.begin(); it != values.end(); ++it)
        html.replace(it.key(), it.value().toHtmlEscaped());
    writeHtml(html, targetPath, sourcePath);
}

} // namespace TextSource
