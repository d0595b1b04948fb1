#pragma once
// The archiver behind a script that writes the command of each call ("l", "x", ...) as a
// line of a log, and the free space the checks are told, for tests that an archive too
// large for the disk is only listed, never unpacked. Both are as they were once it goes
// out of scope.
#include "common/FileBytes.h"
#include "common/TempDir.h"
#include "platform/archive/SevenZip.h"
#include "platform/files/FreeSpace.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

class LoggedArchiver
{
public:
    // The script and its log go into `dir`.
    explicit LoggedArchiver(const TempDir& dir) : m_log(dir.file("7zz.log")), m_real(SevenZip::program())
    {
        const QString script = dir.write("bin/7zz-naplo", QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexec '%2' \"$@\"\n")
                                                              .arg(m_log, m_real)
                                                              .toUtf8());
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        SevenZip::setProgram(script);
    }
    ~LoggedArchiver()
    {
        FreeSpace::setForTesting({});
        SevenZip::setProgram(m_real);
    }
    LoggedArchiver(const LoggedArchiver&) = delete;
    LoggedArchiver& operator=(const LoggedArchiver&) = delete;

    // The commands so far, a line each.
    QByteArray log() const { return readFileOrEmpty(m_log); }
    void clearLog() const { QFile::remove(m_log); }
    // What the free-space checks are told from now on.
    void setFreeSpace(std::function<qint64(const QString& path)> probe) const
    {
        FreeSpace::setForTesting(std::move(probe));
    }

private:
    QString m_log;
    QString m_real;
};
