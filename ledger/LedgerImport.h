#pragma once
// The import of a client's general-ledger hand-over file, without a window: it checks the
// file, asks for confirmation of each block it holds, reads it into the staging tables,
// joins the items into "fokarton.dbf", makes the empty query work tables and "lista.dbf",
// the pick-list data, the voucher-date bounds and the outside tool's export file.
//
// Everything is written into a staging folder under Data\ first and takes the place of
// the previous set only when the whole import succeeded and the user said Yes. A refusal,
// a No, an error (a full disk included) or an exception from a callback leaves the
// previous tables, "lista.dbf" and export file as they were. The chosen file is only read.
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class Tdm;

// What an import leaves for the summary window; the caller keeps it until the next
// import that ends with Done.
struct LedgerImportResult
{
    QString clientLabel;   // the client list's text before the first "~", trimmed
    QString companyName;   // trimmed "<Nev>" of the company section
    QString periodText;    // "yyyy.mm.dd - yyyy.mm.dd"
    QString creationStamp; // "<Letrehozva>" as written
    // Stated counts as written: journals, recorders, vouchers, items.
    std::array<QString, 4> statedTexts;
    // Records met: journals, periods, accounts, partners, recorders, vouchers, items.
    std::array<qint64, 7> actualCounts{};
    // The tax number of the block `companyName` comes from, as stored and trimmed.
    QString taxNumber;
    // The last block whose name has content: its name (as `companyName`) and its own tax
    // number; both empty when no block names its company.
    QString namedCompanyName, namedTaxNumber;
    // Of the first company record, as stored and trimmed.
    QString tol, ig;
};

// The analysis window's lists, each sorted in Hungarian order with case ignored and
// holding each entry once.
struct LedgerPickLists
{
    // TSZAMLA/KSZAMLA + ". " + tab + account name (the account list and both account combos)
    QStringList accounts;
    // " " + period code + ". " + period name (period lists)
    QStringList periods;
    // journal code + ". " + journal name (journal list and combo)
    QStringList journals;
    // " " + journal code + ". " + journal name (the journal query's and trial balance's lists)
    QStringList journalsSpaced;
    // partner name + 100 blanks + "[" + partner code + "]"
    QStringList partners;
    // voucher numbers
    QStringList voucherNumbers;
    // the nine account classes, always the same
    QStringList accountClasses;
};

// The earliest and latest voucher date among the joined items. Only non-empty voucher
// dates that are valid dates count; with none, valid is false and the dates are null.
struct LedgerDateBounds
{
    bool valid = false;
    QDate first;
    QDate last;
};

enum class LedgerImportOutcome {
    Done,
    RefusedStructure, // the third line is not the header: nothing imported
    RefusedYear,      // the period is not the subject year: nothing imported
    Declined,         // the user said No to the question
    Failed            // `message` says why (a file cut off included); the previous set is unchanged
};

// The four gauges of the progress group, in the window's order.
enum class LedgerGauge {
    Tables,  // "xml adattárak létrehozása", maximum 10
    Join,    // "xml adatok beolvasása és ellenőrzése", maximum = items read
    Walk,    // "adatok feldolgozása", maximum = joined items
    Lists    // "keresési paraméterek létrehozása", maximum 100
};

struct LedgerImportRequest
{
    QString file;        // the chosen hand-over file (native path)
    QString clientText;  // the client list's text: "NN. name ~NN"
    int subjectYear = 2026;
    // Gets the question text of each block of the file; true goes on, false at any block
    // declines the whole import. Without one the import goes on.
    std::function<bool(const QString& question)> confirm;
    // Called at most every ~50 ms per gauge, plus each gauge's final value. It may
    // throw: the import then stops and the previous set stays.
    std::function<void(LedgerGauge gauge, qint64 position, qint64 maximum)> progress;
    // The data store whose ledger components are closed before the swap (and left
    // closed); may be null.
    Tdm* store = nullptr;
    // The lead-sheet controller's reading: the same reading and join, but no year check,
    // and only the thirteen tables of the file are made and replaced: no query tables,
    // "lista.dbf", export file, pick lists or bounds. The client text is not used.
    bool tablesOnly = false;
    // The question's text for the company name and the period's days as read; empty
    // gives `LedgerImport::question`.
    std::function<QString(const QString& companyName, const QString& tol, const QString& ig)> questionText;
};

struct LedgerImportOutput
{
    LedgerImportOutcome outcome = LedgerImportOutcome::Failed;
    // Hungarian text for the box: the refusal's or the failure's message.
    QString message;
    QString details; // the system's own words for a failure: the box's details
    LedgerImportResult result;
    LedgerPickLists lists;
    LedgerDateBounds bounds;
    qint64 errorRows = 0; // rows written to "Hiba.dbf"
};

namespace LedgerImport {
// Messages of the refusals.
QString structureMessage(); // title "Hiba", error icon
// A file that ends before the closing line of its last block (title "Hiba").
QString cutOffMessage(qint64 lastLineNumber, const QString& lastLineText);
QString yearMessage();      // title "Figyelem", warning icon
// A stated count of the control section that is no whole number (title "Hiba"): its
// opening tag, its line and its text as written.
QString countMessage(const QString& tag, qint64 line, const QString& text);
// A text of the hand-over file cut to the width of the field that stores it (then
// trimmed), as captions, boxes and labels show it; a shorter text is returned unchanged.
QString cutToWidth(const QString& text, int width);
// Title of the confirmation ("Információ"; Yes and No, No the default).
QString questionTitle();
// The confirmation's text for a company name and the period's first and last day as read.
QString question(const QString& companyName, const QString& tol, const QString& ig);
// The outside tool's export file for a client code NN, relative to the program folder.
QString exportFile(const QString& clientCode);
// NN: the two characters after the first "~" of the client list's text.
QString clientCode(const QString& clientText);
// The nine account classes of the trial balance.
QStringList accountClasses();
// The staging folder's name under Data\ (deleted at the start of every import, once a
// killed import's journal is settled).
QString stagingFolder();

// Test seam: called at each step of the swap (the journal written, each rename, the
// completion); false fails that step as a failed rename would. Empty: no seam.
void setSwapStepForTests(std::function<bool(int step)> step);
} // namespace LedgerImport

LedgerImportOutput ImportLedgerFile(const LedgerImportRequest& request);
