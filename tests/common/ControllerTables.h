#pragma once
// A lead-sheet controller's ledger lines and marks written straight into a folder, for
// tests of what is done with them.
#include "core/TableLayouts.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <tuple>

// "fokadat.dbf" with one line per (debit, credit, amount) and "fokjel.dbf" with one record
// per number: JELOLVE "1" for `marked`, empty for `unmarked`.
inline void makeControllerLedger(const QString& folder,
                                 const QList<std::tuple<const char*, const char*, const char*>>& lines,
                                 const QStringList& marked, const QStringList& unmarked = {})
{
    DbfTable::createTable(folder + "/fokadat.dbf", TableLayouts::fokadat());
    DbfTable::createTable(folder + "/fokjel.dbf", TableLayouts::fokjel(), TableLayouts::fokjelTags());
    DbfTable t;
    t.setTableName(folder + "/fokadat.dbf");
    t.open();
    for (const auto& [d, k, a] : lines) {
        t.append();
        t.fieldByName("T_SZAMLA").setAsString(d);
        t.fieldByName("K_SZAMLA").setAsString(k);
        t.fieldByName("OSSZEG").setAsString(a);
        t.post();
    }
    t.close();
    DbfTable m;
    m.setTableName(folder + "/fokjel.dbf");
    m.open();
    for (const QString& n : marked + unmarked) {
        m.append();
        m.fieldByName("FOKSZAM").setAsString(n);
        m.fieldByName("TIPUS").setAsString("s");
        m.fieldByName("JELOLVE").setAsString(marked.contains(n) ? "1" : "");
        m.post();
    }
    m.close();
}
