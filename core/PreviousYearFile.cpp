/*
 * Rewrites the dossier key first and only then looks on the disk, so a text that is no key ends
 * the search with an empty result before any folder is tried.
 */
#include "PreviousYearFile.h"

#include "AppPaths.h"
#include "EarlierEdition.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// An existing file below a data folder, whatever the letter case of its path; empty when
// there is none.
QString fileBelow(const QString& dataFolder, const QString& key, const QString& fileName)
{
    QString folder = dataFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = AppPaths::resolveCase(folder + QStringLiteral("Save/") + key +
                                               QLatin1Char('/') + fileName);
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

QString EarlierDossierKey(const QString& dossierKey, int yearsBack)
{
    // The last part may hold no underscore, which pins the periods from the right:
    // "AB_2025.01_2025.12_K1" one year back gives "AB_2024.01_2024.12_K1".
    static const QRegularExpression keyShape(
        QStringLiteral("^(.+)_(\\d{4})\\.(\\d{2})_(\\d{4})\\.(\\d{2})_([^_]+)$"));
    const QRegularExpressionMatch m = keyShape.match(dossierKey.trimmed());
    if (!m.hasMatch() || yearsBack < 1)
        return QString();
    auto year = [&](int group) {
        return QStringLiteral("%1").arg(m.captured(group).toInt() - yearsBack, 4, 10,
                                        QLatin1Char('0'));
    };
    // This arg() fills its places in one pass, so a "%2" inside the client code stays text.
    return QStringLiteral("%1_%2.%3_%4.%5_%6")
        .arg(m.captured(1), year(2), m.captured(3), year(4), m.captured(5), m.captured(6));
}

QString FindEarlierDossierFile(const QString& dossierKey, int yearsBack, const QString& fileName)
{
    const QString key = EarlierDossierKey(dossierKey, yearsBack);
    const QString name = fileName.trimmed();
    // A separator could lead the name out of the dossier's folder, and 26 years or more would
    // leave no edition number above zero.
    if (key.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || yearsBack >= kThisEditionDigits)
        return QString();
    const QString edition = EarlierEditionDataFolder(kThisEditionDigits - yearsBack);
    if (edition != QLatin1String("-")) {
        const QString found = fileBelow(edition, key, name);
        if (!found.isEmpty())
            return found;
    }
    return fileBelow(AppPaths::path(QStringLiteral("Data")), key, name);
}
