/*
 * Turns what a 7zz run printed, and the code chosen for it, into something the user can read.
 * classify() picks a code by searching the raw output for known phrases in a fixed order, and
 * text() later puts that code, the archive name and a detail string into one Hungarian sentence.
 * The detail can come from messageLines(), which replays the terminal control characters and drops
 * routine lines, or from noRoomDetail(), which formats two byte counts. Nothing is kept between
 * calls apart from one compiled pattern.
 */
#include "platform/archive/SevenZipErrors.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace SevenZipError {

// The order of the tests decides the result, because one failed run can print several of these
// phrases. A full disk is looked for first, then the password, then damage, and General is left
// for output that holds none of them.
int classify(const QString& output, int encryptedMembers)
{
    // Tested before the damage signs: a run that stopped for lack of room may also complain about
    // data it could not finish, and the user must then be told about the disk.
    if (output.contains(QLatin1String("errno=28"))
        || output.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive)
        || output.contains(QLatin1String("not enough space on the disk"), Qt::CaseInsensitive))
        return DiskFull;

    // Archives whose names are encrypted cannot even be listed without the password.
    if (output.contains(QLatin1String("Can not open encrypted archive"), Qt::CaseInsensitive))
        return InvalidPassword;

    // Occurrences are counted, not just detected. With 3 encrypted members, 3 complaints give
    // InvalidPassword, while 2 fall through to the list below and give DamagedArchive.
    const int passwordComplaints = output.count(QLatin1String("Wrong password"), Qt::CaseInsensitive);
    // The test for more than 0 matters: without it 0 complaints would satisfy 0 >= 0, and every
    // failed run on an unencrypted archive would be called a wrong password.
    if (encryptedMembers > 0 && passwordComplaints >= encryptedMembers)
        return InvalidPassword;

    static const char* const damageSigns[] = {
        "Wrong password",   // fewer than all members: the data, not the key, is bad
        "Cannot open the file as", "Can not open the file as", "Is not archive",
        "Unexpected end of archive", "Headers Error", "CRC Failed", "Data Error",
        "Unsupported Method", "There are some data after the end of the payload data",
    };
    for (const char* sign : damageSigns)
        if (output.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return DamagedArchive;
    return General;
}

namespace {

// The line as a terminal leaves it: a backspace steps back, a carriage return goes to
// the start, and what follows writes over what was there.
QString shownLine(const QString& raw)
{
    // The cursor stays between 0 and line.size(), so a character either replaces an existing one
    // or is appended exactly at the end. For example "12%", three backspaces and "Done" give
    // "Done": three characters are overwritten and the last is added.
    QString line;
    qsizetype cursor = 0;
    for (QChar c : raw) {
        if (c == u'\b') {
            cursor = std::max<qsizetype>(0, cursor - 1);
            continue;
        }
        // The text stays when the cursor returns to the start, so the carriage return of a "\r\n"
        // line ending removes nothing.
        if (c == u'\r') {
            cursor = 0;
            continue;
        }
        // A tab becomes one space so that the words around it stay apart. Other control and format
        // characters are skipped before the cursor moves, so they take up no column.
        if (c == u'\t')
            c = u' ';
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        if (cursor < line.size())
            line[cursor] = c;
        else
            line += c;
        ++cursor;
    }
    return line.trimmed();
}

bool isNoise(const QString& line)
{
    // Anchored at both ends, so a line is dropped only when the whole of it fits one of the forms;
    // "Everything is Ok" inside a longer message is kept. The property form drops lines such as
    // "Type = 7z".
    static const QRegularExpression noise(QStringLiteral(
        R"(^(7-Zip\b.*Copyright.*|\d+-bit locale=.*|Scanning the drive for archives:|\d+ files?, \d+ bytes.*|)"
        R"((Extracting|Listing|Updating|Creating) archive:.*|-+|[A-Z][A-Za-z ]* = .*|Everything is Ok)$)"));
    return noise.match(line).hasMatch();
}

} // namespace

QString messageLines(const QString& printed)
{
    QStringList kept;
    // Splits at line feeds only, since carriage returns and backspaces still have to act inside
    // their own line. The noise test needs the line as shown, because leftover progress characters
    // would keep the pattern from matching.
    for (const QString& raw : printed.split(u'\n')) {
        const QString line = shownLine(raw);
        if (!line.isEmpty() && !isNoise(line))
            kept << line;
    }
    return kept.join(u'\n');
}

QString noRoomDetail(qint64 needed, qint64 available)
{
    // Digits in groups of three, as Hungarian writes large numbers.
    const auto grouped = [](qint64 n) {
        // A negative count is shown as 0.
        QString digits = QString::number(std::max<qint64>(n, 0));
        // Goes from right to left so that an inserted space does not shift the places still to
        // come: "1234567" becomes "1234 567", then "1 234 567". With three digits or fewer the
        // loop does not run, so no space is put in front.
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, u' ');
        return digits;
    };
    return QStringLiteral("A kibontáshoz szükséges hely: %1 bájt, a célhely lemezén szabad: %2 bájt.")
        .arg(grouped(needed), grouped(available));
}

// The meaning of detail depends on the code: a missing file, the refused member, the reason a
// program did not start, or printed messages. InvalidPassword, DiskFull and DamagedArchive ignore
// it.
QString text(int code, const QString& archive, const QString& detail)
{
    const QString name = QDir::toNativeSeparators(archive);
    switch (code) {
    case Success:
        return {};
    case FileNotFound:
        // The missing file may be one that was to be packed, in which case detail names it;
        // otherwise the archive itself is named.
        return QStringLiteral("A fájl nem található: %1").arg(detail.isEmpty() ? name : detail);
    case InvalidPassword:
        return QStringLiteral("Hibás jelszó, az archívum nem bontható ki: %1").arg(name);
    case DiskFull:
        return QStringLiteral("Nincs elég hely a lemezen: %1").arg(name);
    case UnsafeMember:
        // Both values go into one arg() call, which fills the places in a single pass. With
        // chained calls a "%2" inside a member's name would be taken for a place to fill.
        return QStringLiteral("Az archívum a célkönyvtáron kívülre mutató elemet tartalmaz (%1): %2")
            .arg(detail, name);
    case OwnWorkMember:
        return QStringLiteral("Az archívum olyan elemet tartalmaz, amelynek a neve a program saját munkafájljaié "
                              "(%1), ezért nem bontható ki: %2")
            .arg(detail, name);
    case UnsizedMember:
        return QStringLiteral("Az archívum egyik elemének mérete nem állapítható meg (%1), ezért nem bontható ki: %2")
            .arg(detail, name);
    case NotPlainMember:
        return QStringLiteral("Az archívum olyan elemet tartalmaz, amely nem közönséges fájl vagy mappa (%1), "
                              "ezért nem bontható ki: %2")
            .arg(detail, name);
    case ProgramMissing:
        return QStringLiteral("A 7-Zip program nem indítható (%1), az archívum nem kezelhető: %2")
            .arg(detail, name);
    case DamagedArchive:
        return QStringLiteral("Az archívum sérült vagy nem 7z archívum: %1").arg(name);
    default:
        if (detail.isEmpty())
            return QStringLiteral("Az archívum kezelése nem sikerült: %1").arg(name);
        return QStringLiteral("Az archívum kezelése nem sikerült: %1\n%2").arg(name, detail);
    }
}

}  // namespace SevenZipError
