// A backup restored into a program folder through the backup window, offscreen, with Yes
// to every question:
//
//   bench_restore ARCHIVE --program-folder DIR
//
// prints one line "outcome: done" or "outcome: refused: <message>" (the message on one
// line) and the time the restore took: on the clock, and the processor time of the
// program itself (where the tables are checked) and of 7zz apart, which a busy machine
// disturbs less. DIR without a Data folder gets a copy of the
// shipped one first, so there is something to replace.
//
//   bench_restore --make ARCHIVE [--megabytes N]
//
// builds a Data folder of about N MB (default 30) in a fresh copy of the shipped one - the
// shipped dossier copied into further dossiers, a ledger analysis's tables and a
// controller filled with generated rows - and backs it up through the same window into
// ARCHIVE.
#include "BenchFolder.h"
#include "bench/BenchClock.h"
#include "continuity/uArchive.h"
#include "core/AppPaths.h"
#include "core/TableLayouts.h"
#include "core/uDM.h"
#include "ledger/ControllerFiles.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Yes to every question; the last box's text is kept for the outcome line.
class Answers : public UnattendedDialogs
{
public:
    QString last;
    QMessageBox::StandardButton message(QWidget*, const QString&, const QString& text, Dialogs::Icon,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override
    {
        if (buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        last = text;
        return QMessageBox::Ok;
    }
    int modal(QDialog*) override { return QDialog::Accepted; }
};

qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// Appends generated rows to a table until it holds `bytes` of records (at least one row).
void fillRows(const QString& path, qint64 bytes)
{
    static const QStringList words = {QStringLiteral("Vevő"),    QStringLiteral("szállító"),
                                      QStringLiteral("számla"),  QStringLiteral("bérleti díj"),
                                      QStringLiteral("anyag"),   QStringLiteral("értékesítés"),
                                      QStringLiteral("pénztár"), QStringLiteral("bank")};
    QRandomGenerator rng(42);
    DbfTable t;
    t.setTableName(path);
    t.setExclusive(true);
    t.open();
    int width = 1;
    for (int f = 0; f < t.fieldCount(); ++f)
        width += t.field(f).def().length;
    const qint64 rows = std::max<qint64>(1, bytes / width);
    t.beginBatch();
    for (qint64 r = 0; r < rows; ++r) {
        t.append();
        for (int f = 0; f < t.fieldCount(); ++f) {
            DbfField& field = t.field(f);
            const FieldDef& d = field.def();
            switch (d.type) {
            case FieldType::Character: {
                QString s = QString::number(rng.bounded(100000)) + QLatin1Char(' ') +
                            words[int(rng.bounded(words.size()))];
                field.setAsString(s.left(d.length));
                break;
            }
            case FieldType::Numeric:
            case FieldType::Float:
                field.setAsFloat(d.decimals > 0 ? rng.bounded(1000000) / 100.0
                                                : double(rng.bounded(std::min(99, d.length * 9))));
                break;
            case FieldType::Integer: field.setAsFloat(double(rng.bounded(1000))); break;
            default: break;
            }
        }
        t.post();
    }
    t.commitBatch();
    t.close();
}

int make(const QString& archive, int megabytes, Answers& answers)
{
    QTemporaryDir program;
    const QString data = program.filePath(QStringLiteral("Data"));
    if (!copyTree(QStringLiteral(KESTRO_DATA_DIR), data))
        return 1;
    AppPaths::setProgramFolder(program.path());
    const qint64 target = qint64(megabytes) * 1000 * 1000;

    // The controller from its template, then the ledger analysis's tables: about half.
    if (const QString problem = ControllerFiles::ResetFromTemplate(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    fillRows(data + QStringLiteral("/fokadat.dbf"), target / 10);
    for (const LedgerTables::Table& t : LedgerTables::catalogue()) {
        if (!t.path.startsWith(QStringLiteral("Data\\")))
            continue;
        QDir().mkpath(QFileInfo(AppPaths::path(t.path)).absolutePath());
        LedgerTables::create(t, AppPaths::path(t.path));
        const bool large = t.component == QLatin1String("tblTetelek") || t.component == QLatin1String("tblFokarton") ||
                           t.component == QLatin1String("tblFokarton2");
        fillRows(AppPaths::path(t.path), large ? target / 8 : 20'000);
    }
    // Dossiers: copies of the shipped one, each registered, up to the size asked for.
    const QString save = data + QStringLiteral("/Save");
    QString sample;
    for (const QString& d : QDir(save).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sample = save + QLatin1Char('/') + d;
    DbfTable register_;
    register_.setTableName(data + QStringLiteral("/save.dbf"));
    register_.open();
    for (int n = 1; !sample.isEmpty() && folderBytes(data) < target && n < 100; ++n) {
        const QString id = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QString dossier = QStringLiteral("%1_2025.01_2025.12_02").arg(id);
        if (!copyTree(sample, save + QLatin1Char('/') + dossier))
            return 1;
        register_.append();
        register_.fieldByName(QStringLiteral("ID")).setAsString(id);
        register_.fieldByName(QStringLiteral("TOL")).setAsString(QStringLiteral("2025.01"));
        register_.fieldByName(QStringLiteral("IG")).setAsString(QStringLiteral("2025.12"));
        register_.fieldByName(QStringLiteral("MODSZER")).setAsString(QStringLiteral("02"));
        register_.fieldByName(QStringLiteral("EV")).setAsString(QStringLiteral("2025"));
        register_.post();
    }
    register_.close();
    std::printf("Data folder %.1f MB\n", folderBytes(data) / 1e6);

    const QString folder = program.filePath(QStringLiteral("mentes"));
    QDir().mkpath(folder);
    auto* window = new TfrmArchive;
    window->FormActivate();
    window->rbZip->setChecked(true);
    window->rbZipClick();
    window->brwHova->setText(folder);
    QElapsedTimer t;
    t.start();
    window->btnInditasClick();
    std::printf("backup %.0f ms: %s\n", ms(t), qPrintable(oneLine(answers.last)));
    delete window;
    const QStringList made = QDir(folder).entryList({QStringLiteral("*.7z")}, QDir::Files);
    if (made.size() != 1)
        return 1;
    QFile::remove(archive);
    if (!QFile::rename(folder + QLatin1Char('/') + made.first(), archive) &&
        !QFile::copy(folder + QLatin1Char('/') + made.first(), archive))
        return 1;
    std::printf("archive %s, %.1f MB\n", qPrintable(archive), QFileInfo(archive).size() / 1e6);
    return 0;
}

int restore(const QString& archive, const QString& programFolder, Answers& answers)
{
    QDir().mkpath(programFolder);
    const QString data = programFolder + QStringLiteral("/Data");
    if (!QFileInfo(data).isDir() && !copyTree(QStringLiteral(KESTRO_DATA_DIR), data))
        return 1;
    AppPaths::setProgramFolder(programFolder);
    auto* window = new TfrmArchive;
    window->FormActivate();
    window->rbUnZip->setChecked(true);
    window->rbUnZipClick();
    window->brwHonnan->setText(archive);
    const auto cpuMs = [](int who) {
        rusage u{};
        getrusage(who, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    const double selfBefore = cpuMs(RUSAGE_SELF);
    const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    window->btnInditasClick();
    const double took = ms(t);
    const double self = cpuMs(RUSAGE_SELF) - selfBefore;
    const double children = cpuMs(RUSAGE_CHILDREN) - childrenBefore;
    delete window;
    if (answers.last.contains(QStringLiteral("sikeresen befejezödött")))
        std::printf("outcome: done\n");
    else
        std::printf("outcome: refused: %s\n", qPrintable(oneLine(answers.last)));
    std::printf("time: %.0f ms (processor: program %.0f ms, 7zz %.0f ms; Data folder now %.1f MB)\n", took, self,
                children, folderBytes(data) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto usage = [] {
        std::fprintf(stderr, "usage: bench_restore ARCHIVE --program-folder DIR\n"
                             "       bench_restore --make ARCHIVE [--megabytes N]\n");
        return 2;
    };
    Answers answers;
    Dialogs::setHandler(&answers);
    dm = new Tdm;
    int rc = 2;
    if (args.size() >= 2 && args[0] == QLatin1String("--make")) {
        int megabytes = 30;
        if (args.size() == 4 && args[2] == QLatin1String("--megabytes"))
            megabytes = args[3].toInt();
        else if (args.size() != 2)
            return usage();
        rc = make(QFileInfo(args[1]).absoluteFilePath(), std::max(1, megabytes), answers);
    } else if (args.size() == 3 && args[1] == QLatin1String("--program-folder")) {
        if (!QFileInfo(args[0]).isFile())
            return usage();
        rc = restore(QFileInfo(args[0]).absoluteFilePath(), QFileInfo(args[2]).absoluteFilePath(), answers);
    } else {
        return usage();
    }
    dm->CloseAll();
    delete dm;
    dm = nullptr;
    Dialogs::setHandler(nullptr);
    return rc;
}
