#pragma once
// The yearly opening's takeover: last period's closing summary workbook becomes the open
// dossier's summary workbook, its closing values moved into the opening columns by the
// installed opening map. Everything is built in a private book and written once.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class SheetBook;

// The method pair a dossier may take closing data from, by its current method (code,
// name or alias); two empty codes for an unknown method.
QStringList OpeningPairFor(const QString& currentMethod);

// The last month ("yyyy.mm") of the period that ends right before `periodFrom` begins.
QString PreviousPeriodEnd(const QString& periodFrom);

// One block of the opening map.
struct OpeningMapRecord
{
    int sheet = 0;
    int firstRow = 0;
    int firstCol = 0;
    QString codes;   // "S,N,M2," …
};

// The records of "Data\tablafel.dbf" that serve the pair, in table order: 0 up to the
// first on sheet 55 for "01"/"02", 62-152 for "03"/"04", 153 to the end for "05"/"06".
QList<OpeningMapRecord> ReadOpeningMap(const QString& tablePath, const QStringList& pair);
// The takeover bar's maximum for the pair.
int OpeningBarMaximum(const QStringList& pair);

// What the takeover writes into the new dossier's headers.
struct OpeningHeader
{
    QString balanceDate;     // "yyyy.mm.dd"
    QString clientName;
    QDate date;              // the working date
    QString preparedBy;      // the auditor's name, or the co-worker's + " (közreműködő)"
    QString auditorName;     // what "~KESZITETTE~" becomes
};

// A step that went wrong; the text is Hungarian and names the step.
struct OpeningError
{
    QString text;
};

// Whether the closing book has the old layout that cannot be taken over.
bool HasOldOpeningLayout(SheetBook& book);

// Applies the map to the book in place: the row walk per record, the receivables'
// impairment opening, the fixed texts of the lead sheets and the figures' formulas of
// sheet 66. `progress` is called once per record.
void ApplyOpening(SheetBook& book, const QList<OpeningMapRecord>& map, const QStringList& pair,
                  const OpeningHeader& header, const std::function<void()>& progress = {});

// The audit programmes of a dossier folder that get the plan line: each existing one is
// read, changed and written back. Returns the names of the ones that failed.
QStringList WriteAuditProgrammeLines(const QString& dossierFolder);
