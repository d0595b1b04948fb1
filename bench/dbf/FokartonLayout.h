/*
 * Builds a new list of thirty fields on each call, character or numeric, whose positions the row
 * writers use as column numbers.
 */
#pragma once
// The columns of the ledger items table (fokarton): both benchmarks generate
// their tables in this layout.
#include "platform/dbf/DbfTypes.h"

#include <QList>
#include <QString>

inline QList<FieldDef> fokartonLayout()
{
    auto c = [](const char* n, int len) { return FieldDef{QString::fromLatin1(n), FieldType::Character, len, 0}; };
    auto n = [](const char* n) { return FieldDef{QString::fromLatin1(n), FieldType::Numeric, 12, 2}; };
    // The widths add up to 540 bytes, 541 with the deletion mark dBase keeps before each row.
    // BIZONYSZAM has to keep its name: the voucher column and the tag are found by it.
    return {c("BIZONY_AZ", 10), c("NAPLO_AZ", 10), c("NAPLO", 20),      c("BIZONYSZAM", 15), c("GE_DATUM", 10),
            c("IDOSZ_AZ", 10),  c("IDOSZAK", 20),  c("TETEL_AZ", 10),   c("SZOVEG", 50),     c("T_SZAMLA", 10),
            c("TSZAMLA", 10),   c("T_MEGNEV", 50), c("K_SZAMLA", 10),   c("KSZAMLA", 10),    c("K_MEGNEV", 50),
            n("OSSZEG"),        n("OSSZEG_DEV"),   c("DEVIZANE", 7),    n("AFA_ALAP"),       c("AFA_KULCS", 20),
            c("PARTN_KOD", 10), c("PARTN_MNEV", 50), c("PENZ_U_AZ", 20), c("TELJ_DATUM", 10), c("FIZHAT_IDO", 10),
            c("SZT_TETEL", 1),  c("SZT_TETELA", 10), c("ROGZ_KOD", 5),  c("ROGZITO", 50),    c("ROGZITVE", 16)};
}
