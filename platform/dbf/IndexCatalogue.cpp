/*
 * Keeps a table's index definitions in two places: a small tab-separated text file and an
 * in-memory set of defaults per table name. write and read share one format, a marker line, one
 * line per tag and a closing END. read returns the whole list or nullopt, never part of one. The
 * defaults sit in one process-wide hash keyed by the lower-case file name without its folder, and
 * merged lays one tag list over another.
 */
#include "platform/dbf/IndexCatalogue.h"

#include "platform/dbf/TableImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {
const char kMagic[] = "KESTRO-DBF-TAGS 1";

QHash<QString, QList<IndexDef>>& defaults()
{
    static QHash<QString, QList<IndexDef>> table;
    return table;
}
} // namespace

std::optional<QList<IndexDef>> IndexCatalogue::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A catalogue whose END line lies beyond 1 MiB is cut here and so counts as damaged.
    const QByteArray bytes = file.read(1024 * 1024);
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines.first().trimmed() != QLatin1String(kMagic))
        return std::nullopt;
    QList<IndexDef> tags;
    bool ended = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (line == QLatin1String("END")) {
            ended = true;
            break;
        }
        // The untrimmed line is split, so a leading tab leaves an empty name and is refused
        // instead of the fields sliding into its place. NEV, tab, pa_nev+pa_azon, tab, DU gives
        // tag NEV on PA_NEV and PA_AZON, descending and unique.
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        if (parts.size() < 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
            return std::nullopt;
        IndexDef def;
        def.name = parts[0].trimmed();
        for (const QString& f : parts[1].split(QLatin1Char('+'), Qt::SkipEmptyParts))
            def.fields << f.trimmed().toUpper();
        const QString options = parts.size() > 2 ? parts[2].trimmed() : QString();
        for (const QChar c : options) {
            if (c == QLatin1Char('D')) def.options |= IndexDef::Descending;
            else if (c == QLatin1Char('U')) def.options |= IndexDef::Unique;
            else if (c == QLatin1Char('I')) def.options |= IndexDef::CaseInsensitive;
            else return std::nullopt;
        }
        tags << def;
    }
    if (!ended)
        return std::nullopt; // cut short
    return tags;
}

void IndexCatalogue::write(const QString& path, const QList<IndexDef>& tags)
{
    QByteArray out = QByteArray(kMagic) + '\n';
    for (const IndexDef& t : tags) {
        QByteArray options;
        if (t.options.testFlag(IndexDef::Descending)) options += 'D';
        if (t.options.testFlag(IndexDef::Unique)) options += 'U';
        if (t.options.testFlag(IndexDef::CaseInsensitive)) options += 'I';
        out += t.name.toUtf8() + '\t' + t.fields.join(QLatin1Char('+')).toUtf8() + '\t' + options + '\n';
    }
    out += "END\n";
    saveFileAtomically(path, out);
}

// An index file already on disk wins, the lower-case extension first. Otherwise the extension
// follows the table's case: PARTNER.DBF gives PARTNER.MDX, partner.dbf gives partner.mdx.
QString IndexCatalogue::defaultPathFor(const QString& dbfPath)
{
    const QFileInfo fi(dbfPath);
    const QString base = fi.absoluteDir().filePath(fi.completeBaseName());
    for (const QString& ext : {QStringLiteral(".mdx"), QStringLiteral(".MDX")})
        if (QFileInfo::exists(base + ext))
            return base + ext;
    const bool upper = !fi.suffix().isEmpty() && fi.suffix() == fi.suffix().toUpper();
    return base + (upper ? QStringLiteral(".MDX") : QStringLiteral(".mdx"));
}

void IndexCatalogue::registerDefaults(const QString& fileName, const QList<IndexDef>& tags)
{
    defaults().insert(QFileInfo(fileName).fileName().toLower(), tags);
}

QList<IndexDef> IndexCatalogue::defaultsFor(const QString& path)
{
    return defaults().value(QFileInfo(path).fileName().toLower());
}

// Replaced tags keep their place in a, new ones follow in b's order. The search runs over out, so
// of two same-named tags in b the later wins.
QList<IndexDef> IndexCatalogue::merged(const QList<IndexDef>& a, const QList<IndexDef>& b)
{
    QList<IndexDef> out = a;
    for (const IndexDef& t : b) {
        bool replaced = false;
        for (IndexDef& o : out) {
            if (o.name.compare(t.name, Qt::CaseInsensitive) == 0) {
                o = t;
                replaced = true;
            }
        }
        if (!replaced)
            out << t;
    }
    return out;
}
