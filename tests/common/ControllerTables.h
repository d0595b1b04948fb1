#pragma once
// A lead-sheet controller's tables written straight into a folder, for tests of what is
// done with them.
#include "common/FileBytes.h"
#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include <QFile>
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

// The controller's working tables made empty in `folder`, the tree with one node whose text
// is `tag`, to tell one set from another.
inline void makeControllerTables(const QString& folder, const QString& tag)
{
    using namespace TableLayouts;
    DbfTable::createTable(folder + "/fokadat.dbf", fokadat());
    DbfTable::createTable(folder + "/foktorzs.dbf", foktorzs(), foktorzsTags());
    DbfTable::createTable(folder + "/fokjel.dbf", fokjel(), fokjelTags());
    DbfTable::createTable(folder + "/xml_info.dbf", xmlInfo());
    ControllerFiles::WriteTree(folder + "/treeorig.dbf", {{1, tag, 1, 0}});
}

// An empty table of `layout` in the place of the member at `path`; the member's catalogue
// (the .mdx beside it) stays as it was.
inline void tableInPlaceOf(const QString& path, const QList<FieldDef>& layout)
{
    const QString catalogue = path.chopped(4) + ".mdx";
    const QByteArray kept = QFile::exists(catalogue) ? readFile(catalogue) : QByteArray();
    DbfTable::createTable(path, layout);
    if (!kept.isEmpty())
        writeFile(catalogue, kept);
}
