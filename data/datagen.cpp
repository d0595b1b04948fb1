// Builds the installed Data folder from its text sources.
//
//   kestro_datagen build <source dir> <target Data dir>
//       Writes a fresh Data folder: every data/tables/*.json becomes a dBase table (with its
//       index catalogue), every file under data/files/ is copied as it is, and the method
//       templates, reference documents and sample dossier are built from data/templates,
//       the lead-sheet controller's empty template and sample from data/controller.
//   kestro_datagen install <fresh Data dir> <program Data dir>
//       Brings the program folder's Data up to date without losing a user's work: the
//       templates and reference documents (Orig, Misc) are replaced, every other file is
//       copied only where it is missing.
#include "core/TableLayouts.h"
#include "data/gen/ControllerTemplate.h"
#include "data/gen/DemoController.h"
#include "data/gen/GenError.h"
#include "data/gen/TemplateBuilder.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

void fail(const QString& text)
{
    std::fprintf(stderr, "kestro_datagen: %s\n", qPrintable(text));
    std::exit(1);
}

void buildTable(const QString& jsonPath, const QString& target)
{
    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + jsonPath);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        fail(jsonPath + QStringLiteral(": ") + err.errorString());
    const QJsonObject obj = doc.object();
    const QString layout = obj.value(QStringLiteral("layout")).toString();
    const QList<FieldDef> fields = TableLayouts::byName(layout);
    if (fields.isEmpty())
        fail(jsonPath + QStringLiteral(": unknown layout ") + layout);
    const QString file = target + '/' + obj.value(QStringLiteral("file")).toString();
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QList<IndexDef> tags = TableLayouts::tagsByName(layout);
    // A catalogue whose name is not the table's own ("XMLSTAT16.MDX").
    const QString indexFile = obj.value(QStringLiteral("indexFile")).toString();
    DbfTable::createTable(file, fields, tags,
                          indexFile.isEmpty() ? QString() : target + '/' + indexFile);
    DbfTable t;
    t.setTableName(file);
    t.open();
    for (const QJsonValue& rowValue : obj.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = rowValue.toObject();
        t.append();
        for (auto it = row.begin(); it != row.end(); ++it)
            t.fieldByName(it.key()).setAsString(it.value().isString()
                                                    ? it.value().toString()
                                                    : QString::number(it.value().toDouble()));
        t.post();
    }
    t.close();
}

bool sameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    return fa.readAll() == fb.readAll();
}

// A copy keeps the modification time of its source: opening a dossier's text compares it
// with its template's, so a template that did not change must not look newer.
void copyKeepingTime(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to))
        fail(QStringLiteral("cannot copy ") + from + QStringLiteral(" to ") + to);
    QFile f(to);
    if (!f.open(QIODevice::ReadWrite)
        || !f.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime))
        fail(QStringLiteral("cannot set the time of ") + to);
}

void copyFiles(const QString& from, const QString& to, bool onlyMissing,
               const QStringList& alwaysReplace = {})
{
    const QDir src(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = src.relativeFilePath(path);
        const QString dest = to + '/' + rel;
        const bool replace = std::any_of(alwaysReplace.begin(), alwaysReplace.end(),
                                         [&](const QString& p) { return rel.startsWith(p); });
        if (QFileInfo::exists(dest)) {
            if (onlyMissing && !replace)
                continue;
            // An unchanged template is left alone, its time included: a rebuild that
            // regenerates the same file must not make every dossier's text look older.
            if (sameContent(path, dest))
                continue;
            QFile::remove(dest);
        }
        QDir().mkpath(QFileInfo(dest).absolutePath());
        copyKeepingTime(path, dest);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Text documents are laid out by QTextDocument, which needs fonts, so a GUI
    // application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        fail(QStringLiteral("usage: kestro_datagen build|install <from> <to>"));
    const QString mode = args[1];
    const QString from = QDir(args[2]).absolutePath();
    const QString to = QDir(args[3]).absolutePath();
    try {
        if (mode == QLatin1String("build")) {
            QDir(to).removeRecursively();
            QDir().mkpath(to);
            // Folders the program expects even when empty.
            for (const char* d : {"Save", "Orig", "Misc", "XML", "xmlstat"})
                QDir().mkpath(to + '/' + QString::fromLatin1(d));
            QDirIterator tables(from + QStringLiteral("/tables"), {QStringLiteral("*.json")},
                                QDir::Files);
            while (tables.hasNext())
                buildTable(tables.next(), QFileInfo(to).absolutePath());
            if (QFileInfo(from + QStringLiteral("/files")).isDir())
                copyFiles(from + QStringLiteral("/files"), to, false);
            if (QFileInfo(from + QStringLiteral("/templates")).isDir())
                TemplateBuilder::build(from + QStringLiteral("/templates"), to);
            // The controller's template reads the summary workbooks built just above.
            if (QFileInfo(from + QStringLiteral("/controller")).isDir()) {
                ControllerTemplate::build(from, to);
                DemoController::build(from, to);
            }
        } else if (mode == QLatin1String("install")) {
            QDir().mkpath(to);
            for (const char* d : {"Save", "Orig", "Misc", "XML", "xmlstat"})
                QDir().mkpath(to + '/' + QString::fromLatin1(d));
            copyFiles(from, to, true, {QStringLiteral("Orig/"), QStringLiteral("Misc/")});
        } else {
            fail(QStringLiteral("unknown mode ") + mode);
        }
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
