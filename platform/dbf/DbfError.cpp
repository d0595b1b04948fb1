#include "platform/dbf/DbfError.h"

#include <cerrno>
#include <cstring>

namespace {
std::string composeWhat(const QString& message, const QString& file)
{
    if (file.isEmpty() || message.contains(file))
        return message.toStdString();
    return (message + QStringLiteral(" (") + file + QStringLiteral(")")).toStdString();
}
} // namespace

DbfError::DbfError(const QString& message, const QString& file)
    : std::runtime_error(composeWhat(message, file)), m_message(message), m_file(file)
{
}

QString dbfSystemError(int err)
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
    default:
        return QStringLiteral("rendszerhiba %1 (%2)")
            .arg(err)
            .arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

void dbfAbort()
{
    throw DbfAbort();
}
