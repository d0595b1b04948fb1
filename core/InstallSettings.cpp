/*
 * Loads and saves the installation's settings as an INI file; load() brings the role down to one
 * of two known texts, while save() writes the fields as they stand.
 */
#include "InstallSettings.h"

#include "AppPaths.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kMain = QStringLiteral("főgép");
const QString kWorkstation = QStringLiteral("munkahely");
} // namespace

QString InstallSettings::filePath()
{
    return AppPaths::path(QStringLiteral("Data\\kestro26.ini"));
}

InstallSettings InstallSettings::load()
{
    InstallSettings s;
    s.role = kMain;
    // Without a file the struct's own defaults stand: port 21 and empty texts.
    if (!QFileInfo::exists(filePath()))
        return s;
    QSettings ini(filePath(), QSettings::IniFormat);
    const QString role = ini.value(QStringLiteral("telepites/szerep")).toString().trimmed();
    // Any other text, an empty or differently cased one included, counts as the main machine.
    s.role = role == kWorkstation ? kWorkstation : kMain;
    s.ftpHost = ini.value(QStringLiteral("ftp/host")).toString().trimmed();
    s.ftpPort = ini.value(QStringLiteral("ftp/port"), 21).toInt();
    s.ftpUser = ini.value(QStringLiteral("ftp/user")).toString();
    s.ftpPassword = ini.value(QStringLiteral("ftp/password")).toString();
    s.loginPassword = ini.value(QStringLiteral("belepes/jelszo")).toString();
    s.pdfPassword = ini.value(QStringLiteral("pdf/jelszo")).toString();
    return s;
}

bool InstallSettings::save() const
{
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("telepites/szerep"), role);
    ini.setValue(QStringLiteral("ftp/host"), ftpHost);
    ini.setValue(QStringLiteral("ftp/port"), ftpPort);
    ini.setValue(QStringLiteral("ftp/user"), ftpUser);
    ini.setValue(QStringLiteral("ftp/password"), ftpPassword);
    ini.setValue(QStringLiteral("belepes/jelszo"), loginPassword);
    ini.setValue(QStringLiteral("pdf/jelszo"), pdfPassword);
    // QSettings may hold writes back, so sync() forces them out before status() is asked;
    // otherwise a failed write could be reported as success.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
