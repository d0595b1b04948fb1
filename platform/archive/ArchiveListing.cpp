/*
 * Reads the text of 7zz's technical listing and answers what has to be known before unpacking. The
 * dashed line splits that text: listedArchiveType searches above it, parseArchiveListing collects
 * the members below it. The resulting records feed declaredSize, while isSafeMemberPath judges one
 * path by its text alone, without touching the disk.
 */
#include "platform/archive/ArchiveListing.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace {

// "D drwxr-xr-x", "A -rw-r--r--", " lrwxrwxrwx" (a zip's member: no Windows letters),
// "A": the Windows letters and the Unix mode are both optional.
void readAttributes(const QString& value, ArchiveMember& m)
{
    // One type letter and nine permission letters, anchored at both ends, so a short group such as
    // "A" or "D" falls to the Windows branch.
    static const QRegularExpression unixMode(QStringLiteral(R"(^[-dlbcps][-rwxsStT]{9}$)"));
    for (const QString& part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (unixMode.match(part).hasMatch()) {
            // Flags are raised here but not lowered, so a folder already known from the "Folder"
            // line stays one.
            switch (part.at(0).unicode()) {
            case 'd': m.isFolder = true; break;
            case 'l': m.isLink = true; break;
            case '-': break;
            default: m.isSpecial = true; break;
            }
        } else if (part.contains(QLatin1Char('D'))) {
            m.isFolder = true;
        }
    }
}

} // namespace

std::vector<ArchiveMember> parseArchiveListing(const QString& output)
{
    std::vector<ArchiveMember> members;
    const QStringList lines = output.split(QLatin1Char('\n'));
    bool inMembers = false;
    // Points into the vector, whose growth may move its elements; it is therefore set anew right
    // after each push_back.
    ArchiveMember* current = nullptr;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!inMembers) {
            inMembers = line.startsWith(QLatin1String("----------"));
            continue;
        }
        // The first " = " divides the line, so "Path = a = b.txt" keeps the full name "a = b.txt".
        const qsizetype eq = line.indexOf(QLatin1String(" = "));
        if (eq < 0) {
            // A blank line ends the member's block; other lines without " = " are passed over.
            if (line.isEmpty())
                current = nullptr;
            continue;
        }
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 3);
        if (key == QLatin1String("Path") || !current) {
            members.push_back({});
            current = &members.back();
            if (key != QLatin1String("Path"))
                continue;
            current->path = value;
        } else if (key == QLatin1String("Size")) {
            bool number = false;
            current->size = value.trimmed().toLongLong(&number);
            // An empty or unreadable size leaves 0 in the field, and this flag tells it from a
            // real size of 0.
            current->sizeStated = number && current->size >= 0;
        } else if (key == QLatin1String("Folder")) {
            current->isFolder = current->isFolder || value == QLatin1String("+");
        } else if (key == QLatin1String("Attributes")) {
            readAttributes(value, *current);
        } else if (key == QLatin1String("Symbolic Link") || key == QLatin1String("Hard Link")) {
            current->isLink = current->isLink || !value.isEmpty();
        } else if (key == QLatin1String("Encrypted")) {
            current->encrypted = value == QLatin1String("+");
        }
    }
    return members;
}

QString listedArchiveType(const QString& output)
{
    for (QString line : output.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Stopping here keeps a member's own lines from being taken for the archive's type.
        if (line.startsWith(QLatin1String("----------")))
            break;
        if (line.startsWith(QLatin1String("Type = ")))
            return line.mid(7).trimmed();
    }
    return {};
}

qint64 declaredSize(const std::vector<ArchiveMember>& members)
{
    // Comparing with the room left avoids an overflowing addition. If the limit were 100 and the
    // total 90, a size of 20 exceeds the remaining 10 and the total becomes 100.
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
    // Also catches "C:file", which has no separator but still names a drive.
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:)"));
    if (drive.match(path).hasMatch())
        return false;
    static const QRegularExpression separators(QStringLiteral(R"([/\\])"));
    const QStringList parts = path.split(separators);
    // Whole parts are compared: "a..b" passes, while "a/../b" is refused although it would end
    // inside the folder.
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    return true;
}
