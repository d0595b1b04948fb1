/*
 * Judges whether a table file and, when a path is given, its index file can serve a caller that
 * expects certain fields and tags. The checks run from the raw header bytes through a read-only
 * open and the field list to the index tags, and the first one that fails ends the run. Its
 * Hungarian message is the result, and an empty string means nothing was found. Nothing is kept
 * between calls.
 */
#include "platform/dbf/TableCheck.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/IndexCatalogue.h"

#include <QFile>

namespace TableCheck {

namespace {

// Types with the same number are interchangeable to the checks, so a Float field satisfies a
// wanted Numeric. Character, like a value outside the list, ends up as 0.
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

// Widths are compared where they mean the same: characters, or digits of a number.
bool narrower(const FieldDef& have, const FieldDef& want)
{
    // Only text against text, or Numeric/Float against each other, can be too narrow: 8 digits
    // where 10 are wanted is, but an Integer never is, as its length doesn't count digits.
    // Decimals are not compared.
    const bool text = have.type == FieldType::Character && want.type == FieldType::Character;
    auto digits = [](FieldType t) { return t == FieldType::Numeric || t == FieldType::Float; };
    return (text || (digits(have.type) && digits(want.type))) && have.length < want.length;
}

// The record length the header states against the widths its field descriptors give.
// A header too damaged to tell is left to the engine, which says what is wrong with it.
QString recordLengthProblem(const QString& dbfPath)
{
    QFile f(dbfPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray fixed = f.read(32);
    if (fixed.size() < 32)
        return {};
    // The casts keep bytes from 0x80 up from turning negative where char is signed. Bytes 0x41
    // 0x01 give 65 + 256 = 321.
    auto le16 = [](const char* p) {
        return int(static_cast<unsigned char>(p[0])) | int(static_cast<unsigned char>(p[1])) << 8;
    };
    const int headerLength = le16(fixed.constData() + 8);
    const int recordLength = le16(fixed.constData() + 10);
    // 33 is the 32 fixed bytes plus the terminator; from there on the length of the next read is
    // positive.
    if (headerLength < 33)
        return {};
    const QByteArray header = fixed + f.read(headerLength - 32);
    if (header.size() < headerLength)
        return {};
    // Starts at 1 for the deletion mark in front of each record, so C(10) and N(8,2) add up to 19.
    int sum = 1;
    int at = 32;
    for (; at + 32 <= header.size() && header[at] != 0x0D; at += 32) {
        const char* d = header.constData() + at;
        int width = static_cast<unsigned char>(d[16]);
        // Only for C is byte 17 the high half of the width (44 and 1 give 300); for a number it
        // holds the decimals and must stay out of the sum.
        if (d[11] == 'C')
            width |= static_cast<unsigned char>(d[17]) << 8; // wide character fields
        sum += width;
    }
    if (at == 32 || sum == recordLength)
        return {};
    return QStringLiteral("a fejléc szerinti rekordhossz (%1 bájt) nem egyezik a mezők együttes "
                          "szélességével (%2 bájt)")
        .arg(recordLength)
        .arg(sum);
}

} // namespace

bool sameKind(FieldType a, FieldType b)
{
    return kindOf(a) == kindOf(b);
}

QString problem(const QString& dbfPath, const QList<FieldDef>& fields, const QString& indexPath,
                const QList<IndexDef>& tags)
{
    if (QString p = recordLengthProblem(dbfPath); !p.isEmpty())
        return p;
    DbfTable t;
    t.setTableName(dbfPath);
    t.setReadOnly(true);
    try {
        t.open(); // a body too short for the stated rows is refused here
    } catch (const DbfError& e) {
        return e.message();
    }
    // Collected over all wanted fields, so one message names every field of its sort. Missing
    // fields are reported before wrong types, and those before narrow ones.
    QStringList missing, wrong, narrow;
    for (const FieldDef& want : fields) {
        const DbfField* f = t.findField(want.name);
        if (!f)
            missing << want.name;
        else if (!sameKind(f->type(), want.type))
            wrong << QStringLiteral("%1 nem %2").arg(want.name, kindName(want.type));
        else if (narrower(f->def(), want))
            narrow << QStringLiteral("%1 (%2, legalább %3 kell)").arg(want.name).arg(f->def().length).arg(want.length);
    }
    t.close();
    if (!missing.isEmpty())
        return QStringLiteral("hiányzó mező: %1").arg(missing.join(QStringLiteral(", ")));
    if (!wrong.isEmpty())
        return QStringLiteral("eltérő típusú mező: %1").arg(wrong.join(QStringLiteral(", ")));
    if (!narrow.isEmpty())
        return QStringLiteral("túl keskeny mező: %1").arg(narrow.join(QStringLiteral(", ")));
    // Without an index path the wanted tags are not looked at.
    if (indexPath.isEmpty())
        return {};

    const auto catalogue = IndexCatalogue::read(indexPath);
    if (!catalogue)
        return QStringLiteral("az indexfájl hiányzik vagy sérült");
    for (const IndexDef& want : tags) {
        const IndexDef* found = nullptr;
        // Runs on after a match, so among entries of the same name the last one counts.
        for (const IndexDef& have : *catalogue)
            if (have.name.compare(want.name, Qt::CaseInsensitive) == 0)
                found = &have;
        // The order of the fields matters, their case doesn't: A+B matches a+b but not B+A.
        if (!found || found->fields.join(u'+').compare(want.fields.join(u'+'), Qt::CaseInsensitive) != 0)
            return QStringLiteral("az indexfájlból hiányzik a(z) %1 index").arg(want.name);
        // Each tag gets its own open with that index selected, so a refusal by the engine comes
        // back as the message.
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
