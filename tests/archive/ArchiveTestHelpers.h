#pragma once
// Helpers of the archive tests: run 7zz directly (as another 7z tool would read our
// archives) and compare folder trees.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int exitCode = -1;
    QString output;
};

// Runs 7zz with the given arguments (no shell), stdout and stderr together.
ToolRun run7zz(const QStringList& arguments, const QString& workDir = {});

// Member paths of an archive as "7zz l -slt" shows them without a password, sorted.
QStringList memberNames(const QString& archive);

// Every file under folder (relative path -> content), hidden files included.
QMap<QString, QByteArray> readTree(const QString& folder);

// Bytes that PPMd cannot shrink much, so that packing takes a moment.
QByteArray noise(int size, unsigned seed);
