/*
 * Builds the system lines in two layers: the overloads with parameters only parse text, and those
 * without read the system's files and pass the contents on. A file that cannot be read becomes an
 * empty text, which the parsers turn into fallbacks such as "Linux", an empty processor line or 0
 * MB. The rights and word-size checks ask the C library instead.
 */
#include "SystemInfo.h"

#include <QFile>
#include <QStringList>

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace SystemInfo {
namespace {

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Files under /proc report a size of zero, so the text is read to its end rather than by size.
    return QString::fromUtf8(f.readAll());
}

// The value of "key" in "key: value" or "KEY=value" lines; empty when absent.
QString valueOf(const QString& text, const QString& key, QChar separator)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Only the first separator splits the line, so a value may contain further ones; the first
        // line with the key wins.
        const qsizetype at = line.indexOf(separator);
        if (at < 0 || line.left(at).trimmed() != key)
            continue;
        QString v = line.mid(at + 1).trimmed();
        // One pair of equal quotes is stripped, as os-release values may carry them; the length
        // test keeps a lone quote from counting as both ends.
        if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) &&
            v.endsWith(v.front()))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return QString();
}

qint64 kiloBytes(const QString& memInfo, const QString& key)
{
    const QString v = valueOf(memInfo, key, QLatin1Char(':'));
    // The unit is cut off: "16318480 kB" gives 16318480. A missing key gives 0.
    return v.section(QLatin1Char(' '), 0, 0).toLongLong();
}

} // namespace

QString OsLine(const QString& osRelease, const QString& kernelRelease,
               const QString& kernelVersion)
{
    QString name = valueOf(osRelease, QStringLiteral("PRETTY_NAME"), QLatin1Char('='));
    if (name.isEmpty())
        name = valueOf(osRelease, QStringLiteral("NAME"), QLatin1Char('='));
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    return name + QStringLiteral(" (Build ") + kernelRelease.trimmed() + QStringLiteral(": ") +
           kernelVersion.trimmed() + QLatin1Char(')');
}

QString CpuLine(const QString& cpuInfo, int fallbackMhz)
{
    // The first processor's block ends at the first empty line.
    const QString first = cpuInfo.section(QStringLiteral("\n\n"), 0, 0);
    QString name = valueOf(first, QStringLiteral("model name"), QLatin1Char(':'));
    // Some ARM systems name the chip in a "Hardware" line outside the first block, hence the
    // search through the whole text.
    if (name.isEmpty())
        name = valueOf(cpuInfo, QStringLiteral("Hardware"), QLatin1Char(':'));
    if (name.isEmpty())
        return QString();
    const QString mhzText = valueOf(first, QStringLiteral("cpu MHz"), QLatin1Char(':'));
    bool ok = false;
    const double mhz = mhzText.toDouble(&ok);
    // Adding 0.5 rounds to the nearest MHz: 2899.6 becomes 2900. The fallback serves when the text
    // has no readable clock.
    const int clock = ok ? int(mhz + 0.5) : fallbackMhz;
    QString line = QStringLiteral("%1 - %2 MHz").arg(name).arg(clock);
    line.replace(QStringLiteral("(R)"), QStringLiteral("®"));
    line.replace(QStringLiteral("(TM)"), QStringLiteral("™"));
    return line;
}

QString MemLine(const QString& memInfo)
{
    const qint64 total = kiloBytes(memInfo, QStringLiteral("MemTotal"));
    qint64 available = kiloBytes(memInfo, QStringLiteral("MemAvailable"));
    // Older kernels have no MemAvailable line, which reads as 0; MemFree then stands in, though it
    // leaves out reclaimable cache.
    if (available == 0)
        available = kiloBytes(memInfo, QStringLiteral("MemFree"));
    // Whole division from kB rounds down: 16318480 / 1024 shows as 15936 MB.
    return QStringLiteral("%1 MB").arg(total / 1024) +
           QStringLiteral(" (felhasználható: %1 MB)").arg(available / 1024);
}

QString OsLine()
{
    QString release = readText(QStringLiteral("/etc/os-release"));
    if (release.isEmpty())
        release = readText(QStringLiteral("/usr/lib/os-release"));
    return OsLine(release, readText(QStringLiteral("/proc/sys/kernel/osrelease")),
                  readText(QStringLiteral("/proc/sys/kernel/version")));
}

QString CpuLine()
{
    const int khz =
        readText(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
            .trimmed()
            .toInt();
    // The cpufreq file counts in kHz, so 3600000 passes 3600; where it is absent the fallback is
    // 0.
    return CpuLine(readText(QStringLiteral("/proc/cpuinfo")), khz / 1000);
}

QString MemLine()
{
    return MemLine(readText(QStringLiteral("/proc/meminfo")));
}

bool IsProcessAdmin()
{
    if (geteuid() == 0)
        return true;
    // A size of 0 only asks for the number of groups, which sizes the buffer for the second call.
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    if (getgroups(n, groups.data()) < 0)
        return false;
    for (const char* name : {"sudo", "wheel", "admin"}) {
        // getgrnam() may reuse its storage on the next call, so the id is compared before another
        // name is looked up. A group the system lacks is skipped.
        const group* g = getgrnam(name);
        if (!g)
            continue;
        for (gid_t id : groups)
            if (id == g->gr_gid)
                return true;
    }
    return false;
}

bool SystemIs64Bit()
{
    // A 64-bit process can run only on a 64-bit system; just a 32-bit one has to ask the kernel.
    if (sizeof(void*) == 8)
        return true;
    utsname u{};
    if (uname(&u) != 0)
        return false;
    const QString machine = QString::fromLatin1(u.machine);
    // "x86_64" and "aarch64" contain "64"; "s390x" is 64-bit without saying so.
    return machine.contains(QStringLiteral("64")) || machine == QLatin1String("s390x");
}

bool IsWow64()
{
    return sizeof(void*) == 4 && SystemIs64Bit();
}

} // namespace SystemInfo
