#include "core/KnownTables.h"

#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/TableCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace KnownTables {

namespace {

// The entries of `folder` of that kind, by lower-case name (names are matched ignoring
// case, as the program looks them up).
QHash<QString, QString> entriesByName(const QString& folder, QDir::Filters kind)
{
    QHash<QString, QString> out;
    if (folder.isEmpty())
        return out;
    for (const QString& n : QDir(folder).entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        out.insert(n.toLower(), n);
    return out;
}

QString childFolder(const QString& folder, const QString& name)
{
    const QString found = entriesByName(folder, QDir::Dirs).value(name.toLower());
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found;
}

} // namespace

// Every table of the data folder `root` whose layout the program knows, found ignoring
// case: the settings and master tables at its root (work, save and ceg first), the
// controller's working tables, the ledger analysis's tables, the chamber report's
// tables, and the tables of each dossier and of each method template.
QList<Found> foundUnder(const QString& root)
{
    QList<Found> out;
    const auto add = [&out](const QString& folder, const QString& prefix, const QString& name,
                            const QList<FieldDef>& fields, const QString& index = {},
                            const QList<IndexDef>& tags = {}) {
        const QHash<QString, QString> files = entriesByName(folder, QDir::Files);
        const QString found = files.value(name.toLower());
        if (found.isEmpty() || fields.isEmpty())
            return;
        const QString foundIndex = index.isEmpty() ? QString() : files.value(index.toLower());
        out << Found{prefix + found, fields, foundIndex.isEmpty() ? QString() : prefix + foundIndex,
                          foundIndex.isEmpty() ? QList<IndexDef>() : tags};
    };

    // ("zaro.dbf" is not among them: the yearly opening makes it anew before it reads it)
    for (const char* name : {"work", "save", "ceg", "partner", "modszer", "status", "tablafel"})
        add(root, {}, QLatin1String(name) + QStringLiteral(".dbf"), TableLayouts::byName(QLatin1String(name)));
    // An older installation's "progress.dbf" (and the one start-up downloads) has a
    // narrower folder field, which the backup widens itself: any width serves there.
    QList<FieldDef> progress = TableLayouts::progress();
    for (FieldDef& f : progress)
        if (f.name == QLatin1String("ARCH_UT"))
            f.length = 1;
    add(root, {}, QStringLiteral("progress.dbf"), progress);
    for (const ControllerFiles::MemberLayout& l : ControllerFiles::MemberLayouts())
        add(root, {}, l.table, l.fields, l.index, l.tags);
    // the ledger analysis's tables under "Data" ("lista.dbf" lies in the program folder)
    const QString dataPrefix = QStringLiteral("Data\\");
    for (const LedgerTables::Table& t : LedgerTables::catalogue()) {
        if (!t.path.startsWith(dataPrefix, Qt::CaseInsensitive))
            continue;
        QStringList parts = t.path.mid(dataPrefix.size()).split(QLatin1Char('\\'));
        const QString name = parts.takeLast();
        QString folder = root;
        QString prefix;
        for (const QString& part : parts) {
            folder = childFolder(folder, part);
            if (folder.isEmpty())
                break;
            prefix += QFileInfo(folder).fileName() + QLatin1Char('/');
        }
        if (!folder.isEmpty())
            add(folder, prefix, name, t.fields);
    }
    if (const QString stat = childFolder(root, QStringLiteral("xmlstat")); !stat.isEmpty()) {
        const QString prefix = QFileInfo(stat).fileName() + QLatin1Char('/');
        QStringList names = {QStringLiteral("xmlstat"), QStringLiteral("xmlstat15"), QStringLiteral("xmlstat16")};
        names += TableLayouts::xmlStatCodeTables();
        for (const QString& n : names)
            add(stat, prefix, n + QStringLiteral(".dbf"), TableLayouts::byName(n));
    }
    // the dossiers (Save\<dossier>) and the method templates (Orig\<letter>)
    for (const QString& parent : {QStringLiteral("Save"), QStringLiteral("Orig")}) {
        const QString folder = childFolder(root, parent);
        if (folder.isEmpty())
            continue;
        for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString prefix = QFileInfo(folder).fileName() + QLatin1Char('/') + sub + QLatin1Char('/');
            add(folder + QLatin1Char('/') + sub, prefix, QStringLiteral("tree.dbf"), TableLayouts::tree());
            add(folder + QLatin1Char('/') + sub, prefix, QStringLiteral("kapcsol.dbf"), TableLayouts::kapcsol());
        }
    }
    return out;
}

// The first table of the restored folder that the program could not use as it reads
// it ("member", "what is wrong"); empty names when all serve.
QPair<QString, QString> firstDamaged(const QString& folder)
{
    for (const Found& t : foundUnder(folder)) {
        const QString table = folder + QLatin1Char('/') + t.relative;
        QString problem = TableCheck::problem(table, t.fields);
        if (!problem.isEmpty())
            return {t.relative, problem};
        if (t.index.isEmpty())
            continue;
        problem = TableCheck::problem(table, {}, folder + QLatin1Char('/') + t.index, t.tags);
        if (!problem.isEmpty())
            return {t.index, problem};
    }
    return {};
}

} // namespace KnownTables
