#include "platform/archive/ArchiveListing.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

std::vector<ArchiveMember> parseArchiveListing(const QString& output)
{
    std::vector<ArchiveMember> members;
    const QStringList lines = output.split(QLatin1Char('\n'));
    bool inMembers = false;
    ArchiveMember* current = nullptr;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!inMembers) {
            inMembers = line.startsWith(QLatin1String("----------"));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1String(" = "));
        if (eq < 0) {
            if (line.isEmpty())
                current = nullptr;
            continue;
        }
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 3);
        if (key == QLatin1String("Path")) {
            members.push_back({});
            current = &members.back();
            current->path = value;
        } else if (!current) {
            continue;
        } else if (key == QLatin1String("Size")) {
            current->size = value.toLongLong();
        } else if (key == QLatin1String("Folder")) {
            current->isFolder = current->isFolder || value == QLatin1String("+");
        } else if (key == QLatin1String("Attributes")) {
            // "D drwxr-xr-x", "A -rw-r--r--", "A lrwxrwxrwx": Windows letters, then the
            // Unix mode when the archive carries one.
            const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!parts.isEmpty() && parts.first().contains(QLatin1Char('D')))
                current->isFolder = true;
            if (parts.size() > 1 && parts.at(1).startsWith(QLatin1Char('l')))
                current->isLink = true;
        } else if (key == QLatin1String("Symbolic Link") || key == QLatin1String("Hard Link")) {
            current->isLink = current->isLink || !value.isEmpty();
        } else if (key == QLatin1String("Encrypted")) {
            current->encrypted = value == QLatin1String("+");
        }
    }
    return members;
}

qint64 declaredSize(const std::vector<ArchiveMember>& members)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    qint64 total = 0;
    for (const ArchiveMember& m : members)
        if (m.size > 0)
            total = m.size > most - total ? most : total + m.size;
    return total;
}

bool isSafeMemberPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return false;
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:)"));
    if (drive.match(path).hasMatch())
        return false;
    static const QRegularExpression separators(QStringLiteral(R"([/\\])"));
    const QStringList parts = path.split(separators);
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    return true;
}
