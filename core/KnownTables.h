#pragma once
// The tables the program knows, found in a folder laid out as "Data" is: the settings and
// master tables at its root, the controller's working tables, the ledger analysis's
// tables, the chamber report's tables, and the tables of each dossier and each method
// template. Every door through which tables come in (a restore, a transfer import, an
// update package, the controller's archives) and start-up judge them by this one list.
//
// It is compiled into the ledger library: the ledger analysis's catalogue and the
// controller's layouts are part of it.
#include "platform/dbf/DbfTypes.h"

#include <QList>
#include <QPair>
#include <QString>

namespace KnownTables {

// A table found under a root: its path relative to the root ('/'-separated, as spelled on
// disk), the fields it must have (the whole layout the program creates it with, or what
// the program reads of it) and, for keyed tables whose catalogue is there, the catalogue.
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

} // namespace KnownTables
