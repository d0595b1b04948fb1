/*
 * Works out page set-ups, workbook print areas and PDF paths and settings as plain values; nothing
 * is printed here. A path is built from the folder that DossierDocumentsFolder returns, or an
 * empty string on failure, so callers check it first. The path then goes into DossierPdfSettings
 * as the output.
 */
#include "workspace/PrintRoutines.h"

#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "workspace/uMainState.h"

#include <QDir>

PageSetup PageSetupFor(const QString& pageOrient)
{
    if (pageOrient.trimmed() == QLatin1String("F"))
        return {35, true};
    return {50, false};
}

QString PrintAreaRanges(int rowsPerPage, int lastRow, const QString& lastCol)
{
    if (rowsPerPage < 1)
        rowsPerPage = 1;
    // Rounds up: 120 rows at 50 a page give 2 + 1 = 3 pages. With lastRow 0 the result is 0, which
    // the next line raises to 1.
    int pages = lastRow / rowsPerPage + (lastRow % rowsPerPage > 0 ? 1 : 0);
    pages = std::max(pages, 1);
    QStringList ranges;
    ranges.reserve(pages);
    // With 35 rows a page, 40 rows and column H this gives A1:H35;A36:H70, so the last range runs
    // past the last used row.
    for (int k = 1; k <= pages; ++k)
        ranges << QStringLiteral("A%1:%2%3")
                      .arg((k - 1) * rowsPerPage + 1)
                      .arg(lastCol.trimmed())
                      .arg(k * rowsPerPage);
    return ranges.join(QLatin1Char(';'));
}

QString PdfFileNamePart(const QString& caption)
{
    QString n = caption.trimmed();
    n.remove(QLatin1Char('"'));
    for (QChar& c : n)
        if (QStringLiteral("/\\:*?<>|").contains(c))
            c = QLatin1Char('_');
    return n;
}

QString DossierDocumentsFolder(QString& reason)
{
    const QString folder = OpenedDocumentsFolder();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("A dokumentumok mappája nem hozható létre:\n%1")
                     .arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    return folder;
}

QString DocumentPdfPath(const QString& folder, const QString& caption, const QDateTime& when)
{
    return folder + QLatin1Char('/') + PdfFileNamePart(caption) + QStringLiteral("_(") +
           Formats::FileStamp(when) + QStringLiteral(").pdf");
}

QString BatchPdfPath(const QString& folder, const QString& caption)
{
    return folder + QLatin1Char('/') + PdfFileNamePart(caption) + QStringLiteral(".pdf");
}

QString TreePdfPath(const QString& folder, const QDateTime& when)
{
    return folder + QStringLiteral("/Tartalomjegyzék_(") + Formats::FileStamp(when) +
           QStringLiteral(").pdf");
}

PdfPrintSettings DossierPdfSettings(const QString& output, bool landscape)
{
    PdfPrintSettings s;
    s.output = output;
    s.Orientation = landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    s.UserPassword = InstallSettings::load().pdfPassword;
    return s;
}
