#pragma once
// The member names of a 7-Zip archive in stored order, as "7zz l" lists them. Tests that
// include it link kestro_archive.
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZip.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

inline QStringList archiveMembers(const QString& archive, const QString& password = QString())
{
    SevenZip zip;
    zip.SZFileName = archive;
    zip.Password = password;
    std::vector<ArchiveMember> list;
    EXPECT_TRUE(zip.listMembers(list)) << zip.errText().toStdString();
    QStringList names;
    for (const ArchiveMember& m : list)
        names << m.path;
    return names;
}
