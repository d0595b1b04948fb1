#include "platform/files/SystemError.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int err)
{
    switch (err) {
    case ENOENT: return QStringLiteral("a fájl vagy a mappa nem található");
    case EACCES:
    case EPERM: return QStringLiteral("nincs hozzá jogosultság");
    case EROFS: return QStringLiteral("írásvédett adathordozó");
    case ENOSPC: return QStringLiteral("betelt a lemez");
    case EDQUOT: return QStringLiteral("elfogyott a lemezkvóta");
    case EISDIR: return QStringLiteral("mappa, nem fájl");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("egy másik program használja");
    case EIO: return QStringLiteral("adathordozó-hiba");
    case EMFILE:
    case ENFILE: return QStringLiteral("túl sok megnyitott fájl");
    case EXDEV: return QStringLiteral("a két hely nem ugyanazon a lemezen van");
    case ENOTEMPTY:
    case EEXIST: return QStringLiteral("a cél már létezik");
    default:
        return QStringLiteral("rendszerhiba %1 (%2)").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}
