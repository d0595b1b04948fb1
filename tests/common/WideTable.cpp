/*
 * Builds a table of uniform rows and stops a writer partway through changing one, leaving the row
 * torn at a 4096-byte page boundary. A test fills the table, asks crossingRow() for a row and its
 * offset, and passes both to killedWriter() or pausedWriter(). Each forks a child whose RowUndo
 * hook tears the row at step 1; the first leaves a dead writer, the second a live one with the
 * table still open.
 */
#include "common/WideTable.h"

#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include "platform/dbf/RowUndo.h"

#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace WideTable {

namespace {

QString name(int i)
{
    return QStringLiteral("F%1").arg(i);
}

} // namespace

void fill(const QString& path)
{
    QList<FieldDef> fields;
    for (int i = 0; i < kFields; ++i)
        fields << FieldDef{name(i), FieldType::Character, kWidth, 0};
    DbfTable::createTable(path, fields);
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (int r = 0; r < kRows; ++r) {
        t.append();
        // Row 0 is all 'a', row 1 all 'b' and so on, so mixed letters within a row show a partial
        // write.
        for (int i = 0; i < kFields; ++i)
            t.fieldByName(name(i)).setAsString(QString(kWidth, QLatin1Char('a' + r)));
        t.post();
    }
    t.close();
}

void setRow(DbfTable& t, int recNo, QChar letter)
{
    t.setRecNo(recNo);
    t.edit();
    for (int i = 0; i < kFields; ++i)
        t.fieldByName(name(i)).setAsString(QString(kWidth, letter));
    t.post();
}

QStringList rows(const QString& path, bool readOnly)
{
    DbfTable t;
    t.setTableName(path);
    t.setReadOnly(readOnly);
    t.open();
    QStringList result;
    for (t.first(); !t.eof(); t.next()) {
        QString row;
        for (int i = 0; i < kFields; ++i)
            row += t.fieldByName(name(i)).asString();
        result << row;
    }
    t.close();
    return result;
}

int crossingRow(const QString& path, qint64* offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray b = f.read(12);
    if (b.size() < 12)
        return 0;
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    const int rl = quint8(b[10]) | quint8(b[11]) << 8;
    for (int r = 0; r < kRows; ++r) {
        const qint64 at = hl + qint64(r) * rl;
        // The first and last byte lie in different pages. With hl 1000 and rl 900, r = 3 spans
        // bytes 3700 to 4599, pages 0 and 1, so record 4 is returned.
        if (at / 4096 != (at + rl - 1) / 4096) {
            *offset = at;
            return r + 1;
        }
    }
    return 0;
}

pid_t forkWriter(const QString& path, int recNo, std::function<void(int step)> atStep)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    RowUndo::setStepHook(std::move(atStep));
    // The child must end by _exit and never return into the test code it inherited; status 3 means
    // an exception, 0 a finished write.
    try {
        DbfTable t;
        t.setTableName(path);
        t.open();
        setRow(t, recNo, QLatin1Char('Z'));
    } catch (...) {
        ::_exit(3);
    }
    ::_exit(0);
}

void tearFirstPage(const QString& path, qint64 offset)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    // The row's first byte, its deletion mark, is spared. For offset 3700 the write covers 395
    // bytes, 3701 to 4095, and stops at the page's end.
    const QByteArray page(4096, 'Z');
    (void)!::pwrite(fd, page.constData(), size_t((offset / 4096 + 1) * 4096 - offset - 1), offset + 1);
    ::close(fd);
}

int killedWriter(const QString& path, int recNo, qint64 offset)
{
    const pid_t pid = forkWriter(path, recNo, [path, offset](int step) {
        if (step != 1)
            return;
        tearFirstPage(path, offset);
        ::kill(::getpid(), SIGKILL);
    });
    // Stays 0 if the fork failed, which reads the same as a child that exited normally.
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return status;
}

pid_t pausedWriter(const QString& path, int recNo, qint64 offset)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "no pipe";
        return -1;
    }
    const int tell = ready[1];
    const pid_t pid = forkWriter(path, recNo, [path, offset, tell](int step) {
        if (step != 1)
            return;
        tearFirstPage(path, offset);
        (void)!::write(tell, "x", 1);
        // Waiting inside the hook keeps the write unfinished until the caller kills the child,
        // which it must also reap.
        for (;;)
            ::pause();
    });
    // only the child holds the writing end now: a child that ends early is read as such
    ::close(ready[1]);
    char x = 0;
    if (pid <= 0 || ::read(ready[0], &x, 1) != 1)
        ADD_FAILURE() << "the writer did not get to its row";
    ::close(ready[0]);
    return pid;
}

} // namespace WideTable
