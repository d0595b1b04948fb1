/*
 * Turns failures into short Hungarian phrases by reducing what it can to an errno number, which
 * knownText() puts into words. A bare number goes there directly, while a text is first searched
 * by errnoNamedIn() for the words of a known reason. What cannot be reduced falls back to
 * something coarser: the number itself, the kind of Qt file error, or a phrase the caller
 * supplies. The list kKnown, the table qtTexts and the switch in knownText() depend on each other
 * and have to be changed together.
 */
#include "platform/files/SystemError.h"

#include <cerrno>
#include <cstring>

namespace {

// The reasons we have words for; each is also recognised in a text that quotes the
// system's own words for it.
constexpr int kKnown[] = {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EISDIR, ENOTDIR,
                          EBUSY, ETXTBSY, EIO, EMFILE, ENFILE, EXDEV, ENOTEMPTY, EEXIST,
                          ENAMETOOLONG, ELOOP, EFBIG, EINVAL, ENXIO, ENODEV, ESTALE,
                          ETIMEDOUT, ENOMEM, EAGAIN};

// The errno a text names: the system's words in the current locale, Qt's fixed English
// texts for some of them, and QSaveFile's own sentences. 0 when it names none.
int errnoNamedIn(const QString& text)
{
    // An empty text names no reason, so the strerror() lookups are skipped.
    if (text.isEmpty())
        return 0;
    static const struct { const char* words; int err; } qtTexts[] = {
        {"Permission denied", EACCES},
        {"No such file or directory", ENOENT},
        {"No space left on device", ENOSPC},
        {"Too many open files", EMFILE},
        {"is not writable", EACCES},             // QSaveFile: "Existing file %1 is not writable"
        {"refers to a directory", EISDIR},       // QSaveFile: "Filename refers to a directory"
        {"Partition full", ENOSPC},
        {"Destination file exists", EEXIST},
    };
    // The longest match wins: one system text may hold another's words.
    int found = 0;
    // Starting at 0 also keeps out an empty system text, which contains() would find in every
    // string.
    qsizetype foundLength = 0;
    for (int err : kKnown) {
        // With glibc's English texts, "No such device or address" (ENXIO, 25 characters) also
        // contains "No such device" (ENODEV, 14). ENXIO is kept because 14 is not greater than 25,
        // and the result would be the same if the list had them the other way round.
        const QString words = SystemWords(err);
        if (words.size() > foundLength && text.contains(words, Qt::CaseInsensitive)) {
            found = err;
            foundLength = words.size();
        }
    }
    if (found)
        return found;
    // Reached only when no system text matched, for instance when strerror() answers in another
    // language than Qt's English sentence. Here the first entry that matches wins, so the order of
    // the table counts.
    for (const auto& t : qtTexts)
        if (text.contains(QLatin1String(t.words), Qt::CaseInsensitive))
            return t.err;
    return 0;
}

// Gives an empty string for a number without a case. FileErrorText() and SystemReasonText() pass
// the result on unchecked, so each number in kKnown and qtTexts needs a case here, or the user
// would see a blank reason.
QString knownText(int err)
{
    switch (err) {
    case ENOENT: return QStringLiteral("a fájl vagy a mappa nem található");
    case EACCES:
    case EPERM: return QStringLiteral("nincs hozzá jogosultság");
    case EROFS: return QStringLiteral("írásvédett adathordozó");
    case ENOSPC: return QStringLiteral("betelt a lemez");
    case EDQUOT: return QStringLiteral("elfogyott a lemezkvóta");
    case EISDIR: return QStringLiteral("mappa, nem fájl");
    case ENOTDIR: return QStringLiteral("az útvonal egy tagja fájl, nem mappa");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("egy másik program használja");
    case EIO: return QStringLiteral("adathordozó-hiba");
    case EMFILE:
    case ENFILE: return QStringLiteral("túl sok megnyitott fájl");
    case EXDEV: return QStringLiteral("a két hely nem ugyanazon a lemezen van");
    case ENOTEMPTY:
    case EEXIST: return QStringLiteral("a cél már létezik");
    case ENAMETOOLONG: return QStringLiteral("túl hosszú név");
    case ELOOP: return QStringLiteral("körbe mutató hivatkozások");
    case EFBIG: return QStringLiteral("túl nagy fájl");
    case EINVAL: return QStringLiteral("érvénytelen név vagy művelet");
    case ENXIO:
    case ENODEV: return QStringLiteral("az eszköz nem érhető el");
    case ESTALE: return QStringLiteral("a hálózati fájl már nem érhető el");
    case ETIMEDOUT: return QStringLiteral("időtúllépés");
    case ENOMEM: return QStringLiteral("elfogyott a memória");
    case EAGAIN: return QStringLiteral("az erőforrás átmenetileg nem érhető el");
    default: return {};
    }
}

} // namespace

// On Linux, EPIPE (32) has no phrase of its own and comes out as "rendszerhiba (32)". The result
// is never empty.
QString SystemErrorText(int err)
{
    const QString text = knownText(err);
    // The number alone: the system's words for it would be English.
    return text.isEmpty() ? QStringLiteral("rendszerhiba (%1)").arg(err) : text;
}

QString SystemWords(int err)
{
    // The text is copied into a QString at once, as strerror() may reuse its buffer on a later
    // call.
    return QString::fromLocal8Bit(std::strerror(err));
}

QString SystemErrorText(const std::error_code& ec)
{
    // On POSIX systems the values of both categories are errno numbers and can be looked up
    // directly. Other categories number their errors in their own way, so only their message is
    // searched.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return SystemErrorText(ec.value());
    return SystemReasonText(QString::fromStdString(ec.message()), QStringLiteral("rendszerhiba"));
}

QString FileErrorText(QFileDevice::FileError error, const QString& qtText)
{
    // The text is tried first because it is often more exact than the kind: an OpenError with
    // "Permission denied" becomes "nincs hozzá jogosultság", not just "a fájl nem nyitható meg".
    if (const int err = errnoNamedIn(qtText))
        return knownText(err);
    switch (error) {
    case QFileDevice::NoError: return QStringLiteral("ismeretlen hiba");
    case QFileDevice::ReadError: return QStringLiteral("olvasási hiba");
    case QFileDevice::WriteError: return QStringLiteral("írási hiba");
    case QFileDevice::FatalError: return QStringLiteral("súlyos fájlhiba");
    case QFileDevice::ResourceError: return QStringLiteral("elfogyott a hely vagy egy rendszer-erőforrás");
    case QFileDevice::OpenError: return QStringLiteral("a fájl nem nyitható meg");
    case QFileDevice::AbortError: return QStringLiteral("a művelet megszakadt");
    case QFileDevice::TimeOutError: return QStringLiteral("időtúllépés");
    case QFileDevice::UnspecifiedError: return QStringLiteral("ismeretlen fájlhiba");
    case QFileDevice::RemoveError: return QStringLiteral("a fájl nem törölhető");
    case QFileDevice::RenameError: return QStringLiteral("a fájl nem nevezhető át");
    case QFileDevice::PositionError: return QStringLiteral("a fájlban nem érhető el a kért hely");
    case QFileDevice::ResizeError: return QStringLiteral("a fájl mérete nem módosítható");
    case QFileDevice::PermissionsError: return QStringLiteral("nincs hozzá jogosultság");
    case QFileDevice::CopyError: return QStringLiteral("a fájl nem másolható");
    }
    // Catches a value outside the enumerators above; the switch has no default, so a compiler can
    // warn about an enumerator without a case.
    return QStringLiteral("ismeretlen fájlhiba");
}

QString FileErrorText(const QFileDevice& file)
{
    // Both values are the file's current state, so call this before another operation on the file
    // replaces them.
    return FileErrorText(file.error(), file.errorString());
}

QString SystemReasonText(const QString& text, const QString& otherwise)
{
    // 0 stands for "no reason found", in which case the caller's phrase is returned unchanged.
    const int err = errnoNamedIn(text);
    return err ? knownText(err) : otherwise;
}
