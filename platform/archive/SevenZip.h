#pragma once
// The archive component: writes and reads genuine 7z archives by running the 7zz
// program. One object per operation: set the archive, the password and the settings,
// fill the file list, call add() or extract(), read errCode().
//
// add() builds the archive under a temporary name beside the target and puts it in
// place only when 7zz succeeded, so a failed run never leaves a half archive nor
// mixes members into an older archive of the same name. extract() lists the archive
// first and refuses what the archive rules (ArchiveRules.h) do not let in, unpacks into a
// hidden folder inside the target and moves the files into place only when every
// member came out intact and passes the rules again: a wrong password, a damaged or
// hostile archive leaves the target as it was.
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

struct ArchiveMember;
namespace ArchiveRules {
struct Refusal;
}

class SevenZip : public QObject
{
    Q_OBJECT
public:
    enum class CompressType { LZMA, PPMD };
    enum class CompressStrength { SAVE, FAST, NORMAL, MAXIMUM, ULTRA };
    enum AddOption {
        AddRecurseDirs = 0x1,        // wildcard entries take sub-folders too
        AddStoreOnlyFilename = 0x2,  // members carry the bare file name
        // Members keep the order of the list (files only), which 7zz would sort by name.
        AddKeepListOrder = 0x4,
    };
    Q_DECLARE_FLAGS(AddOptionSet, AddOption)
    enum ExtractOption {
        ExtractOverwrite = 0x1,  // replace existing files (otherwise they stay)
    };
    Q_DECLARE_FLAGS(ExtractOptionSet, ExtractOption)

    explicit SevenZip(QObject* parent = nullptr);

    QString SZFileName;   // full path of the archive
    QString Password;     // empty: not encrypted
    // Packing hands the password to 7zz on its standard input instead of its command
    // line, where other users of the machine could read it in the process list.
    bool PasswordOnStdin = false;
    CompressType LZMACompressType = CompressType::LZMA;
    CompressStrength LZMACompressStrength = CompressStrength::NORMAL;
    AddOptionSet AddOptions;
    QString AddRootDir;   // stored names are relative to it (unless AddStoreOnlyFilename)
    // What to pack: full file paths, folders (taken whole), or a folder followed by a
    // mask such as "*.*" (every file of the folder; with AddRecurseDirs also below it).
    QStringList Files;
    // Files never packed, whatever Files says: an archive written into the folder it
    // packs must not take its own older copy along.
    QStringList ExcludeFiles;
    QString ExtrBaseDir;
    ExtractOptionSet ExtractOptions;

    // Pack every listed file into SZFileName. True on success.
    bool add();
    // Unpack every member into ExtrBaseDir, keeping the member paths. True on success.
    bool extract();
    // The archive's members as stored (names, sizes, folders), read without unpacking
    // anything; callers check what an archive holds before they let it in. An archive the
    // program would not unpack (another format, a link, one of our work-file names, a
    // member of unstated size) fails here already; errCode() and errText() say why, and
    // OnMessage stays silent, as the caller decides what to tell.
    bool listMembers(std::vector<ArchiveMember>& members);

    // 0 after success; otherwise one of the codes of SevenZipError.
    int errCode() const { return m_errCode; }
    // A Hungarian sentence for the failure; 7zz's own output stays out of it.
    QString errText() const { return m_errText; }
    // What 7zz printed (or the system's words) for the failure: a message box's details.
    QString errDetail() const { return m_errDetail; }

    // True for the name of a run's hidden work folder (".kestro7z-*") or of its lock.
    static bool isWorkFolderName(const QString& name);
    // Removes the hidden work folders (".kestro7z-*") that a killed run left in folder;
    // those of runs still alive stay. add() and extract() do it for their own folder;
    // start-up does it for the data folder.
    static void removeLeftWorkFolders(const QString& folder);

    // The 7zz program that does the work ("7zz" from PATH unless set).
    static QString program();
    static void setProgram(const QString& path);

signals:
    // The amount of data the operation will go through, in bytes (0 when unknown).
    void OnPreProgress(qint64 total);
    // Bytes done so far and the file being worked on. It reaches the announced total
    // only when the operation succeeded.
    void OnProgress(const QString& fileName, qint64 position);
    // The component's own text for a failure, with its code.
    void OnMessage(int errCode, const QString& text);

private:
    struct RunResult;
    RunResult run(const QStringList& arguments, const QString& workDir, qint64 total,
                  const QByteArray& input = {});
    // Lists the archive as 7z and applies the archive rules to what it holds.
    bool readListing(std::vector<ArchiveMember>& members);
    bool refuse(const ArchiveRules::Refusal& refused);
    // detail is Hungarian and goes into the text; raw (the system's or 7zz's own words)
    // only into errDetail().
    bool fail(int code, const QString& detail = {}, const QString& raw = {});
    bool programMissing(const QString& startError);
    bool workFolderFailed(const QString& folder); // errno says why
    void succeed();

    int m_errCode = 0;
    bool m_listingOnly = false;
    QString m_errText;
    QString m_errDetail;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SevenZip::AddOptionSet)
Q_DECLARE_OPERATORS_FOR_FLAGS(SevenZip::ExtractOptionSet)
