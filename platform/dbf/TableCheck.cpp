#include "platform/dbf/TableCheck.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/IndexCatalogue.h"

namespace TableCheck {

namespace {

int kindOf(FieldType t)
{
    switch (t) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer: return 1;
    case FieldType::Date: return 2;
    case FieldType::Logical: return 3;
    case FieldType::Memo: return 4;
    case FieldType::Character: break;
    }
    return 0;
}

QString kindName(FieldType t)
{
    switch (kindOf(t)) {
    case 1: return QStringLiteral("szám");
    case 2: return QStringLiteral("dátum");
    case 3: return QStringLiteral("logikai");
    case 4: return QStringLiteral("memó");
    default: return QStringLiteral("szöveg");
    }
}

} // namespace

bool sameKind(FieldType a, FieldType b)
{
    return kindOf(a) == kindOf(b);
}

QString problem(const QString& dbfPath, const QList<FieldDef>& fields, const QString& indexPath,
                const QList<IndexDef>& tags)
{
    DbfTable t;
    t.setTableName(dbfPath);
    t.setReadOnly(true);
    try {
        t.open();
    } catch (const DbfError& e) {
        return e.message();
    }
    QStringList missing, wrong;
    for (const FieldDef& want : fields) {
        const DbfField* f = t.findField(want.name);
        if (!f)
            missing << want.name;
        else if (!sameKind(f->type(), want.type))
            wrong << QStringLiteral("%1 nem %2").arg(want.name, kindName(want.type));
    }
    t.close();
    if (!missing.isEmpty())
        return QStringLiteral("hiányzó mező: %1").arg(missing.join(QStringLiteral(", ")));
    if (!wrong.isEmpty())
        return QStringLiteral("eltérő típusú mező: %1").arg(wrong.join(QStringLiteral(", ")));
    if (indexPath.isEmpty())
        return {};

    const auto catalogue = IndexCatalogue::read(indexPath);
    if (!catalogue)
        return QStringLiteral("az indexfájl hiányzik vagy sérült");
    for (const IndexDef& want : tags) {
        const IndexDef* found = nullptr;
        for (const IndexDef& have : *catalogue)
            if (have.name.compare(want.name, Qt::CaseInsensitive) == 0)
                found = &have;
        if (!found || found->fields.join(u'+').compare(want.fields.join(u'+'), Qt::CaseInsensitive) != 0)
            return QStringLiteral("az indexfájlból hiányzik a(z) %1 index").arg(want.name);
        DbfTable ordered;
        ordered.setTableName(dbfPath);
        ordered.setReadOnly(true);
        ordered.setIndexFile(indexPath);
        ordered.setIndexName(want.name);
        try {
            ordered.open();
        } catch (const DbfError& e) {
            return e.message();
        }
        ordered.close();
    }
    return {};
}

} // namespace TableCheck
