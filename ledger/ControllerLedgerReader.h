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
    // Gets the question text; Yes = true. Without one the reading goes on.
    std::function<bool(const QString& question)> confirm;
    // gauge 1 = pgb1 (tables), 2 = pgb2 (reading and joining), 3 = gSzamlalo (joining
    // items). It may throw: the reading then stops and the earlier tables stay.
    std::function<void(int gauge, qint64 position, qint64 maximum)> progress;
    // The data store whose ledger components are closed before the swap; may be null.
    Tdm* store = nullptr;
};

enum class ControllerReadOutcome {
    Done,
    Missing,          // no file chosen, or the file does not exist
    RefusedStructure, // not a hand-over file, or cut off: nothing replaced
    Declined,         // the user said No
    Failed            // `message` says why; the earlier tables are unchanged
};

struct ControllerReadOutput
{
    ControllerReadOutcome outcome = ControllerReadOutcome::Failed;
    QString message; // Hungarian, for the box
    QString createdText, companyName, taxNumber, tol, ig;
};

namespace ControllerLedger {
// The confirmation's text and title (Yes and No).
QString question();
QString questionTitle();
} // namespace ControllerLedger

ControllerReadOutput ReadControllerLedger(const ControllerReadRequest& request);
