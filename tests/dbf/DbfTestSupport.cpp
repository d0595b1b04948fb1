/*
 * Builds field definitions, runs Python scripts and moves whole files in and out of memory for the
 * dBase tests. The dbfread probe is itself a script run through python(), judged by its exit code.
 */
#include "DbfTestSupport.h"

#include <QFile>
#include <QProcess>

namespace DbfTest {

FieldDef field(const char* name, FieldType type, int length, int decimals)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.length = length;
    f.decimals = decimals;
    return f;
}

QString python(const QString& script, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    // A crashed interpreter reports -1, so it can't pass for a script that exited with 0.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

bool haveDbfread()
{
    int rc = -1;
    python(QStringLiteral("import dbfread"), {}, &rc);
    return rc == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncating rewrites the file in place, so an existing file keeps its inode.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

} // namespace DbfTest
