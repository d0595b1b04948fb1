#pragma once
// Failures of the file system that hold for root too, for tests of what the user is told
// when a file cannot be written, and a check that no English system text reaches a box.
#include "platform/shell/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Makes a file or folder immutable for as long as it lives: nobody, root included, may
// change, rename or remove it, nor add or remove entries of a folder (EPERM, "Operation
// not permitted"). ok() is false where the file system or the rights do not allow it.
class Immutable
{
public:
    explicit Immutable(const QString& path) : m_path(path) { m_ok = set(true); }
    ~Immutable()
    {
        if (m_ok)
            set(false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool ok() const { return m_ok; }

private:
    bool set(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_ok = false;
};

// `path` made immutable in `lock` (nothing for an empty path); false, with a test failure,
// where the file system or the rights do not allow it.
inline bool lockIfGiven(std::optional<Immutable>& lock, const QString& path)
{
    if (path.isEmpty())
        return true;
    lock.emplace(path);
    if (lock->ok())
        return true;
    ADD_FAILURE() << "cannot make " << path.toStdString() << " immutable";
    return false;
}

// The English words system and Qt reasons are made of ("Operation not permitted",
// "Existing file … is not writable", "Is a directory", "Permission denied", "No space
// left on device") found in a box's text; the given paths are left out of the search.
inline QStringList englishWordsIn(QString text, const QStringList& paths = {})
{
    for (const QString& p : paths) {
        text.remove(p);
        text.remove(QDir::toNativeSeparators(p));
    }
    static const QStringList words = {"not", "permitted", "permission", "operation", "file",
                                      "directory", "denied", "writable", "existing", "such",
                                      "space", "left", "device", "exists", "error", "cannot",
                                      "failed", "refers", "filename"};
    QStringList found;
    for (const QString& w : words) {
        const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(w),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(text).hasMatch())
            found << w;
    }
    return found;
}

// The box of a failure the system reported: titled "Hiba", no English system word in its
// text (the given paths left out), the system's own words `raw` in its details.
inline void expectSystemFailureBox(const Dialogs::Shown& box, const QString& raw, const QStringList& paths)
{
    EXPECT_EQ(box.title, "Hiba");
    EXPECT_EQ(englishWordsIn(box.text, paths), QStringList()) << box.text.toStdString();
    EXPECT_TRUE(box.details.contains(raw)) << box.details.toStdString();
}
