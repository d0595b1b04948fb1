#pragma once
// The lead-sheet controller's reading of a client's general-ledger hand-over file, without
// a window. It goes through the same streamed reader and join as the analysis import, into
// a staging folder, and replaces the ledger's working tables only after the user said Yes
// and the whole file was read. It asks its own question and leaves out what only the
// analysis needs: the year comparison, the query tables, the outside tool's file, the
// client choice and the summary.
//
// A refusal, a No, an error or an exception from a callback leaves the earlier tables as
// they were. The chosen file is only read.
#include <QString>
#include <functional>

class Tdm;

struct ControllerReadRequest
{
    QString file; // the chosen hand-over file (native path)
    // Gets the question text of each block of the file; Yes = true, a No at any block
    // declines the whole reading. Without one the reading goes on.
    std::function<bool(const QString& question)> confirm;
    // gauge 1 = pgb1 (tables), 2 = pgb2 (reading and joining), 3 = gSzamlalo (joining
    // items). It may throw: the reading then stops and the earlier tables stay.
    std::function<void(int gauge, qint64 position, qint64 maximum)> progress;
    // The data store whose ledger components are closed before the swap and opened on
    // the new tables after it (each on its first row, the lookups on their indexes); may
    // be null.
    Tdm* store = nullptr;
    // Nothing of an earlier reading comes in: the header names only what this file holds.
};

enum class ControllerReadOutcome {
    Done,
    Missing,          // no file chosen, or the file does not exist
    RefusedStructure, // the third line does not open the header: nothing replaced
    Declined,         // the user said No
    Failed            // `message` says why (a file cut off, a period that is no date
                      // included); the earlier tables are unchanged
};

struct ControllerReadOutput
{
    ControllerReadOutcome outcome = ControllerReadOutcome::Failed;
    QString message; // Hungarian, for the box
    // After Done: the creation stamp as written, the company name (trimmed; of the last
    // block that names one), the tax number of that same block, and the period's first and
    // last day as stored, trimmed. A file whose blocks name no company gives an empty name
    // and an empty tax number: a number without its company would label the controller
    // with a pair nobody can check.
    QString createdText, companyName, taxNumber, tol, ig;
};

namespace ControllerLedger {
// The confirmation for a company name and the period's first and last day as stored
// ("yyyy-mm-dd"); title "Információ", Yes and No, No the default.
QString question(const QString& companyName, const QString& tol, const QString& ig);
QString questionTitle();
// No file chosen, or it does not exist (title "Figyelem", warning icon).
QString missingMessage();
// The controller window's caption and its fourth status panel after a reading.
QString caption(const QString& companyName, const QString& createdText);
QString periodStatus(const QString& tol, const QString& ig);
// A stored day "yyyy-mm-dd" as "yyyy.mm.dd"; empty when it names no day.
QString dayText(const QString& stored);
} // namespace ControllerLedger

ControllerReadOutput ReadControllerLedger(const ControllerReadRequest& request);
