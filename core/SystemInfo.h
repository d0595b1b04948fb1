#pragma once
// What the about box tells of the system: the operating system, the processor, the
// memory, administrator rights and 32 or 64 bits. Read from /etc/os-release, /proc and
// the process's credentials; the parsing takes the file contents so that it can be
// checked with any text.
#include <QString>

namespace SystemInfo {

// "<name> (Build <kernel release>: <kernel version>)".
QString OsLine(const QString& osRelease, const QString& kernelRelease,
               const QString& kernelVersion);
// "<processor name> - <MHz> MHz" of the first processor, (R) and (TM) as signs;
// empty when the text names no processor.
QString CpuLine(const QString& cpuInfo, int fallbackMhz = 0);
// "<total> MB (felhasználható: <available> MB)".
QString MemLine(const QString& memInfo);

// The same from the running system.
QString OsLine();
QString CpuLine();
QString MemLine();

// The user has administrator rights: root, or a member of the sudo, wheel or admin group.
bool IsProcessAdmin();
// A 32-bit process on a 64-bit system.
bool IsWow64();
// The system is 64-bit (whatever the process is).
bool SystemIs64Bit();

} // namespace SystemInfo
