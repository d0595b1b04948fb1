/*
 * Copies the installed Data folder into a temporary one and points the static AppPaths settings
 * there until destruction clears them, so two objects alive at once would overwrite each other's
 * paths.
 */
#include "ProgramFolder.h"

#include "core/AppPaths.h"

#include <QDir>
#include <gtest/gtest.h>

ProgramFolder::ProgramFolder()
{
    const bool copied = copyTree(QStringLiteral(KESTRO_DATA_DIR), m_dir.file(QStringLiteral("Data")));
    EXPECT_TRUE(copied) << "cannot copy the installed Data folder from " KESTRO_DATA_DIR;
    QDir().mkpath(documents());
    AppPaths::setProgramFolder(m_dir.path());
    AppPaths::setDocumentsFolder(documents());
}

ProgramFolder::~ProgramFolder()
{
    AppPaths::setProgramFolder(QString());
    AppPaths::setDocumentsFolder(QString());
}

QString ProgramFolder::file(const QString& windowsRelative) const
{
    return m_dir.path() + '/' + AppPaths::native(windowsRelative);
}
