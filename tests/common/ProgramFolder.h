#pragma once
// A temporary program folder holding a fresh copy of the installed Data folder; the
// program's paths point into it for the life of the object.
#include "TempDir.h"

class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const { return m_dir.path(); }
    // Native path of a program-folder literal such as "Data\\save.dbf".
    QString file(const QString& windowsRelative) const;
    QString documents() const { return m_dir.file(QStringLiteral("Dokumentumok")); }

private:
    TempDir m_dir;
};
