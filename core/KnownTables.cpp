#include "core/KnownTables.h"

#include "core/TableLayouts.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/TableCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace KnownTables {

namespace {

// The named fields of a layout, in the layout's types.
QList<FieldDef> fieldsOf(const QList<FieldDef>& layout, const QStringList& names)
{
    QList<FieldDef> out;
    for (const QString& n : names)
        for (const FieldDef& f : layout)
            if (f.name == n)
                out << f;
    Q_ASSERT(out.size() == names.size());
    return out;
}

QList<Table> build()
{
    QList<Table> out;
    const auto add = [&out](Table t) {
        if (!t.fields.isEmpty())
            out << std::move(t);
    };
    const auto store = [](const char* name, AtStart atStart) {
        const QString n = QLatin1String(name);
        return Table{n + QStringLiteral(".dbf"), {}, TableLayouts::byName(n), {}, {}, Keeper::Store, atStart};
    };

    // The settings and master tables, all of which start-up opens or the program reads
    // without making them: installed with the program, never made anew. ("zaro.dbf" is
    // not among them: the yearly opening makes it anew before it reads it.)
    for (const char* name : {"work", "save", "ceg", "partner", "modszer", "status", "tablafel"})
        add(store(name, AtStart::Needed));
    // An older installation's "progress.dbf" (and the one start-up downloads) has a
    // narrower folder field, which the backup widens itself: any width serves there. A
    // missing one is downloaded at start, or made by the next backup.
    Table progress = store("progress", AtStart::MadeAnew);
    for (FieldDef& f : progress.fields)
        if (f.name == QLatin1String("ARCH_UT"))
            f.length = 1;
    add(progress);

    // The controller's working tables: the fields its window, its account list, the
    // posting and the tree read or write in place; other fields may be missing or differ.
    {
        using namespace TableLayouts;
        const auto controller = [&add](const char* name, QList<FieldDef> fields, const char* index = nullptr,
                                       QList<IndexDef> tags = {}) {
            add({QLatin1String(name), {}, std::move(fields), index ? QLatin1String(index) : QString(),
                 std::move(tags), Keeper::Controller, AtStart::Unchecked});
        };
        const QList<FieldDef> tree =
            fieldsOf(controllerTree(), {QStringLiteral("ID"), QStringLiteral("LEVEL"), QStringLiteral("TEXT"),
                                        QStringLiteral("SHEET"), QStringLiteral("ROW")});
        controller("fokadat.dbf",
                   fieldsOf(fokadat(), {QStringLiteral("T_SZAMLA"), QStringLiteral("T_MEGNEV"),
                                        QStringLiteral("K_SZAMLA"), QStringLiteral("K_MEGNEV"),
                                        QStringLiteral("OSSZEG")}));
        controller("foktorzs.dbf", fieldsOf(foktorzs(), {QStringLiteral("FOKSZAM"), QStringLiteral("MEGNEVEZES")}),
                   "foktorzs.mdx", foktorzsTags());
        controller("fokjel.dbf",
                   fieldsOf(fokjel(), {QStringLiteral("FOKSZAM"), QStringLiteral("TIPUS"),
                                       QStringLiteral("JELOLVE"), QStringLiteral("OSSZEG")}),
                   "fokjel.mdx", fokjelTags());
        controller("treeorig.dbf", tree);
        controller("treeures.dbf", tree);
        controller("xml_info.dbf",
                   fieldsOf(xmlInfo(), {QStringLiteral("IDOPONT"), QStringLiteral("CEGNEV"),
                                        QStringLiteral("ADOSZAM"), QStringLiteral("TOL"), QStringLiteral("IG")}));
    }

    // the ledger analysis's tables under "Data" ("lista.dbf" lies in the program folder)
    const QString dataPrefix = QStringLiteral("Data\\");
    for (const LedgerTables::Table& t : LedgerTables::catalogue()) {
        if (!t.path.startsWith(dataPrefix, Qt::CaseInsensitive))
            continue;
        QStringList parts = t.path.mid(dataPrefix.size()).split(QLatin1Char('\\'));
        const QString name = parts.takeLast();
        add({name, parts.join(QLatin1Char('/')), t.fields, {}, {}, Keeper::Ledger, AtStart::Unchecked});
    }

    QStringList stat = {QStringLiteral("xmlstat"), QStringLiteral("xmlstat15"), QStringLiteral("xmlstat16")};
    stat += TableLayouts::xmlStatCodeTables();
    for (const QString& n : stat)
        add({n + QStringLiteral(".dbf"), QStringLiteral("xmlstat"), TableLayouts::byName(n), {}, {},
             Keeper::ChamberReport, AtStart::Unchecked});

    // the dossiers (Save\<dossier>) and the method templates (Orig\<letter>)
    for (const QString& folder : {QStringLiteral("Save/*"), QStringLiteral("Orig/*")}) {
        add({QStringLiteral("tree.dbf"), folder, TableLayouts::tree(), {}, {}, Keeper::Dossier, AtStart::Unchecked});
        add({QStringLiteral("kapcsol.dbf"), folder, TableLayouts::kapcsol(), {}, {}, Keeper::Dossier,
             AtStart::Unchecked});
    }
    return out;
}

// The entries of folders by lower-case name (names are matched ignoring case, as the
// program looks them up), each folder listed once per walk.
class Listings
{
public:
    const QHash<QString, QFileInfo>& of(const QString& folder)
    {
        auto it = m_cache.find(folder);
        if (it == m_cache.end()) {
            QHash<QString, QFileInfo> entries;
            for (const QFileInfo& fi : QDir(folder).entryInfoList(
                     QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
                entries.insert(fi.fileName().toLower(), fi);
            it = m_cache.insert(folder, entries);
        }
        return *it;
    }

    // The folders under `root` that a table's folder names, each with its spelling on
    // disk as a '/'-ended prefix.
    QList<QPair<QString, QString>> folders(const QString& root, const QString& pattern)
    {
        QList<QPair<QString, QString>> at = {{root, QString()}};
        if (pattern.isEmpty())
            return at;
        for (const QString& part : pattern.split(QLatin1Char('/'))) {
            QList<QPair<QString, QString>> next;
            for (const auto& [folder, prefix] : at) {
                const QHash<QString, QFileInfo>& entries = of(folder);
                if (part == QLatin1String("*")) {
                    QList<QFileInfo> subs = entries.values();
                    std::sort(subs.begin(), subs.end(),
                              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
                    for (const QFileInfo& fi : subs)
                        if (fi.isDir())
                            next.append({fi.filePath(), prefix + fi.fileName() + QLatin1Char('/')});
                } else if (const auto it = entries.constFind(part.toLower()); it != entries.cend() && it->isDir()) {
                    next.append({it->filePath(), prefix + it->fileName() + QLatin1Char('/')});
                }
            }
            at = next;
        }
        return at;
    }

private:
    QHash<QString, QHash<QString, QFileInfo>> m_cache;
};

bool plainFile(const QFileInfo& fi)
{
    return fi.isFile() && !fi.isSymLink();
}

// A member's path as '/'-separated parts, without the "./" an archiver may put first.
QStringList partsOf(const QString& memberPath)
{
    QStringList parts = QString(memberPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// Whether the path (parts under "Data") is the place of a known table or its catalogue.
bool isTablePlace(const QStringList& parts)
{
    if (parts.isEmpty())
        return false;
    for (const Table& t : all()) {
        const QString& name = parts.last();
        if (name.compare(t.name, Qt::CaseInsensitive) != 0 &&
            (t.index.isEmpty() || name.compare(t.index, Qt::CaseInsensitive) != 0))
            continue;
        const QStringList folder = t.folder.isEmpty() ? QStringList() : t.folder.split(QLatin1Char('/'));
        if (folder.size() != parts.size() - 1)
            continue;
        bool same = true;
        for (int i = 0; i < folder.size() && same; ++i)
            same = folder[i] == QLatin1String("*") || folder[i].compare(parts[i], Qt::CaseInsensitive) == 0;
        if (same)
            return true;
    }
    return false;
}

} // namespace

const QList<Table>& all()
{
    static const QList<Table> list = build();
    return list;
}

QList<Table> keptBy(Keeper keeper)
{
    QList<Table> out;
    for (const Table& t : all())
        if (t.keeper == keeper)
            out << t;
    return out;
}

QList<Found> foundUnder(const QString& root)
{
    QList<Found> out;
    if (root.isEmpty())
        return out;
    Listings listings;
    for (const Table& t : all()) {
        for (const auto& [folder, prefix] : listings.folders(root, t.folder)) {
            const QHash<QString, QFileInfo>& entries = listings.of(folder);
            const auto table = entries.constFind(t.name.toLower());
            if (table == entries.cend() || !table->isFile())
                continue;
            const auto index = t.index.isEmpty() ? entries.cend() : entries.constFind(t.index.toLower());
            const bool keyed = index != entries.cend() && index->isFile();
            out << Found{prefix + table->fileName(), t.fields, keyed ? prefix + index->fileName() : QString(),
                         keyed ? t.tags : QList<IndexDef>()};
        }
    }
    return out;
}

QPair<QString, QString> firstDamaged(const QString& root)
{
    for (const Found& t : foundUnder(root)) {
        const QString table = root + QLatin1Char('/') + t.relative;
        QString problem = TableCheck::problem(table, t.fields);
        if (!problem.isEmpty())
            return {t.relative, problem};
        if (t.index.isEmpty())
            continue;
        problem = TableCheck::problem(table, {}, root + QLatin1Char('/') + t.index, t.tags);
        if (!problem.isEmpty())
            return {t.index, problem};
    }
    return {};
}

QString firstNotAFile(const QString& root)
{
    Listings listings;
    for (const Table& t : all()) {
        for (const auto& [folder, prefix] : listings.folders(root, t.folder)) {
            const QHash<QString, QFileInfo>& entries = listings.of(folder);
            for (const QString& name : {t.name, t.index}) {
                if (name.isEmpty())
                    continue;
                const auto it = entries.constFind(name.toLower());
                if (it != entries.cend() && !plainFile(*it))
                    return prefix + it->fileName();
            }
        }
    }
    return {};
}

QString firstMissingAtStart(const QString& root)
{
    Listings listings;
    for (const Table& t : all()) {
        if (t.atStart != AtStart::Needed)
            continue;
        for (const auto& [folder, prefix] : listings.folders(root, t.folder)) {
            const QHash<QString, QFileInfo>& entries = listings.of(folder);
            const auto it = entries.constFind(t.name.toLower());
            if (it == entries.cend() || !plainFile(*it))
                return prefix + t.name;
        }
    }
    return {};
}

QString firstNotAFileListed(const std::vector<ArchiveMember>& members)
{
    for (const ArchiveMember& m : members) {
        const QStringList parts = partsOf(m.path);
        // the folders it lies in are folders, whatever the listing says of them
        for (int n = 1; n < parts.size(); ++n)
            if (isTablePlace(parts.mid(0, n)))
                return parts.mid(0, n).join(QLatin1Char('/'));
        if ((m.isFolder || m.isLink || m.isSpecial) && isTablePlace(parts))
            return parts.join(QLatin1Char('/'));
    }
    return {};
}

QString firstMissingAtStartListed(const std::vector<ArchiveMember>& members)
{
    for (const Table& t : all()) {
        // every table start-up needs lies at the root
        if (t.atStart != AtStart::Needed || !t.folder.isEmpty())
            continue;
        bool found = false;
        for (const ArchiveMember& m : members) {
            const QStringList parts = partsOf(m.path);
            found = found || (!m.isFolder && !m.isLink && !m.isSpecial && parts.size() == 1 &&
                              parts.first().compare(t.name, Qt::CaseInsensitive) == 0);
        }
        if (!found)
            return t.name;
    }
    return {};
}

} // namespace KnownTables
