#pragma once
// Whether a table that came from outside (an archive, a backup) is one a reader can
// use: its header agrees with its body, it opens with the engine, has every field the
// reader takes with a type of the same kind and at least the program's width, and its
// index catalogue names the tags the reader orders it by.
#include "platform/dbf/DbfTypes.h"

#include <QList>
#include <QString>

namespace TableCheck {

// Character, numeric (N, F and the binary integer alike), date, logical, memo.
bool sameKind(FieldType a, FieldType b);

// Opens `dbfPath` read-only (nothing is written, not even a repaired catalogue) and
// returns what is wrong with it as a short Hungarian phrase, empty when it serves.
// Refused: a record length other than one byte more than the fields' widths, a body
// shorter than the header and the stated rows need (bytes after them are tolerated:
// end marks and slack other writers leave), and a field of `fields` narrower than
// given there (character and numeric fields; wider ones are accepted). With
// `indexPath`, the catalogue there must be readable and hold each of `tags` over the
// same fields, and the table must open in each tag's order; a catalogue the engine
// would rebuild silently counts as damaged here.
QString problem(const QString& dbfPath, const QList<FieldDef>& fields,
                const QString& indexPath = {}, const QList<IndexDef>& tags = {});

} // namespace TableCheck
