/*
 * Reads and extends the register of dossiers (save.dbf), keeps the current dossier's key in
 * work.dbf, and prepares the folders and files a dossier needs. Questions about the register go
 * through AllRows, which reads the whole table with its own cursor; the functions that write, and
 * ReadSettingsKey, use the shared tables of dm and close the work or register table when done. The
 * folder checks return a message for the user, or an empty text when nothing is missing.
 */
#include "DossierRegister.h"

#include "AppPaths.h"
#include "Formats.h"
#include "SharedRoutines.h"
#include "uDM.h"

#include <QDir>
#include <QFileInfo>

namespace DossierRegister {

bool PeriodsOverlap(const QString& fromA, const QString& toA, const QString& fromB,
                    const QString& toB)
{
    return fromA.trimmed() <= toB.trimmed() && toA.trimmed() >= fromB.trimmed();
}

QList<RegisterRow> AllRows()
{
    // A cursor of our own: the data store's register may carry the open dialog's filter,
    // which would hide the recycle bin.
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\save.dbf")));
    t.open();
    QList<RegisterRow> rows;
    for (t.first(); !t.eof(); t.next()) {
        RegisterRow r;
        r.id = t.fieldByName(QStringLiteral("ID")).asString().trimmed();
        r.from = t.fieldByName(QStringLiteral("TOL")).asString().trimmed();
        r.to = t.fieldByName(QStringLiteral("IG")).asString().trimmed();
        r.balanceDate = t.fieldByName(QStringLiteral("FORDNAP")).asString().trimmed();
        r.methodCode = t.fieldByName(QStringLiteral("MODSZER")).asString().trimmed();
        r.location = t.fieldByName(QStringLiteral("HOL_VAN")).asString().trimmed();
        r.savePath = t.fieldByName(QStringLiteral("UTVONAL")).asString().trimmed();
        // These three texts are kept as stored, while the other fields are trimmed; PeriodTaken
        // and HasRow depend on trimmed keys and periods.
        r.created = t.fieldByName(QStringLiteral("LETREJOTT")).asString();
        r.last = t.fieldByName(QStringLiteral("UTOLSO")).asString();
        r.user = t.fieldByName(QStringLiteral("USER")).asString();
        r.status = t.fieldByName(QStringLiteral("STATUS")).asString().trimmed();
        rows << r;
    }
    t.close();
    return rows;
}

// Neither the method nor the status of a row matters here: one overlapping row of the client is
// enough. HasRow is the narrower question, asking for exactly this period and method.
bool PeriodTaken(const QString& clientId, const QString& from, const QString& to)
{
    for (const RegisterRow& r : AllRows())
        if (r.id == clientId.trimmed() && PeriodsOverlap(r.from, r.to, from, to))
            return true;
    return false;
}

bool HasRow(const QString& id, const QString& from, const QString& to,
            const QString& methodCode)
{
    for (const RegisterRow& r : AllRows())
        if (r.id == id.trimmed() && r.from == from.trimmed() && r.to == to.trimmed() &&
            r.methodCode == methodCode.trimmed())
            return true;
    return false;
}

// Month "2" gives "29" for 2024 and "28" for 2023. A month that is not a number from 1 to 12,
// including an empty text, returns the previous day unchanged, so a half-typed date keeps its day.
QString LastDayOfMonthText(const QString& year, const QString& month, const QString& previous)
{
    const int y = year.trimmed().toInt();
    const int m = month.trimmed().toInt();
    switch (m) {
    case 2:
        return QDate::isLeapYear(y) ? QStringLiteral("29") : QStringLiteral("28");
    case 4: case 6: case 9: case 11:
        return QStringLiteral("30");
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return QStringLiteral("31");
    default:
        return previous;
    }
}

bool CopyFilesByMask(const QString& source, const QString& target, const QString& mask,
                     bool keepExisting)
{
    // Masks match whatever the case, as they did on the file system the templates came
    // from; without QDir::Hidden and QDir::System those entries stay out.
    const QFileInfoList files = QDir(source).entryInfoList(
        {mask}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    bool any = false;
    for (const QFileInfo& f : files) {
        // Set before the skips below: the result says that the mask matched a file, even if that
        // file was left out or already existed.
        any = true;
        if (f.fileName().startsWith('~'))
            continue;
        const QString to = target + '/' + f.fileName();
        if (keepExisting && QFileInfo::exists(AppPaths::resolveCase(to)))
            continue;
        CopyFileBlockwise(f.absoluteFilePath(), to);
    }
    return any;
}

// Returns the path of the table as found on disk, or an empty text. An empty folder name would be
// looked up in the working directory, so both callers test the folder itself first.
QString TreeTableOf(const QString& folder)
{
    const QString p = AppPaths::resolveCase(QDir(folder).filePath(QStringLiteral("tree.dbf")));
    return QFileInfo(p).isFile() ? p : QString();
}

QString DossierFolderProblem(const QString& folder)
{
    // The folder is tested before its table, so the user is told about the outermost thing that is
    // missing.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("A könyvvizsgálati dokumentáció dosszié mappája nem található:\r\n\r\n") +
               QDir::toNativeSeparators(folder) +
               QStringLiteral("\r\n\r\nA dosszié nem nyitható meg.");
    if (TreeTableOf(folder).isEmpty())
        return QStringLiteral("A könyvvizsgálati dokumentáció dosszié tartalomjegyzéke (tree.dbf) "
                              "nem található:\r\n\r\n") +
               QDir::toNativeSeparators(folder) +
               QStringLiteral("\r\n\r\nA dosszié nem nyitható meg.");
    return {};
}

QString TemplateFolderProblem(const QString& templateFolder)
{
    if (templateFolder.isEmpty() || !QFileInfo(templateFolder).isDir() ||
        TreeTableOf(templateFolder).isEmpty())
        return QStringLiteral("A módszer mintamappája vagy annak tartalomjegyzéke (tree.dbf) "
                              "nem található:\r\n\r\n") +
               QDir::toNativeSeparators(templateFolder) +
               QStringLiteral("\r\n\r\nAz új dosszié nem hozható létre.");
    return {};
}

// Returns the path of the new copy, or an empty text when copying failed.
QString KeepSummaryCopy(const QString& dossierFolder, const QDateTime& when)
{
    const QString source =
        AppPaths::resolveCase(QDir(dossierFolder).filePath(QStringLiteral("Osszes.vts")));
    // The dossier opened twice within one second keeps both copies.
    const QString target = FreeFileName(dossierFolder, QStringLiteral("Osszes_") + Formats::FileStamp(when),
                                        QStringLiteral(".vts"));
    return CopyFileBlockwise(source, target) ? target : QString();
}

// Each refused or control character becomes one underscore, then spaces and dots at the end are
// cut, since Windows does not keep them in folder names. "A/B: 1. " becomes "A_B_ 1". A name made
// only of dots and spaces comes out empty.
QString SafeFolderName(const QString& name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += (c.unicode() < 32 || refused.contains(c)) ? QChar('_') : c;
    while (!out.isEmpty() && (out.endsWith(' ') || out.endsWith('.')))
        out.chop(1);
    return out;
}

QString DocumentsFolderFor(const QString& clientId, const QString& clientName,
                           const QString& from, const QString& to)
{
    // The second trim removes a space left at the end when the cut at 50 characters falls just
    // after a word.
    const QString name = clientName.trimmed().left(50).trimmed();
    return AppPaths::documentsFolder() + QStringLiteral("/Kestro26 dokumentumok/") +
           SafeFolderName(clientId.trimmed() + QStringLiteral(". ") + name +
                          QStringLiteral(" - (") + from + '-' + to + ')');
}

// Climbs from the wanted folder to the nearest one that exists, so a chooser can open there before
// the documents folder has been made. The path is made absolute first, so that each step up leads
// towards a root.
QString ChooserStartFolder(const QString& documentsFolder)
{
    QString folder = QDir::cleanPath(QFileInfo(documentsFolder).absoluteFilePath());
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        // A root is its own parent. Reaching one that does not exist, such as a drive that is
        // absent, would otherwise loop without end.
        if (parent == folder)
            return QDir::rootPath();
        folder = parent;
    }
    return folder;
}

// Uses its own cursor, so the position and filter of the shared client table stay as they are. A
// null lookup result becomes an empty name.
QString ClientName(const QString& clientId)
{
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\partner.dbf")));
    t.open();
    const QVariant v = t.lookup({QStringLiteral("PA_AZON")}, {clientId.trimmed()},
                                QStringLiteral("PA_HNEV1"));
    t.close();
    return v.toString().trimmed();
}

SettingsKey ReadSettingsKey(bool withLookups)
{
    // The client and method tables are opened before the work table, and only then are the two
    // names read; without them both names stay empty. These two tables are left open on return.
    if (withLookups) {
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
    }
    DbfTable* w = dm->tblWork;
    Tdm::OpenTable(w, QStringLiteral("Data\\work.dbf"));
    w->first();
    SettingsKey k;
    k.id = w->fieldByName(QStringLiteral("ID")).asString().trimmed();
    k.from = w->fieldByName(QStringLiteral("TOL")).asString().trimmed();
    k.to = w->fieldByName(QStringLiteral("IG")).asString().trimmed();
    k.balanceDate = w->fieldByName(QStringLiteral("FORDNAP")).asString().trimmed();
    k.methodCode = w->fieldByName(QStringLiteral("MODSZER")).asString().trimmed();
    if (withLookups) {
        k.clientName = w->fieldByName(QStringLiteral("MEGNEVEZES")).asString().trimmed();
        k.methodName = w->fieldByName(QStringLiteral("MODSZERNEV")).asString().trimmed();
    }
    w->close();
    return k;
}

void WriteSettingsKey(const QString& id, const QString& from, const QString& to,
                      const QString& balanceDate, const QString& methodCode)
{
    DbfTable* w = dm->tblWork;
    Tdm::OpenTable(w, QStringLiteral("Data\\work.dbf"));
    // The key is kept in the first record, which is changed in place; WriteSettingsKey and
    // ReadSettingsKey must agree on that.
    w->first();
    w->edit();
    w->fieldByName(QStringLiteral("ID")).setAsString(id);
    w->fieldByName(QStringLiteral("TOL")).setAsString(from);
    w->fieldByName(QStringLiteral("IG")).setAsString(to);
    // Only the first ten characters are stored, the length of a date such as 2024.12.31, so a time
    // after it is dropped.
    w->fieldByName(QStringLiteral("FORDNAP")).setAsString(balanceDate.left(10));
    w->fieldByName(QStringLiteral("MODSZER")).setAsString(methodCode);
    w->post();
    w->close();
}

// Adds the row without looking for an existing one, so a caller who wants no overlap asks
// PeriodTaken beforehand. The created and last-used stamps start out equal, both taken from the
// same moment.
void AppendNewDossierRow(const QString& id, const QString& from, const QString& to,
                         const QString& balanceDate, const QString& methodCode,
                         const QDateTime& when)
{
    DbfTable* s = dm->tblSave;
    Tdm::OpenTable(s, QStringLiteral("Data\\save.dbf"), QStringLiteral("Data\\save.mdx"),
                   QStringLiteral("SAVE_1"));
    s->append();
    s->fieldByName(QStringLiteral("ID")).setAsString(id);
    s->fieldByName(QStringLiteral("TOL")).setAsString(from);
    s->fieldByName(QStringLiteral("IG")).setAsString(to);
    s->fieldByName(QStringLiteral("FORDNAP")).setAsString(balanceDate.left(10));
    s->fieldByName(QStringLiteral("MODSZER")).setAsString(methodCode);
    s->fieldByName(QStringLiteral("HOL_VAN")).setAsString(QStringLiteral("N"));
    s->fieldByName(QStringLiteral("LETREJOTT")).setAsString(Formats::RecordStamp(when));
    s->fieldByName(QStringLiteral("UTOLSO")).setAsString(Formats::RecordStamp(when));
    s->fieldByName(QStringLiteral("USER")).setAsString(QStringLiteral("1"));
    s->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("1"));
    s->post();
    // The shared register table is left closed, so whoever reads dm->tblSave afterwards has to
    // open it again.
    s->close();
}

} // namespace DossierRegister
