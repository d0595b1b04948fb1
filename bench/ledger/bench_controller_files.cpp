// A lead-sheet controller built from a large hand-over file, then saved and opened again
// through the controller window, offscreen, each beside 7zz packing and unpacking the same
// seven tables alone with the same settings.
//
//   bench_controller_files FILE [LINES]
//
// Then the posting: the ledger lines repeated up to LINES (default 1,500,000), every
// account marked, the sums posted into a copy of the shipped "osszes.vts" of method "05".
//
// Works in a fresh copy of the shipped Data folder, removed afterwards.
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
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The file dialogs answer from a queue; Yes to every question; other boxes printed.
class Answers : public UnattendedDialogs
{
public:
    QStringList files;
    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text,
                                        Dialogs::Icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        if (!(buttons & QMessageBox::Yes) && !text.contains(QStringLiteral("sikeresen")) &&
            !text.contains(QStringLiteral("befejezödött")))
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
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
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(SevenZip::program(), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "7zz: %s\n", p.readAll().constData());
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_controller_files FILE\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QTemporaryDir program;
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

    if (!ControllerFiles::ResetFromTemplate().isEmpty())
        return 1;
    window->PrepareEmpty();
    t.start();
    answers.files = {file};
    window->btnUjSemaClick();
    const double build = ms(t);
    qint64 bytes = 0;
    for (const QString& m : ControllerFiles::Members())
        bytes += QFileInfo(data + '/' + m).size();
    std::printf("hand-over file            %8.1f MB\n", QFileInfo(file).size() / 1e6);
    std::printf("controller tables          %8.1f MB, %lld accounts in the list\n", bytes / 1e6,
                qlonglong(window->AccountList.size()));
    std::printf("new controller (read+fill+menu) %8.0f ms\n", build);

    const QString zs = data + QStringLiteral("/Save/bench.zs");
    answers.files = {zs};
    t.restart();
    window->btnSemaMentesClick();
    const double save = ms(t);
    const QString alone = data + QStringLiteral("/Save/alone.7z");
    QStringList packArgs{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-m0=PPMd"),
                         QStringLiteral("-mx9"), QStringLiteral("-ms=off"),
                         QStringLiteral("-p") + FixedArchivePassword, QStringLiteral("-y"), alone};
    packArgs += ControllerFiles::Members();
    const double pack = sevenZipAlone(packArgs, data);
    std::printf("save  %8.0f ms   7zz a alone %8.0f ms   ratio %.2f   (%.1f MB archive)\n", save,
                pack, save / pack, QFileInfo(zs).size() / 1e6);

    answers.files = {zs};
    t.restart();
    window->btnSemaNyitasClick();
    const double open = ms(t);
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
        lines.beginBatch();
        for (qint64 n = have, i = 0; n < wanted; ++n, ++i) {
            lines.setRecNo(int(i % have) + 1);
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
        for (marks.first(); !marks.eof(); marks.next()) {
            marks.edit();
            marks.fieldByName(QStringLiteral("JELOLVE")).setAsString(QStringLiteral("1"));
            marks.post();
        }
        marks.close();
    }
    const QString vts = data + QStringLiteral("/osszes_bench.vts");
    QFile::copy(data + QStringLiteral("/Orig/O/osszes.vts"), vts);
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
        for (rows.first(); !rows.eof(); rows.next())
            tree << ControllerFiles::TreeRow{int(rows.fieldByName(QStringLiteral("LEVEL")).asInt64()),
                                             rows.fieldByName(QStringLiteral("TEXT")).asString(),
                                             int(rows.fieldByName(QStringLiteral("SHEET")).asInt64()),
                                             int(rows.fieldByName(QStringLiteral("ROW")).asInt64())};
        rows.close();
    }
    const auto cells = ControllerPosting::RowCells(tree, accounts, true);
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
    Dialogs::setHandler(nullptr);
    return 0;
}
