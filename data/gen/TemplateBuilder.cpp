#include "data/gen/TemplateBuilder.h"
#include "data/gen/GenError.h"
#include "data/gen/JsonFile.h"
#include "data/gen/SampleDossier.h"
#include "data/gen/TextSource.h"
#include "data/gen/TreeSource.h"
#include "data/gen/WorkbookSource.h"

#include "core/TableLayouts.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/VtsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {

QStringList filesIn(const QString& folder, const QString& pattern)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
        if (!name.startsWith('_')) // shared parts, not documents of their own
            out << dir.filePath(name);
    }
    return out;
}

enum class BookFormat { Vts, Xlsx };

void writeBook(const Workbook& book, const QString& path, const QString& source, BookFormat format)
{
    try {
        if (format == BookFormat::Vts)
            VtsFile::write(book, path);
        else
            ExcelFiles::writeXlsx(book, path);
    } catch (const SheetError& e) {
        throw GenError(source + QStringLiteral(": ") + e.message());
    }
}

// Every workbook source of the folder that belongs to the letter ('*': all of them).
void installWorkbooks(const QString& folder, QChar letter, const QString& target,
                      BookFormat format = BookFormat::Vts)
{
    for (const QString& src : filesIn(folder, QStringLiteral("*.json"))) {
        for (const WorkbookSource::Item& item : WorkbookSource::read(src)) {
            if (letter != '*' && !WorkbookSource::appliesTo(item.source, letter))
                continue;
            const Workbook book =
                WorkbookSource::build(item.source, letter == '*' ? QChar('K') : letter, src);
            writeBook(book, target + '/' + item.file, src, format);
        }
    }
}

// Text documents of the folder; a source may name the methods it belongs to in a first
// line "<!--methods MKP-->".
void installTexts(const QString& folder, QChar letter, const QString& target)
{
    for (const QString& src : filesIn(folder, QStringLiteral("*.html"))) {
        if (letter != '*' && !TextSource::appliesTo(src, letter))
            continue;
        TextSource::install(src, target + '/' + QFileInfo(src).completeBaseName()
                                     + QStringLiteral(".doc"));
    }
}

// "kapcsol.dbf" with its memo file: an empty dossier has no attachments yet.
void installAttachments(const QString& target)
{
    DbfTable::createTable(target + QStringLiteral("/kapcsol.dbf"), TableLayouts::kapcsol());
}

void buildMethodFolder(const QString& src, QChar letter, const QString& target)
{
    QDir().mkpath(target);
    TreeSource::write(TreeSource::read(src + QStringLiteral("/tree.txt"), letter),
                      target + QStringLiteral("/tree.dbf"));
    installAttachments(target);
    installWorkbooks(src + QStringLiteral("/workbooks"), letter, target);
    installTexts(src + QStringLiteral("/texts"), letter, target);
}

} // namespace

namespace TemplateBuilder {

QString methodLetters()
{
    return QStringLiteral("MKPTOF");
}

void build(const QString& sourceDir, const QString& dataDir)
{
    for (const QChar letter : methodLetters())
        buildMethodFolder(sourceDir, letter, dataDir + QStringLiteral("/Orig/") + letter);
    // The Excel workbooks (client evaluation, simplified statements, indicators) are
    // read from the small-enterprise folder whatever the method.
    installWorkbooks(sourceDir + QStringLiteral("/excel"), '*', dataDir + QStringLiteral("/Orig/K"),
                     BookFormat::Xlsx);

    const QString misc = dataDir + QStringLiteral("/Misc");
    QDir().mkpath(misc);
    installWorkbooks(sourceDir + QStringLiteral("/misc"), '*', misc);
    installTexts(sourceDir + QStringLiteral("/misc"), '*', misc);
    // News and guides shown from the Data folder itself.
    installTexts(sourceDir + QStringLiteral("/news"), '*', dataDir);

    SampleDossier::build(sourceDir, dataDir);
}

} // namespace TemplateBuilder
