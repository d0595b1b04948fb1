#include "platform/archive/SevenZip.h"

#include "platform/archive/ArchiveListing.h"
#include "platform/archive/ArchiveRules.h"
#include "platform/archive/PackList.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/archive/SevenZipProgress.h"
#include "platform/files/SystemError.h"
#include "platform/files/FreeSpace.h"
#include "platform/files/RunLock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QString& programPath()
{
    static QString path = QStringLiteral("7zz");
    return path;
}

std::filesystem::path fsPath(const QString& p)
{
    return std::filesystem::path(p.toStdU16String());
}

QString levelSwitch(SevenZip::CompressStrength s)
{
    switch (s) {
    case SevenZip::CompressStrength::SAVE: return QStringLiteral("-mx=0");
    case SevenZip::CompressStrength::FAST: return QStringLiteral("-mx=3");
    case SevenZip::CompressStrength::NORMAL: return QStringLiteral("-mx=5");
    case SevenZip::CompressStrength::MAXIMUM: return QStringLiteral("-mx=7");
    case SevenZip::CompressStrength::ULTRA: return QStringLiteral("-mx=9");
    }
    return QStringLiteral("-mx=5");
}

// A hidden work folder beside (or inside) the place the result goes, so that the final
// step is a rename on the same file system. Its lock lives as long as the run, so that a
// clean-up tells a killed run's folder from a live one.
const QString kWorkPrefix = QStringLiteral(".kestro7z-");

}  // namespace

struct SevenZip::RunResult
{
    bool started = false;
    int exitCode = -1;
    QString output;   // stdout and stderr together
    QString messages; // its message lines only (SevenZipError::messageLines)
    QString startError;
};

SevenZip::SevenZip(QObject* parent) : QObject(parent) {}

bool SevenZip::isWorkFolderName(const QString& name)
{
    return name.startsWith(kWorkPrefix);
}

void SevenZip::removeLeftWorkFolders(const QString& folder)
{
    RunWorkFolder::removeDead(folder, kWorkPrefix);
}

QString SevenZip::program()
{
    return programPath();
}

void SevenZip::setProgram(const QString& path)
{
    programPath() = path;
}

bool SevenZip::programMissing(const QString& startError)
{
    return fail(SevenZipError::ProgramMissing,
                programPath() + QStringLiteral(": ") +
                    SystemReasonText(startError, QStringLiteral("a program nem indul el")),
                programPath() + QStringLiteral(": ") + startError);
}

bool SevenZip::workFolderFailed(const QString& folder)
{
    const int err = errno;
    return fail(SevenZipError::General,
                QStringLiteral("a munkamappa nem hozható létre: %1 (%2)").arg(folder, SystemErrorText(err)),
                SystemWords(err));
}

bool SevenZip::fail(int code, const QString& detail, const QString& raw)
{
    m_errCode = code;
    m_errText = SevenZipError::text(code, SZFileName, detail);
    m_errDetail = raw.isEmpty() ? detail : raw;
    if (!m_listingOnly)
        emit OnMessage(m_errCode, m_errText);
    return false;
}

void SevenZip::succeed()
{
    m_errCode = SevenZipError::Success;
    m_errText.clear();
    m_errDetail.clear();
}

SevenZip::RunResult SevenZip::run(const QStringList& arguments, const QString& workDir,
                                  qint64 total, const QByteArray& input)
{
    RunResult result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Member names in UTF-8 and messages in the words SevenZipError::classify knows.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    // 7zz dies with us: a killed program must not leave it writing into a work folder
    // that the next start removes.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) // we died before the line above took effect
            ::_exit(127);
    });
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(programPath(), arguments,
                  input.isEmpty() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    if (!process.waitForStarted(10000)) {
        result.startError = process.errorString();
        return result;
    }
    result.started = true;
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }

    SevenZipProgressParser parser;
    QByteArray errors;
    QByteArray output;
    qint64 lastPosition = -1;
    auto drain = [&] {
        const QByteArray out = process.readAllStandardOutput();
        errors += process.readAllStandardError();
        output += out;
        for (const SevenZipProgressStep& step : parser.feed(out)) {
            if (total <= 0)
                continue;
            // The total itself is kept for the end of a successful run: 7zz may show
            // 100% and still fail while closing the archive.
            const qint64 position = std::min(total * step.percent / 100, total - 1);
            if (position != lastPosition) {
                lastPosition = position;
                emit OnProgress(step.fileName, position);
            }
        }
    };
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        drain();
    }
    process.waitForFinished(-1);
    drain();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(output) + QLatin1Char('\n') + QString::fromUtf8(errors);
    // With -bse2 the messages are on the error stream; what else went there, or the
    // standard output's summary when nothing did.
    result.messages = SevenZipError::messageLines(QString::fromUtf8(errors));
    if (result.messages.isEmpty())
        result.messages = SevenZipError::messageLines(QString::fromUtf8(output));
    return result;
}

bool SevenZip::add()
{
    succeed();
    if (SZFileName.isEmpty())
        return fail(SevenZipError::General, QStringLiteral("nincs megadva az archívum neve"));

    const bool bare = AddOptions.testFlag(AddStoreOnlyFilename);
    const PackList list = collectPackList(Files, AddRootDir, AddOptions.testFlag(AddRecurseDirs), bare,
                                          ExcludeFiles);
    if (!list.missing.isEmpty())
        return fail(SevenZipError::FileNotFound, QDir::toNativeSeparators(list.missing));
    if (!list.outsideRoot.isEmpty())
        return fail(SevenZipError::General,
                    QStringLiteral("a fájl nincs a gyökérkönyvtár alatt: %1")
                        .arg(QDir::toNativeSeparators(list.outsideRoot)));
    if (list.items.empty())
        return fail(SevenZipError::FileNotFound, QStringLiteral("nincs csomagolható fájl"));

    const QFileInfo target(SZFileName);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(SevenZipError::General,
                    QStringLiteral("a könyvtár nem hozható létre: %1").arg(target.absolutePath()));
    removeLeftWorkFolders(target.absolutePath());
    const auto workFolder = RunWorkFolder::create(target.absolutePath(), kWorkPrefix);
    if (!workFolder)
        return workFolderFailed(target.absolutePath());
    const RunWorkFolder& work = *workFolder;

    // 7zz stores a relative name as written and an absolute path by its bare name.
    const bool relative = !bare && !AddRootDir.isEmpty();
    // 7zz sorts the names of one run. To keep the list's order the files go in under
    // numbered names (hard links, else copies, in the work folder), which sort as listed,
    // and get their own names back by a rename inside the archive, which rewrites only its
    // header.
    bool numbered = AddOptions.testFlag(AddKeepListOrder) && list.items.size() > 1;
    for (const PackItem& item : list.items)
        numbered = numbered && !item.isFolder;
    const QString orderDir = work.filePath(QStringLiteral("order"));
    QStringList renames;
    QByteArray listText;
    if (numbered) {
        if (!QDir().mkpath(orderDir))
            return fail(SevenZipError::General,
                        QStringLiteral("a könyvtár nem hozható létre: %1").arg(orderDir));
        for (size_t i = 0; i < list.items.size(); ++i) {
            const QString name = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            const QString linked = orderDir + QLatin1Char('/') + name;
            std::error_code ec;
            std::filesystem::create_hard_link(fsPath(list.items[i].source), fsPath(linked), ec);
            if (ec && !QFile::copy(list.items[i].source, linked))
                return fail(SevenZipError::General,
                            QStringLiteral("a fájl nem másolható: %1")
                                .arg(QDir::toNativeSeparators(list.items[i].source)));
            listText += name.toUtf8() + '\n';
            renames << name << (bare ? QFileInfo(list.items[i].source).fileName() : list.items[i].stored);
        }
    } else {
        for (const PackItem& item : list.items)
            listText += (relative ? item.stored : item.source).toUtf8() + '\n';
    }
    const QString listFile = work.filePath(QStringLiteral("files.lst"));
    {
        QFile f(listFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(listText) != listText.size())
            return fail(SevenZipError::General, FileErrorText(f), f.errorString());
    }

    const QString tempArchive = work.filePath(QStringLiteral("archive.7z"));
    QStringList args{QStringLiteral("a"), ArchiveRules::kFormatSwitch};
    args << (LZMACompressType == CompressType::PPMD ? QStringLiteral("-m0=PPMd")
                                                    : QStringLiteral("-m0=LZMA"))
         << levelSwitch(LZMACompressStrength) << QStringLiteral("-ms=off")
         << QStringLiteral("-mhe=off");
    // No password, no -p: the archive is then written unencrypted. "-p" alone makes 7zz
    // read the password from its standard input (one line).
    QByteArray input;
    if (!Password.isEmpty() && PasswordOnStdin) {
        args << QStringLiteral("-p");
        input = Password.toUtf8() + '\n';
    } else if (!Password.isEmpty()) {
        args << QStringLiteral("-p") + Password;
    }
    args << QStringLiteral("-bsp1") << QStringLiteral("-bso1") << QStringLiteral("-bse2")
         << QStringLiteral("-y") << QStringLiteral("-scsUTF-8")
         << QStringLiteral("-i@") + listFile << QStringLiteral("--") << tempArchive;

    emit OnPreProgress(list.totalBytes);
    const QString workDir = numbered ? orderDir
                            : relative ? QFileInfo(AddRootDir).absoluteFilePath()
                                       : QString();
    const RunResult r = run(args, workDir, list.totalBytes, input);
    if (!r.started)
        return programMissing(r.startError);
    if (r.exitCode != 0 || !QFileInfo::exists(tempArchive)) {
        const int code = SevenZipError::classify(r.output, 0);
        return fail(code, {}, r.messages);
    }
    if (numbered) {
        QStringList rn{QStringLiteral("rn"), ArchiveRules::kFormatSwitch};
        if (!Password.isEmpty())
            rn << (PasswordOnStdin ? QStringLiteral("-p") : QStringLiteral("-p") + Password);
        rn << QStringLiteral("-y") << QStringLiteral("-scsUTF-8") << QStringLiteral("--")
           << tempArchive << renames;
        const RunResult n = run(rn, QString(), 0, PasswordOnStdin ? input : QByteArray());
        if (!n.started)
            return programMissing(n.startError);
        if (n.exitCode != 0)
            return fail(SevenZipError::classify(n.output, 0), {}, n.messages);
    }

    std::error_code ec;
    std::filesystem::rename(fsPath(tempArchive), fsPath(target.absoluteFilePath()), ec);
    if (ec)
        return fail(ec == std::errc::no_space_on_device ? SevenZipError::DiskFull
                                                        : SevenZipError::General,
                    SystemErrorText(ec), QString::fromStdString(ec.message()));
    emit OnProgress(QString(), list.totalBytes);
    return true;
}

bool SevenZip::readListing(std::vector<ArchiveMember>& members)
{
    const QString archive = QFileInfo(SZFileName).absoluteFilePath();
    const RunResult listing = run({QStringLiteral("l"), ArchiveRules::kFormatSwitch, QStringLiteral("-slt"),
                                   QStringLiteral("-p") + Password, QStringLiteral("-y"),
                                   QStringLiteral("-scsUTF-8"), QStringLiteral("--"), archive},
                                  {}, 0);
    if (!listing.started)
        return programMissing(listing.startError);
    if (listing.exitCode != 0)
        return fail(SevenZipError::classify(listing.output, 0), {}, listing.messages);
    members = parseArchiveListing(listing.output);
    if (const ArchiveRules::Refusal refused = ArchiveRules::checkListing(listedArchiveType(listing.output), members)) {
        members.clear();
        return refuse(refused);
    }
    return true;
}

bool SevenZip::refuse(const ArchiveRules::Refusal& refused)
{
    if (refused.code == SevenZipError::DamagedArchive)
        return fail(refused.code, {}, refused.why);
    return fail(refused.code, QDir::toNativeSeparators(refused.member), refused.why);
}

bool SevenZip::listMembers(std::vector<ArchiveMember>& members)
{
    succeed();
    members.clear();
    // a question, not an operation: the caller tells the user what the answer means
    m_listingOnly = true;
    const bool listed = SZFileName.isEmpty() || !QFileInfo(SZFileName).isFile()
                            ? fail(SevenZipError::FileNotFound)
                            : readListing(members);
    m_listingOnly = false;
    return listed;
}

bool SevenZip::extract()
{
    succeed();
    if (SZFileName.isEmpty() || !QFileInfo(SZFileName).isFile())
        return fail(SevenZipError::FileNotFound);
    if (ExtrBaseDir.isEmpty())
        return fail(SevenZipError::General, QStringLiteral("nincs megadva a célkönyvtár"));

    const QString archive = QFileInfo(SZFileName).absoluteFilePath();
    const QString password = QStringLiteral("-p") + Password;   // "-p" alone: no password

    // The member names are readable without the password (unless the headers are
    // encrypted); list them before anything is written.
    std::vector<ArchiveMember> members;
    if (!readListing(members))
        return false;
    const qint64 total = declaredSize(members);
    int encrypted = 0;
    for (const ArchiveMember& m : members)
        if (m.encrypted)
            ++encrypted;

    const QString targetDir = QFileInfo(ExtrBaseDir).absoluteFilePath();
    // What the listing declares must fit before a byte is written: an archive of a few
    // kilobytes may unpack to gigabytes.
    const qint64 room = FreeSpace::available(targetDir);
    if (room >= 0 && total > room)
        return fail(SevenZipError::DiskFull, {}, SevenZipError::noRoomDetail(total, room));
    if (!QDir().mkpath(targetDir))
        return fail(SevenZipError::General,
                    QStringLiteral("a könyvtár nem hozható létre: %1").arg(targetDir));
    removeLeftWorkFolders(targetDir);
    const auto stagingFolder = RunWorkFolder::create(targetDir, kWorkPrefix);
    if (!stagingFolder)
        return workFolderFailed(targetDir);
    const RunWorkFolder& staging = *stagingFolder;

    emit OnPreProgress(total);
    const RunResult r = run({QStringLiteral("x"), ArchiveRules::kFormatSwitch, password,
                             QStringLiteral("-o") + staging.path(),
                             QStringLiteral("-aoa"), QStringLiteral("-bsp1"), QStringLiteral("-bso1"),
                             QStringLiteral("-bse2"), QStringLiteral("-y"), QStringLiteral("-scsUTF-8"),
                             QStringLiteral("--"), archive},
                            {}, total);
    if (!r.started)
        return programMissing(r.startError);
    if (r.exitCode != 0)
        return fail(SevenZipError::classify(r.output, encrypted), {}, r.messages);

    // The listing may not tell all that the unpacking makes: what came out is judged
    // again, and nothing of it is taken unless all of it passes.
    if (const ArchiveRules::Refusal refused = ArchiveRules::checkUnpacked(staging.path()))
        return refuse(refused);

    // Everything came out: move it into place. Folders first so files find their parent.
    const bool overwrite = ExtractOptions.testFlag(ExtractOverwrite);
    const QDir stagingDir(staging.path());
    QStringList entries;
    QDirIterator it(staging.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    for (const QString& source : entries) {
        const QFileInfo info(source);
        const QString destination = QDir(targetDir).filePath(stagingDir.relativeFilePath(source));
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(destination))
                return fail(SevenZipError::General,
                            QStringLiteral("a könyvtár nem hozható létre: %1").arg(destination));
            continue;
        }
        const QFileInfo existing(destination);
        if (existing.exists() && !overwrite)
            continue;
        if (existing.isDir() && !existing.isSymLink())
            return fail(SevenZipError::General,
                        QStringLiteral("azonos nevű könyvtár áll a fájl helyén: %1").arg(destination));
        std::error_code ec;
        std::filesystem::rename(fsPath(source), fsPath(destination), ec);
        if (ec)
            return fail(SevenZipError::General, QStringLiteral("%1: %2").arg(destination, SystemErrorText(ec)),
                        QString::fromStdString(ec.message()));
    }
    emit OnProgress(QString(), total);
    return true;
}
