// Helper of file_set_kill_loop.sh: one command that replaces files, run in a program
// folder of its own so the script can kill it anywhere, then the next start and a look
// at what is left.
//
//   file_set_loop prepare <folder>        a program folder: controller archives, a link table
//   file_set_loop reset <folder> <mode>   the state before the command (never killed)
//   file_set_loop run <folder> <mode>     the command (killed by the script)
//   file_set_loop check <folder> <mode>   the next start, then one line:
//                                         "old|new|mixed <leftovers>"
//
// Modes: resort (the link table's re-sort), new, open, save (the controller's "Új vezérlő",
// "Megnyitás", "Mentés"), post (the posting's workbook write).
#include "BenchFolder.h"
#include "continuity/DataRestore.h"
#include "core/AppPaths.h"
#include "core/TableLayouts.h"
#include "core/TableResort.h"
#include "core/uDM.h"
#include "ledger/ControllerFiles.h"
#include "ledger/ControllerPosting.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/OwnWorkNames.h"
#include "platform/sheet/VtsFile.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace {

// Puts a program folder into a known state, runs one file-replacing command on it and judges the
// result by SHA-256 digests. Each step is a process of its own, so whatever passes between steps
// lies on disk: prepare stores untouched inputs and the digests of the expected states under
// pristine, reset copies the inputs back, run starts the command, and check settles the folder and
// compares. Prepare must come first, since the other steps read what it stored. The path helpers
// build on this variable, which main sets before a step starts.
QString g_program;

// Nobody answers: every box is printed and closed.
class Quiet : public UnattendedDialogs
{
public:
    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text, Dialogs::Icon,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Ok;
    }
    int modal(QDialog*) override { return 0; }
};

QString path(const QString& rel)
{
    return g_program + QLatin1Char('/') + rel;
}
QString data()
{
    return path(QStringLiteral("Data"));
}
QString dossier()
{
    return path(QStringLiteral("Data/Save/05_2026.01_2026.12_02"));
}
QString pristine(const QString& name)
{
    return path(QStringLiteral("pristine/") + name);
}

QByteArray readFile(const QString& p)
{
    QFile f(p);
    // A file that cannot be opened reads as empty, so a missing file gets the same digest as an
    // empty one and the comparison in check still yields a result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& p, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray hashOf(const QByteArray& bytes)
{
    // The hex form has a fixed 64 characters and no line break, so digests can be joined without
    // separators and stored one per line.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The controller's seven tables as one digest.
QByteArray controllerDigest()
{
    QByteArray all;
    // The digests are joined in the order of Members(), and check uses the same order for an
    // unpacked archive, so the two results can be compared directly.
    for (const QString& m : ControllerFiles::Members())
        all += hashOf(readFile(ControllerFiles::FindIgnoringCase(data(), m)));
    return hashOf(all);
}

QByteArray linkDigest()
{
    // The table and its memo file count as one state: a new kapcsol.dbf beside an old, different
    // kapcsol.dbt gives a digest that fits neither expected value, and check calls it mixed.
    return hashOf(hashOf(readFile(dossier() + QStringLiteral("/kapcsol.dbf")))
                  + hashOf(readFile(dossier() + QStringLiteral("/kapcsol.dbt"))));
}

QString linkPath(int i)
{
    // The run of x is 0 to 1499 characters long and changes from row to row: 137 for i = 1, but 7
    // for i = 11, as 1507 % 1500.
    return QStringLiteral("/csatolmanyok/%1/").arg(i) + QString((i * 137) % 1500, QLatin1Char('x'))
        + QStringLiteral(".pdf");
}

void makeLinkTable(const QString& p, int rows)
{
    DbfTable::createTable(p, {{QStringLiteral("ID"), FieldType::Character, 5, 0},
                              {QStringLiteral("NAME"), FieldType::Character, 20, 0},
                              {QStringLiteral("UTVONAL"), FieldType::Memo, 10, 0}});
    DbfTable t;
    t.setTableName(p);
    t.open();
    for (int k = 0; k < rows; ++k) {
        // Gives the rows a scrambled but repeatable order, so the re-sort has work to do. With
        // 1200 rows, k = 0, 1, 2 gives i = 0, 719, 238. Each i comes up once only while rows is no
        // multiple of the prime 7919; otherwise IDs would repeat.
        const int i = int((qint64(k) * 7919) % rows);
        t.append();
        // The ID field holds five characters: 1200 rows run from 10000 to 21990, and more than
        // 9000 rows would need a sixth digit.
        t.fieldByName(QStringLiteral("ID")).setAsString(QString::number(10000 + i * 10));
        t.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("cs_%1.pdf").arg(i));
        t.fieldByName(QStringLiteral("UTVONAL")).setAsString(linkPath(i));
        t.post();
    }
    t.close();
}

// Controller tables with `lines` ledger lines and a tree tagged `tag`.
void makeController(const QString& folder, const QString& tag, int lines)
{
    using namespace TableLayouts;
    DbfTable::createTable(folder + QStringLiteral("/fokadat.dbf"), fokadat());
    DbfTable::createTable(folder + QStringLiteral("/foktorzs.dbf"), foktorzs(), foktorzsTags());
    DbfTable::createTable(folder + QStringLiteral("/fokjel.dbf"), fokjel(), fokjelTags());
    DbfTable::createTable(folder + QStringLiteral("/xml_info.dbf"), xmlInfo());
    QList<ControllerFiles::TreeRow> tree;
    for (int i = 0; i < 2000; ++i)
        tree << ControllerFiles::TreeRow{1 + i % 3, tag + QString::number(i), 1, i};
    ControllerFiles::WriteTree(folder + QStringLiteral("/treeorig.dbf"), tree);
    DbfTable t;
    t.setTableName(folder + QStringLiteral("/fokadat.dbf"));
    t.setExclusive(true);
    t.open();
    t.beginBatch();
    for (int i = 0; i < lines; ++i) {
        t.append();
        t.fieldByName(QStringLiteral("T_SZAMLA")).setAsString(QString::number(311 + i % 50));
        t.fieldByName(QStringLiteral("K_SZAMLA")).setAsString(QString::number(911 + i % 7));
        t.fieldByName(QStringLiteral("OSSZEG")).setAsHundredths(qint64(i) * 100 + 17);
        t.post();
    }
    t.commitBatch();
    t.close();
}

int prepare()
{
    // Whatever is already in the folder given on the command line is deleted, so no state of an
    // earlier series is left.
    QDir(g_program).removeRecursively();
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), data()))
        return 2;
    QDir().mkpath(dossier());
    QDir().mkpath(pristine(QString()));
    for (const char* tag : {"A", "B"}) {
        const QString folder = path(QStringLiteral("pristine/ctl_") + QLatin1String(tag));
        QDir().mkpath(folder);
        // A and B must differ in contents, or check could not tell the old state from the new one;
        // the line counts and the tag in the tree texts see to that.
        makeController(folder, QLatin1String(tag), tag[0] == 'A' ? 3000 : 4000);
        if (!Pack7zArchive(pristine(QStringLiteral("%1.zs").arg(QLatin1String(tag))), folder).ok())
            return 2;
    }
    // the digests of the states each command leads to
    QByteArray digests;
    // The digests are taken after the real commands have put the tables in place, not from the
    // source folders. check reads them by position, so the order written from here on is fixed: A,
    // B, template, links unsorted, links sorted.
    for (const char* tag : {"A", "B"}) {
        if (!ControllerFiles::ReplaceFromArchive(pristine(QStringLiteral("%1.zs").arg(QLatin1String(tag))),
                                                 ControllerFiles::Members(), QStringLiteral("x"))
                 .isEmpty())
            return 2;
        digests += controllerDigest() + '\n';
    }
    if (!ControllerFiles::ResetFromTemplate().isEmpty())
        return 2;
    digests += controllerDigest() + '\n';
    makeLinkTable(dossier() + QStringLiteral("/kapcsol.dbf"), 1200);
    // Both files are copied before ResortTableById runs below, because reset needs the unsorted
    // pair.
    QFile::copy(dossier() + QStringLiteral("/kapcsol.dbf"), pristine(QStringLiteral("kapcsol.dbf")));
    QFile::copy(dossier() + QStringLiteral("/kapcsol.dbt"), pristine(QStringLiteral("kapcsol.dbt")));
    digests += linkDigest() + '\n';
    {
        DbfTable a, b;
        ResortTableById(a, b, dossier() + QStringLiteral("/kapcsol.dbf"));
    }
    digests += linkDigest() + '\n';
    QFile::copy(data() + QStringLiteral("/Orig/O/osszes.vts"), pristine(QStringLiteral("osszes.vts")));
    writeFile(pristine(QStringLiteral("digests")), digests);
    return 0;
}

QList<QByteArray> digests()
{
    return readFile(pristine(QStringLiteral("digests"))).split('\n');
}

bool openArchive(const char* tag)
{
    return ControllerFiles::ReplaceFromArchive(pristine(QStringLiteral("%1.zs").arg(QLatin1String(tag))),
                                               ControllerFiles::Members(), QStringLiteral("x"))
        .isEmpty();
}

// The cells of the posting: a number in column four of the first sheet's rows that
// take one (some are protected).
QList<ControllerPosting::Cell> postingCells(const QString& vts)
{
    // The workbook is read only to find out which rows accept a number: setNumber changes this
    // copy in memory, and nothing here writes it back. At most 30 cells from rows 1 to 399 are
    // taken, and the value depends on the row, 12007 for row 12.
    Workbook book = VtsFile::read(vts);
    QList<ControllerPosting::Cell> cells;
    for (int r = 1; r < 400 && cells.size() < 30; ++r)
        if (book.setNumber(1, r, 4, 1.0))
            cells << ControllerPosting::Cell{1, r, qint64(r) * 1000 + 7};
    return cells;
}

int reset(const QString& mode)
{
    // QFile::copy does not overwrite an existing file, so old targets are removed before the
    // copies. The patterns also take away tree_tmp.* files of a killed run, which leftovers would
    // otherwise count against the next one.
    for (const QString& f : QDir(dossier()).entryList({QStringLiteral("kapcsol.*"), QStringLiteral("tree_tmp.*")},
                                                      QDir::Files))
        QFile::remove(dossier() + QLatin1Char('/') + f);
    QFile::copy(pristine(QStringLiteral("kapcsol.dbf")), dossier() + QStringLiteral("/kapcsol.dbf"));
    QFile::copy(pristine(QStringLiteral("kapcsol.dbt")), dossier() + QStringLiteral("/kapcsol.dbt"));
    QFile::remove(dossier() + QStringLiteral("/osszes.vts"));
    QFile::copy(pristine(QStringLiteral("osszes.vts")), dossier() + QStringLiteral("/osszes.vts"));
    QFile::remove(data() + QStringLiteral("/Save/vezerlo.zs"));
    // The archive holds A while the tables become B in save mode, so the old and the new archive
    // can be told apart.
    QFile::copy(pristine(QStringLiteral("A.zs")), data() + QStringLiteral("/Save/vezerlo.zs"));
    // open: from A to B; new: from B to the template; save: B over an archive of A
    return openArchive(mode == QLatin1String("open") ? "A" : "B") ? 0 : 2;
}

int run(const QString& mode)
{
    if (mode == QLatin1String("resort")) {
        DbfTable a, b;
        ResortTableById(a, b, dossier() + QStringLiteral("/kapcsol.dbf"));
        return 0;
    }
    if (mode == QLatin1String("open"))
        return openArchive("B") ? 0 : 1;
    if (mode == QLatin1String("new"))
        return ControllerFiles::ResetFromTemplate().isEmpty() ? 0 : 1;
    if (mode == QLatin1String("save"))
        return ControllerFiles::Pack(data() + QStringLiteral("/Save/vezerlo.zs")).isEmpty() ? 0 : 1;
    if (mode == QLatin1String("post")) {
        const QString vts = dossier() + QStringLiteral("/osszes.vts");
        const QString problem = ControllerPosting::PostIntoWorkbook(vts, postingCells(vts));
        if (!problem.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(problem));
        return problem.isEmpty() ? 0 : 1;
    }
    return 2;
}

// Our leftovers after the start, and the 7zz processes still working for this folder.
int leftovers()
{
    int n = 0;
    QDirIterator it(g_program, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (IsOwnWorkName(name) || name.startsWith(QLatin1String("tree_tmp."))) {
            std::fprintf(stderr, "left: %s\n", qPrintable(it.filePath()));
            ++n;
        }
    }
    // a 7zz whose program was killed gets a moment to follow it
    for (int round = 0; round < 20; ++round) {
        int archivers = 0;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            // A process may end between the listing and the read; its files then read as empty and
            // it is not counted.
            const QByteArray cmd = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
            const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
            // The state letter follows the command name, which stands in brackets and may contain
            // brackets itself, hence the search from the end. In "123 (7zz) Z 1" the last bracket
            // is at index 8 and the letter at 10. A zombie has already ended, so it does not count
            // as working.
            const int close = stat.lastIndexOf(')');
            const bool zombie = close > 0 && close + 2 < stat.size() && stat[close + 2] == 'Z';
            if (!zombie && cmd.startsWith("7zz") && cmd.contains(QFile::encodeName(g_program)))
                ++archivers;
        }
        if (archivers == 0)
            return n;
        // Twenty looks with 19 pauses of 50 ms between them give about a second; archivers still
        // running after that are added to the leftovers.
        if (round == 19) {
            std::fprintf(stderr, "7zz still running: %d\n", archivers);
            return n + archivers;
        }
        QThread::msleep(50);
    }
    return n;
}

int check(const QString& mode)
{
    // Runs before any digest is taken, as the verdict is on the settled state, not on the one the
    // kill left behind.
    SettleDataFolders(); // the next start
    const QList<QByteArray> d = digests();
    const QByteArray a = d.value(0), b = d.value(1), t = d.value(2), linksOld = d.value(3), linksNew = d.value(4);
    QByteArray old, fresh, now;
    if (mode == QLatin1String("resort")) {
        old = linksOld, fresh = linksNew, now = linkDigest();
    } else if (mode == QLatin1String("open")) {
        old = a, fresh = b, now = controllerDigest();
    } else if (mode == QLatin1String("new")) {
        old = b, fresh = t, now = controllerDigest();
    } else if (mode == QLatin1String("save")) {
        // the archive of A as it was, or a whole archive of the tables B had
        const QString zs = data() + QStringLiteral("/Save/vezerlo.zs");
        old = hashOf(readFile(pristine(QStringLiteral("A.zs"))));
        fresh = b;
        // The untouched archive is known by its bytes. A rewritten one is unpacked and judged by
        // the digests of its tables, because two archives with the same contents need not be equal
        // byte for byte.
        now = hashOf(readFile(zs));
        if (now != old) {
            const QString out = path(QStringLiteral("kibontva"));
            QDir(out).removeRecursively();
            QByteArray all;
            if (Extract7zArchive(zs, out).ok()) {
                for (const QString& m : ControllerFiles::Members())
                    all += hashOf(readFile(out + QLatin1Char('/') + m));
                now = hashOf(all);
            } else {
                // This text can equal neither digest, so an archive that cannot be unpacked ends
                // up as mixed.
                now = "broken";
            }
            QDir(out).removeRecursively();
        }
    } else if (mode == QLatin1String("post")) {
        // the workbook as it was, or one that reads back whole
        const QString vts = dossier() + QStringLiteral("/osszes.vts");
        old = hashOf(readFile(pristine(QStringLiteral("osszes.vts"))));
        // A changed workbook that can be read without an exception counts as new; the posted
        // numbers themselves are not compared.
        fresh = "whole";
        now = hashOf(readFile(vts));
        if (now != old) {
            try {
                VtsFile::read(vts);
                now = "whole";
            } catch (const std::exception&) {
                now = "broken";
            }
        }
    } else {
        return 2;
    }
    // old is tested first, so a command killed before it changed anything and one that was undone
    // look the same. The exit code stays 0 even for mixed: the caller has to read the printed
    // line.
    const char* state = now == old ? "old" : now == fresh ? "new" : "mixed";
    std::printf("%s %d\n", state, leftovers());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: file_set_loop prepare|reset|run|check <folder> [mode]\n");
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]);
    g_program = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString mode = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    AppPaths::setProgramFolder(g_program);
    Quiet dialogs;
    Dialogs::setHandler(&dialogs);
    dm = new Tdm;
    // An exception ends the step with 1; 2 stands for a wrong command line, an unknown mode, or a
    // prepare or reset that failed.
    try {
        if (what == QLatin1String("prepare"))
            return prepare();
        if (what == QLatin1String("reset"))
            return reset(mode);
        if (what == QLatin1String("run"))
            return run(mode);
        if (what == QLatin1String("check"))
            return check(mode);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
