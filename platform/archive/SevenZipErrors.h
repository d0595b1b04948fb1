#pragma once
// Result codes of the archive component. The callers read one number after each
// operation; 0 is success and 112 is the full disk that the transfer export reports
// in its own words. The other values follow the same (Windows) numbering so that a
// code means one thing wherever it is logged.
#include <QString>

namespace SevenZipError {

constexpr int Success = 0;
constexpr int General = 1;            // 7zz failed for a reason we do not classify
constexpr int FileNotFound = 2;       // the archive or a file to pack is missing
constexpr int InvalidPassword = 86;
constexpr int DiskFull = 112;
constexpr int UnsizedMember = 13;     // the listing does not state a member's size
constexpr int NotPlainMember = 50;    // a device, a pipe or a socket
constexpr int OwnWorkMember = 123;    // a member bears one of the program's own work-file names
constexpr int UnsafeMember = 161;     // a member would land outside the target folder (or is a link)
constexpr int ProgramMissing = 1157;  // the 7zz program cannot be started
constexpr int DamagedArchive = 1392;

// True for the codes that refuse one member of an archive by what it is; the failure's
// detail is then that member's name.
constexpr bool refusesMember(int code)
{
    return code == UnsafeMember || code == OwnWorkMember || code == NotPlainMember || code == UnsizedMember;
}

// Classifies a failed 7zz run from everything it printed. encryptedMembers is how
// many encrypted members the archive lists (0 when packing): 7zz cannot tell a wrong
// password from damaged encrypted data, so only a run in which every encrypted member
// failed counts as a wrong password.
int classify(const QString& output, int encryptedMembers);

// What 7zz printed reduced to its message lines, for a message box's details: each line
// as a terminal would show it (the progress indicator's backspaces and carriage returns
// applied), without control characters, and without the program's banner, the archive's
// property block, the scan and progress lines and empty lines.
QString messageLines(const QString& printed);

// The details of a refusal for want of room: what the archive unpacks to and what the
// target's file system has free.
QString noRoomDetail(qint64 needed, qint64 available);

// The text shown to the user for a code; names the archive and adds 7zz's own words
// for the codes we do not classify further.
QString text(int code, const QString& archive, const QString& detail = {});

}  // namespace SevenZipError
