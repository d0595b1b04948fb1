#pragma once
// The tables the program knows, in a folder laid out as "Data" is: the settings and
// master tables at its root, the controller's working tables, the ledger analysis's
// tables, the chamber report's tables, and the tables of each dossier and each method
// template. Every door through which tables come in (a restore, a transfer import, an
// update package, the controller's archives) and start-up judge them by this one list.
//
// It is compiled into the ledger library: the ledger analysis's catalogue and the
// controller's layouts are part of it.
#include "platform/archive/ArchiveListing.h"
#include "platform/dbf/DbfTypes.h"

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace KnownTables {

// Who keeps the table.
enum class Keeper {
    Store,         // the settings and master tables of the data store
    Controller,    // the lead-sheet controller's working tables
    Ledger,        // the ledger analysis's tables
    ChamberReport, // the chamber report's rows and code tables
    Dossier,       // each dossier's (and each method template's) own tables
};

// What start-up asks of the table.
enum class AtStart {
    Unchecked, // start-up does not open it
    Needed,    // start-up cannot run without it, and the program never makes it itself
    MadeAnew,  // judged when it is there; when missing, the program makes or fetches it
};

struct Table
{
    QString name;   // "partner.dbf", as the program spells it
    // Its folder under "Data", '/'-separated: empty for the root, "*" standing for each
    // subfolder ("Save/*" each dossier, "Orig/*" each method template).
    QString folder;
    // The fields it must have: the whole layout the program creates it with, or what the
    // program reads of it.
    QList<FieldDef> fields;
    QString index;  // the catalogue checked with it ("fokjel.mdx"), empty when none is
    QList<IndexDef> tags;
    Keeper keeper = Keeper::Store;
    AtStart atStart = AtStart::Unchecked;
};

// Every table the program knows; work, save and ceg come first.
const QList<Table>& all();
// The tables of one keeper, in the list's order.
QList<Table> keptBy(Keeper keeper);

// A table found under a root: its path relative to the root ('/'-separated, as spelled on
// disk), the fields it must have and, for keyed tables whose catalogue is there, the
// catalogue.
struct Found
{
    QString relative;
    QList<FieldDef> fields;
    QString index;
    QList<IndexDef> tags;
};

// Every known table present under `root`, found ignoring case (the program looks them up
// so); work, save and ceg come first.
QList<Found> foundUnder(const QString& root);

// The first table under `root` that the program could not use as it reads it
// ({relative path, what is wrong}); empty names when all serve.
QPair<QString, QString> firstDamaged(const QString& root);

// The first place of a known table (or its catalogue) under `root` that holds something
// other than a plain file: a folder, a link, a device. Its relative path, empty when none.
QString firstNotAFile(const QString& root);
// The first table start-up needs (and the program never makes) that `root` lacks as a
// plain file; empty when it has them all.
QString firstMissingAtStart(const QString& root);

// The same two judged from an archive's listing before anything is unpacked: the first
// member (or the folder a member lies in) that would stand in a known table's place as
// something other than a plain file, and the first table start-up needs that the archive
// does not hold as a file.
QString firstNotAFileListed(const std::vector<ArchiveMember>& members);
QString firstMissingAtStartListed(const std::vector<ArchiveMember>& members);

} // namespace KnownTables
