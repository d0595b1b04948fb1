// A lead-sheet controller built from a large hand-over file, then saved and opened again
// through the controller window, offscreen, each beside 7zz packing and unpacking the same
// seven tables alone with the same settings.
//
//   bench_controller_files FILE [LINES]
//   bench_controller_files --open FILE.zs --program-folder DIR
//
// Then the posting: the ledger lines repeated up to LINES (default 1,500,000), every
// account marked, the sums posted into a copy of the shipped "osszes.vts" of method "05".
//
// Works in a fresh copy of the shipped Data folder, removed afterwards.
//
// With --open it only opens FILE.zs through the controller window into DIR's Data folder
// (offscreen, Yes to every question) and prints one line: "outcome: done", or
// "outcome: refused: " and the text of the box that refused it, its line breaks folded.
// A checker reads the line, so the exit code is 0 for both; 2 for a wrong command line.
#include "BenchFolder.h"
#include "bench/BenchClock.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/ControllerFiles.h"
#include "ledger/ControllerPosting.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "ledger/uTreeOrig.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <utility>

namespace {

// The file dialogs answer from a queue; Yes to every question; other boxes printed.
class Answers : public UnattendedDialogs
{
public:
    // Taken from the front, one path for each open or save question, so the paths have to stand in
    // the order the window asks for them. main fills it anew before each click.
    QStringList files;
    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text,
                                        Dialogs::Icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        // A box that offers Yes is a question and is answered without a word. Of the others, those
        // whose text has one of these two phrases report success and are dropped; the rest go to
        // stderr, so an unexpected message shows up beside the timings.
        if (!(buttons & QMessageBox::Yes) && !text.contains(QStringLiteral("sikeresen")) &&
            !text.contains(QStringLiteral("befejezödött")))
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        // A box without Yes gets Ok, whether or not Ok is among its buttons.
        return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        // takeFirst needs a non-empty list, so a question beyond the queue gets an empty string
        // instead.
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    int modal(QDialog*) override { return QDialog::Accepted; }
};

// 7zz alone: the same members, method and password, from the same folder.
double sevenZipAlone(const QStringList& args, const QString& workDir)
{
    // The clock starts before the process does, so the figure includes starting 7zz as well as its
    // work.
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(SevenZip::program(), args);
    // -1 lifts QProcess's default limit of 30 seconds, which a large archive could outlast.
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "7zz: %s\n", p.readAll().constData());
    return ms(t);
}

// Yes to every question; every box kept, for the outcome line.
class Recorder : public UnattendedDialogs
{
public:
    // The icon is kept with the text because openOnly tells a refusal from a plain message by the
    // icon.
    struct Box
    {
        Dialogs::Icon icon;
        QString text;
    };
    // The path for the next open question. It is handed out once.
    QString file;
    QList<Box> boxes;
    QMessageBox::StandardButton message(QWidget*, const QString&, const QString& text, Dialogs::Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        boxes << Box{icon, text};
        return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        // exchange returns the path and leaves the member empty, so a second open question in the
        // same run gets an empty string and not the same file again.
        return std::exchange(file, QString());
    }
    int modal(QDialog*) override { return QDialog::Accepted; }
};

// A run of line breaks becomes one space and the ends are trimmed: "a\r\n\r\nb\n" gives "a b".
// This keeps the outcome on the single line that the checker reads.
QString folded(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

// Clicks the open button with the recorder answering, then works out the outcome from the boxes
// shown. The window's handler returns nothing that is used here, so the boxes are the sole
// evidence of success or refusal.
int openOnly(const QString& file, const QString& folder)
{
    if (!QFileInfo(file).isFile() || !QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "no such file or program folder\n");
        return 2;
    }
    // Both paths are made absolute, so they hold even if the working directory changes later.
    AppPaths::setProgramFolder(QFileInfo(folder).absoluteFilePath());
    QDir(folder).mkpath(QStringLiteral("Data"));
    Recorder recorder;
    // Set before the data module and the window are created, so that a box raised while they are
    // being built is recorded too.
    Dialogs::setHandler(&recorder);
    dm = new Tdm;
    auto* window = new TfrmTreeOrig;
    frmTreeOrig = window;
    // Has to be in place before the click, because the handler's open question takes it from here.
    recorder.file = QFileInfo(file).absoluteFilePath();
    window->btnSemaNyitasClick();

    // Compared as a whole string with the box text. If the window's wording changes by one
    // character, done stays false and the run is reported as refused with that text, so the two
    // must be changed together.
    const QString doneText = QStringLiteral("A vezérlő megnyitása befejezödött...");
    // Points into recorder.boxes, so the list must not change before the outcome is printed.
    const Recorder::Box* refusal = nullptr;
    bool done = false;
    for (const Recorder::Box& b : recorder.boxes) {
        // The first error or warning is kept; later ones may be mere consequences of it.
        if (!refusal && (b.icon == Dialogs::Icon::Error || b.icon == Dialogs::Icon::Warning))
            refusal = &b;
        done = done || b.text == doneText;
    }
    // a warning or an error box means the file was not taken, whatever followed it
    if (done && !refusal)
        std::printf("outcome: done\n");
    else if (refusal)
        std::printf("outcome: refused: %s\n", qPrintable(folded(refusal->text)));
    else if (!recorder.boxes.isEmpty())
        std::printf("outcome: refused: %s\n", qPrintable(folded(recorder.boxes.last().text)));
    else
        std::printf("outcome: refused: (no message)\n");
    // Pushes the outcome line out before the teardown, so the checker gets it even if deleting the
    // window or the data module ends the process.
    std::fflush(stdout);

    // The global is cleared first, so nothing that runs during the deletion finds a half-destroyed
    // window through it. The window goes before the data module, the reverse of the order of
    // creation.
    frmTreeOrig = nullptr;
    delete window;
    delete dm;
    dm = nullptr;
    // The recorder is a local object, so the handler must be taken away before the function
    // returns or the dialogs would keep a dangling pointer.
    Dialogs::setHandler(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--open") {
        QString file, folder;
        // Walks the arguments in pairs of option and value: with five arguments, i is 1 and then
        // 3. The two options fill their own variables, and an unknown one leaves its variable
        // empty, which the check below turns into the usage text.
        for (int i = 1; i + 1 < argc; i += 2) {
            const QByteArray option(argv[i]);
            if (option == "--open")
                file = QString::fromLocal8Bit(argv[i + 1]);
            else if (option == "--program-folder")
                folder = QString::fromLocal8Bit(argv[i + 1]);
        }
        if (argc != 5 || file.isEmpty() || folder.isEmpty()) {
            std::fprintf(stderr, "usage: bench_controller_files --open FILE.zs --program-folder DIR\n");
            return 2;
        }
        return openOnly(file, folder);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_controller_files FILE [LINES]\n"
                             "       bench_controller_files --open FILE.zs --program-folder DIR\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QTemporaryDir program;
    // The whole run works on this copy, so the shipped tables stay as they are and the appended
    // lines and marks vanish with the temporary folder.
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), program.filePath(QStringLiteral("Data"))))
        return 1;
    AppPaths::setProgramFolder(program.path());
    const QString data = program.filePath(QStringLiteral("Data"));
    Answers answers;
    Dialogs::setHandler(&answers);
    dm = new Tdm;
    auto* window = new TfrmTreeOrig;
    frmTreeOrig = window;
    QElapsedTimer t;

    // The result is a text, and a non-empty one stops the run before anything is measured.
    if (!ControllerFiles::ResetFromTemplate().isEmpty())
        return 1;
    // Done before the clock starts, so the build time covers the click alone.
    window->PrepareEmpty();
    t.start();
    answers.files = {file};
    window->btnUjSemaClick();
    const double build = ms(t);
    // Adds up the table sizes on disk after the build. A missing file counts as 0 bytes, as
    // QFileInfo reports it.
    qint64 bytes = 0;
    for (const QString& m : ControllerFiles::Members())
        bytes += QFileInfo(data + '/' + m).size();
    std::printf("hand-over file            %8.1f MB\n", QFileInfo(file).size() / 1e6);
    std::printf("controller tables          %8.1f MB, %lld accounts in the list\n", bytes / 1e6,
                qlonglong(window->AccountList.size()));
    std::printf("new controller (read+fill+menu) %8.0f ms\n", build);

    const QString zs = data + QStringLiteral("/Save/bench.zs");
    // The assignment replaces the whole queue, so a path left over from the build cannot answer
    // the save question.
    answers.files = {zs};
    t.restart();
    window->btnSemaMentesClick();
    const double save = ms(t);
    const QString alone = data + QStringLiteral("/Save/alone.7z");
    // PPMd at level 9, with solid mode off so that each table is packed on its own. The archive
    // name has to come before the members, since 7zz takes the first name after the command as the
    // archive.
    QStringList packArgs{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-m0=PPMd"),
                         QStringLiteral("-mx9"), QStringLiteral("-ms=off"),
                         QStringLiteral("-p") + FixedArchivePassword, QStringLiteral("-y"), alone};
    // The members are plain names relative to the data folder, which is why sevenZipAlone runs 7zz
    // with that folder as its working directory.
    packArgs += ControllerFiles::Members();
    const double pack = sevenZipAlone(packArgs, data);
    // Above 1 the window is the slower one: 1200 ms against 1000 ms prints 1.20.
    std::printf("save  %8.0f ms   7zz a alone %8.0f ms   ratio %.2f   (%.1f MB archive)\n", save,
                pack, save / pack, QFileInfo(zs).size() / 1e6);

    // The archive that the window has just saved is opened again, and 7zz below unpacks the same
    // one, so both times are for equal input.
    answers.files = {zs};
    t.restart();
    window->btnSemaNyitasClick();
    const double open = ms(t);
    // 7zz unpacks into a folder of its own, so it does not write over the tables that the window
    // has just opened.
    QTemporaryDir out;
    const double unpack = sevenZipAlone({QStringLiteral("x"), QStringLiteral("-y"),
                                         QStringLiteral("-p") + FixedArchivePassword,
                                         QStringLiteral("-o") + out.path(), zs},
                                        data);
    std::printf("open  %8.0f ms   7zz x alone %8.0f ms   ratio %.2f\n", open, unpack, open / unpack);

    // Posting: the lines repeated up to the size asked for, every account marked.
    const qint64 wanted = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : 1'500'000;
    {
        DbfTable lines;
        lines.setTableName(data + QStringLiteral("/fokadat.dbf"));
        lines.setExclusive(true);
        lines.open();
        const int have = lines.recordCount();
        const int fields = lines.fieldCount();
        // The appended lines are gathered into one batch, closed by commitBatch after the loop.
        lines.beginBatch();
        // n counts the lines in the table and i picks the line to copy, going round the original
        // ones. With 3 lines and 8 wanted, n runs from 3 to 7 and records 1, 2, 3, 1, 2 are
        // copied. A table that already has enough lines is left as it is.
        for (qint64 n = have, i = 0; n < wanted; ++n, ++i) {
            lines.setRecNo(int(i % have) + 1);
            // The values are collected before append, because append moves the table to the new
            // record and the fields then belong to that one.
            QVariantList values;
            for (int f = 0; f < fields; ++f)
                values << lines.field(f).value();
            lines.append();
            for (int f = 0; f < fields; ++f)
                if (!values[f].isNull())
                    lines.field(f).setAsString(lines.field(f).type() == FieldType::Numeric
                                                   ? QString::number(values[f].toDouble(), 'f', 2)
                                                   : values[f].toString());
            lines.post();
        }
        lines.commitBatch();
        std::printf("posting: %d ledger lines\n", lines.recordCount());
        lines.close();
        DbfTable marks;
        marks.setTableName(data + QStringLiteral("/fokjel.dbf"));
        marks.open();
        // Each record needs its own edit and post around the change.
        for (marks.first(); !marks.eof(); marks.next()) {
            marks.edit();
            marks.fieldByName(QStringLiteral("JELOLVE")).setAsString(QStringLiteral("1"));
            marks.post();
        }
        marks.close();
    }
    const QString vts = data + QStringLiteral("/osszes_bench.vts");
    QFile::copy(data + QStringLiteral("/Orig/O/osszes.vts"), vts);
    // ru_maxrss is the highest memory use since the process started, in kilobytes on Linux, and it
    // does not fall again. If the figure after the posting equals this one, the posting stayed
    // below an earlier peak.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::printf("peak RSS before the posting %.0f MB\n", double(before.ru_maxrss) / 1024.0);
    t.restart();
    const auto accounts = ControllerPosting::SumAccounts(data);
    const double summing = ms(t);
    QList<ControllerFiles::TreeRow> tree;
    {
        DbfTable rows;
        rows.setTableName(data + QStringLiteral("/treeorig.dbf"));
        rows.open();
        // The rows are collected in table order, with the numeric fields narrowed to int.
        for (rows.first(); !rows.eof(); rows.next())
            tree << ControllerFiles::TreeRow{int(rows.fieldByName(QStringLiteral("LEVEL")).asInt64()),
                                             rows.fieldByName(QStringLiteral("TEXT")).asString(),
                                             int(rows.fieldByName(QStringLiteral("SHEET")).asInt64()),
                                             int(rows.fieldByName(QStringLiteral("ROW")).asInt64())};
        rows.close();
    }
    const auto cells = ControllerPosting::RowCells(tree, accounts, true);
    // The returned text is printed at the end of the result line and does not change the exit
    // code.
    const QString problem = ControllerPosting::PostIntoWorkbook(vts, cells);
    const double writing = ms(t);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("posting: sums %8.0f ms, tree %lld rows and workbook %8.0f ms, total %8.0f ms, "
                "peak RSS %.0f MB %s\n",
                summing, qlonglong(tree.size()), writing, summing + writing,
                double(usage.ru_maxrss) / 1024.0, qPrintable(problem));

    frmTreeOrig = nullptr;
    delete window;
    delete dm;
    // answers is a local object, so the handler is removed before main returns.
    Dialogs::setHandler(nullptr);
    return 0;
}
