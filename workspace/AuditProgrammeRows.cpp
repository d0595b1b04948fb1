/*
 * Looks up the signed sheet rows for a workbook name in a table built once, on the first call.
 */
#include "AuditProgrammeRows.h"

#include <QHash>

QList<int> AuditProgrammeRows(const QString& name)
{
    static const QHash<QString, QList<int>> rows = {
        {QStringLiteral("III.A1.vts"), {7}},        {QStringLiteral("III.A2.vts"), {8}},
        {QStringLiteral("III.A3.vts"), {9}},        {QStringLiteral("III.B1.vts"), {11}},
        {QStringLiteral("III.B2.vts"), {12}},       {QStringLiteral("III.B3.vts"), {13}},
        {QStringLiteral("III.B4.vts"), {14}},       {QStringLiteral("III.C.vts"), {15}},
        {QStringLiteral("III.D.vts"), {18}},        {QStringLiteral("III.E.vts"), {19}},
        {QStringLiteral("III.F1-2.vts"), {21, 22}}, {QStringLiteral("III.F3.vts"), {23}},
        {QStringLiteral("III.G.vts"), {24}},        {QStringLiteral("III.H1-7.vts"), {34}},
        {QStringLiteral("III.H8-9.vts"), {37}},     {QStringLiteral("III.H12.vts"), {38, -39}},
    };
    // Spaces around the name are ignored but case counts, and a name not in the table gives an
    // empty list. "III.H12.vts" gives 38 and -39: row 38 less row 39.
    return rows.value(name.trimmed());
}
