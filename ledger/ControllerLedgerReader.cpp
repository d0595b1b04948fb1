/*
 * Runs a ledger hand-over file through the shared import and turns its outcome into what the
 * controller's window shows. ReadControllerLedger fills the import's request with callbacks that
 * build the question, refuse a period that is no date and pass progress on. The callbacks share
 * two local strings, the current company name and the bad-day message, which is read again once
 * the import returns. Only after a finished import are the store's tables opened. The text helpers
 * depend on nothing but their arguments.
 */
#include "ledger/ControllerLedgerReader.h"

#include "core/uDM.h"
#include "ledger/LedgerImport.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QDate>
#include <QFileInfo>

namespace {

// Both values go in through one arg call, so a "%1" or "%2" inside the file's own text is shown as
// it stands and not filled in again.
QString badDayMessage(const QString& which, const QString& text)
{
    return QStringLiteral("Az xml állományban a könyvelési időszak %1 napja nem dátum: „%2”.\r\n\r\n"
                          "A korábbi adatok változatlanok maradtak.")
        .arg(which, text);
}

// The new tables as the controller works on them: open, on their first row, the
// lookups on their key indexes.
void openTables(Tdm& store)
{
    // The order in the loop matters: path, index file and tag are set before the open, and first()
    // needs an open table. Catalogue entries past the thirteenth are left alone, as are tables the
    // store has no component for.
    const QList<LedgerTables::Table> tables = LedgerTables::catalogue();
    for (int i = 0; i < 13 && i < tables.size(); ++i) {
        const LedgerTables::Table& t = tables[i];
        DbfTable* c = LedgerTables::component(store, t);
        if (!c)
            continue;
        // An empty tag leaves the table without a chosen index order; tblFokarton gets that even
        // though it may have tags.
        const QString tag = t.tags.isEmpty() || t.component == QStringLiteral("tblFokarton")
                                ? QString()
                                : t.tags.first().name;
        // Without an index file of its own, a tagged table takes its path with the last four
        // characters replaced: "x.dbf" gives "x.mdx".
        const QString indexFile = t.tags.isEmpty() ? QString()
                                  : t.indexFile.isEmpty() ? t.path.left(t.path.size() - 4) + QStringLiteral(".mdx")
                                                          : t.indexFile;
        Tdm::PointTable(c, t.path, indexFile, tag);
        c->setIndexDefs(t.tags);
        c->open();
        c->first();
    }
}

} // namespace

namespace ControllerLedger {

QString dayText(const QString& stored)
{
    // characters 1-4, 6-7 and 9-10, whatever stands between them
    if (stored.size() < 10)
        return QString();
    bool y = false, m = false, d = false;
    // QDate rejects days the calendar lacks, so "2023-02-30" gives an empty text, while
    // "2023-05-01T08:00" gives "2023.05.01" because characters after the tenth are not looked at.
    const QDate date(stored.mid(0, 4).toInt(&y), stored.mid(5, 2).toInt(&m), stored.mid(8, 2).toInt(&d));
    // toInt alone would accept a sign or a leading blank, such as "+5" for a month, and isDigit
    // alone would accept digits of other scripts; together the two tests leave only 0 to 9.
    for (int k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!stored[k].isDigit() || stored[k].unicode() > 0x7F)
            return QString();
    if (!y || !m || !d || !date.isValid())
        return QString();
    return date.toString(QStringLiteral("yyyy.MM.dd"));
}

QString question(const QString& companyName, const QString& tol, const QString& ig)
{
    const QString br = QStringLiteral("\r\n\r\n");
    return QStringLiteral("A főkönyvi adatokat tartalmazó xml állomány tartalma:") + br
           + QStringLiteral("a cég megnevezése: ") + companyName + br + QStringLiteral("időszak: ")
           + dayText(tol) + QStringLiteral(" - ") + dayText(ig) + br
           + QStringLiteral("Indulhat az adatok feldolgozása ?");
}

QString questionTitle()
{
    return QStringLiteral("Információ");
}

QString missingMessage()
{
    return QStringLiteral("A beolvasáshoz meg kell adni egy .xml fájlt...");
}

QString caption(const QString& companyName, const QString& createdText)
{
    return QStringLiteral("Főlap vezérlők müveletei | ") + companyName + QStringLiteral(" (") + createdText
           + QStringLiteral(")");
}

QString periodStatus(const QString& tol, const QString& ig)
{
    // A day that dayText cannot read leaves its side of the dash blank.
    return QStringLiteral("könyvelési időszak: ") + dayText(tol) + QStringLiteral(" - ") + dayText(ig)
           + QStringLiteral(" ");
}

} // namespace ControllerLedger

ControllerReadOutput ReadControllerLedger(const ControllerReadRequest& request)
{
    ControllerReadOutput out;
    // A folder fails isFile too, so it is answered like a missing file and the import is not
    // started.
    if (request.file.isEmpty() || !QFileInfo(request.file).isFile()) {
        out.outcome = ControllerReadOutcome::Missing;
        out.message = ControllerLedger::missingMessage();
        return out;
    }

    LedgerImportRequest req;
    req.file = request.file;
    req.tablesOnly = true;
    req.store = request.store;
    // The callbacks below hold these locals by reference, so they are valid only while this
    // function runs.
    QString badDay;
    QString companyName;
    // Asked once for each block of the file; a block without a name keeps the one of the
    // block before it in this file, and the first block without one shows none.
    req.questionText = [&](const QString& name, const QString& tol, const QString& ig) {
        if (!name.trimmed().isEmpty())
            companyName = name.trimmed();
        // The first day is tested before the last, so when both are bad the message names the
        // first. A later good block does not clear badDay: one bad period is enough to refuse the
        // file.
        if (ControllerLedger::dayText(tol).isEmpty())
            badDay = badDayMessage(QStringLiteral("első"), tol);
        else if (ControllerLedger::dayText(ig).isEmpty())
            badDay = badDayMessage(QStringLiteral("utolsó"), ig);
        return ControllerLedger::question(companyName, tol, ig);
    };
    // A period that is no date is refused before the user is asked anything.
    req.confirm = [&](const QString& question) {
        // This comes before the caller's callback, so a bad period is refused even when no confirm
        // was given and the answer would otherwise be Yes.
        if (!badDay.isEmpty())
            return false;
        return request.confirm ? request.confirm(question) : true;
    };
    if (request.progress)
        req.progress = [&](LedgerGauge gauge, qint64 position, qint64 maximum) {
            // Tables becomes gauge 1 and Join gauge 2; other gauges are not passed on.
            if (gauge == LedgerGauge::Tables)
                request.progress(1, position, maximum);
            else if (gauge == LedgerGauge::Join)
                request.progress(2, position, maximum);
        };

    const LedgerImportOutput in = ImportLedgerFile(req);
    out.message = in.message;
    out.createdText = in.result.creationStamp;
    // The header must name one company of this file: the tax number comes from the block
    // whose name is taken, never from a block before or after it, nor from a reading before.
    out.companyName = in.result.namedCompanyName;
    out.taxNumber = out.companyName.isEmpty() ? QString() : in.result.namedTaxNumber;
    out.tol = in.result.tol;
    out.ig = in.result.ig;
    switch (in.outcome) {
    case LedgerImportOutcome::Done:
        out.outcome = ControllerReadOutcome::Done;
        break;
    case LedgerImportOutcome::RefusedStructure:
        out.outcome = ControllerReadOutcome::RefusedStructure;
        if (out.message.isEmpty())
            out.message = LedgerImport::structureMessage();
        return out;
    case LedgerImportOutcome::RefusedYear: // not asked for
    case LedgerImportOutcome::Failed:
        out.outcome = ControllerReadOutcome::Failed;
        return out;
    case LedgerImportOutcome::Declined:
        // The import reports Declined both for a user's No and for the refusal made in confirm
        // above; badDay tells them apart, and only a real No stays Declined.
        if (!badDay.isEmpty()) {
            out.outcome = ControllerReadOutcome::Failed;
            out.message = badDay;
        } else {
            out.outcome = ControllerReadOutcome::Declined;
        }
        return out;
    }

    // Only Done gets this far, as the other outcomes returned from the switch. Without a store the
    // reading ends here as Done.
    if (request.store) {
        try {
            openTables(*request.store);
        } catch (const DbfError& e) {
            out.outcome = ControllerReadOutcome::Failed;
            out.message = QStringLiteral("A főkönyvi adatok beolvasása megtörtént, de a táblák nem nyithatók meg: ")
                          + QString::fromUtf8(e.what());
        }
    }
    return out;
}
