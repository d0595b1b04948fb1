/*
 * Runs the 7zz found on the PATH and turns its printed listing, or a folder on disk, into ordered
 * lists and maps that a test compares with one equality check. memberNames goes through run7zz;
 * readTree and noise need no other program.
 */
#include "ArchiveTestHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <random>

ToolRun run7zz(const QStringList& arguments, const QString& workDir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral("7zz"), arguments, QIODevice::ReadOnly);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll())};
}

QStringList memberNames(const QString& archive)
{
    // With -ba the listing leaves out its header, whose own "Path = " line would otherwise count
    // the archive among its members.
    const ToolRun r = run7zz({"l", "-slt", "-ba", "--", archive});
    QStringList names;
    for (const QString& line : r.output.split('\n'))
        if (line.startsWith("Path = "))
            names << line.mid(7).trimmed();
    names.sort();
    return names;
}

QMap<QString, QByteArray> readTree(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        tree.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return tree;
}

QByteArray noise(int size, unsigned seed)
{
    // The same size and seed give the same bytes, so a test can make expected content again.
    std::mt19937 gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(gen() & 0xFF);
    return bytes;
}
