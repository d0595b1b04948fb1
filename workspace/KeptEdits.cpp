/*
 * Names, finds, puts in place and removes the "~" copy that holds unsaved work for a dossier file.
 * Two places are possible, beside the file and under the documents folder, and both lookup and
 * removal go through them in that order.
 */
#include "KeptEdits.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace KeptEdits {

QString besideFile(const QString& dossierFile)
{
    const QFileInfo fi(dossierFile);
    return fi.absolutePath() + QStringLiteral("/~") + fi.fileName();
}

// For /data/Firm/A.vts the subfolder is Firm, the last part of the folder's path, and the copy in
// it is ~A.vts.
QString rescueFile(const QString& dossierFile)
{
    const QFileInfo fi(dossierFile);
    return AppPaths::documentsFolder() +
           QStringLiteral("/Kestro26 dokumentumok/Megőrzött módosítások/") +
           QFileInfo(fi.absolutePath()).fileName() + QStringLiteral("/~") + fi.fileName();
}

QString existing(const QString& dossierFile)
{
    for (const QString& f : {besideFile(dossierFile), rescueFile(dossierFile)})
        if (QFileInfo(f).isFile())
            return f;
    return QString();
}

bool commit(const QString& sideCopy, const QString& dossierFile)
{
    // rename() replaces the target in one step; there is no moment without the file.
    return std::rename(QFile::encodeName(sideCopy).constData(),
                       QFile::encodeName(dossierFile).constData()) == 0;
}

void discard(const QString& dossierFile)
{
    for (const QString& f : {besideFile(dossierFile), rescueFile(dossierFile)})
        if (QFileInfo(f).isFile())
            QFile::remove(f);
}

} // namespace KeptEdits
