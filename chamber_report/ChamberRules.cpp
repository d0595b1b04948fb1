/*
 * Holds the rules for the chamber report's rows and ties them to the events of tblXMLStat16. The
 * upper half works on plain XmlStatRow values: it copies rows out of the table, rounds amounts and
 * decides whether a row is complete. The lower half consists of Tdm handlers, which take effect
 * once installXMLStatRules has run. They fill in new rows, stop a save or delete through dbfAbort,
 * and keep the focus and enabled fields of XMLStatWindow in step with the current row.
 * StatImportRunning switches off the checks made before a save.
 */
#include "ChamberRules.h"

#include "core/TaxNumber.h"
#include "core/uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/Dialogs.h"

// Program-wide; the main window's start-up clears it too.
bool StatImportRunning = false;

namespace {

const QString kDefaultYear = QStringLiteral("2026");

// Field names in the order of XmlStatRow.
const char* const kRowFields[] = {"J_KIADAS", "TARSAZON", "MEGNEVEZ", "ADOSZAM",  "TEVTIPUS",
                                  "UGYTIPUS", "UGYKOZER", "UGYMNB",   "UGYERTEK", "J_KIIDO",
                                  "BFORDNAP", "BTIPUS",   "MERLEG_O", "ARBEV_O",  "MEGBDIJA",
                                  "RAFORA",   "V_FAJTA"};

// The list must keep the order of kRowFields, since both are read with the same index; a swap
// would silently put one field's value into another. The index is not checked, and the pointer is
// valid only as long as the row.
QString* rowMember(XmlStatRow& r, int i)
{
    QString* members[] = {&r.J_KIADAS, &r.TARSAZON, &r.MEGNEVEZ, &r.ADOSZAM,  &r.TEVTIPUS,
                          &r.UGYTIPUS, &r.UGYKOZER, &r.UGYMNB,   &r.UGYERTEK, &r.J_KIIDO,
                          &r.BFORDNAP, &r.BTIPUS,   &r.MERLEG_O, &r.ARBEV_O,  &r.MEGBDIJA,
                          &r.RAFORA,   &r.V_FAJTA};
    return members[i];
}

bool empty(const QString& s)
{
    return s.trimmed().isEmpty();
}

// An amount that must be reported: at least 1 once rounded.
bool amountGiven(const QString& decimalText)
{
    const std::optional<qint64> v = RoundHalfEven(decimalText);
    return v && *v >= 1;
}

// Issuer and tax number, the part both completeness rules share.
bool issuerAndTaxNumberComplete(const XmlStatRow& r)
{
    // CheckTaxNumber returns 0 for a number it accepts; every other result makes the row
    // incomplete.
    if (CheckTaxNumber(r.ADOSZAM.trimmed()) != 0)
        return false;
    if (empty(r.J_KIADAS))
        return false;
    // Only issuer "2" needs a firm id: with J_KIADAS "1" an empty TARSAZON passes, with "2" it
    // does not.
    return r.J_KIADAS != QLatin1String("2") || !empty(r.TARSAZON);
}

// The tax number as compared for repeats: the same number with or without its separators.
QString taxNumberKey(const QString& tax)
{
    // "12345678-1-42" and "12345678 1 42" both become "12345678142".
    QString k = tax.trimmed();
    k.remove(QLatin1Char('-'));
    k.remove(QLatin1Char(' '));
    return k;
}

// Another row of the table already holds the number. A cursor of its own, so the row being
// saved keeps its place; cursors of one file share their rows, so it sees every saved row.
bool taxNumberRepeated(DbfTable* table, const QString& tax)
{
    const QString key = taxNumberKey(tax);
    // A row without a number repeats nothing.
    if (key.isEmpty())
        return false;
    // A row under edit is already in the table and would match itself, so its record number is
    // skipped. A row being inserted has no saved copy to skip, hence -1.
    const int self = table->state() == Dataset::State::Edit ? table->physicalRecNo() : -1;
    DbfTable other;
    other.setTableName(table->tableName());
    other.open();
    bool repeated = false;
    for (other.first(); !other.eof() && !repeated; other.next())
        repeated = other.physicalRecNo() != self &&
                   taxNumberKey(other.fieldByName(QStringLiteral("ADOSZAM")).asString()) == key;
    other.close();
    return repeated;
}

} // namespace

// An empty result means there is nothing to ask. That covers 0, the accepted number, and also
// codes not listed here.
QString TaxNumberQuestion(int checkResult)
{
    switch (checkResult) {
    case -1: return kTaxLengthQuestion;
    case -2: return kTaxDigitQuestion;
    case -3: return kTaxVatQuestion;
    case -4: return kTaxCountyQuestion;
    case -5: return kTaxCheckDigitQuestion;
    default: return QString();
    }
}

// The match is exact, so callers trim the type first. Types "9" and "12" are in this list and in
// the balance list, which frees them from both amounts.
bool RevenueFreeType(const QString& t)
{
    static const QStringList types = {"5", "6", "9", "10", "12"};
    return types.contains(t);
}

bool BalanceFreeType(const QString& t)
{
    static const QStringList types = {"8", "9", "12"};
    return types.contains(t);
}

// A closed or empty table gives a row of empty strings, and a field the table lacks stays empty,
// so callers need no error handling for either.
XmlStatRow CurrentXmlStatRow(const Dataset& table)
{
    XmlStatRow r;
    if (!table.active() || table.isEmpty())
        return r;
    for (int i = 0; i < int(std::size(kRowFields)); ++i)
        if (DbfField* f = table.findField(QLatin1String(kRowFields[i])))
            *rowMember(r, i) = f->asString();
    return r;
}

// Takes the display text at the given position instead of the current record's field values. The
// position is not checked here, so it must come from the caller in range.
XmlStatRow XmlStatRowAt(const Dataset& table, int position)
{
    XmlStatRow r;
    if (!table.active())
        return r;
    for (int i = 0; i < int(std::size(kRowFields)); ++i)
        if (DbfField* f = table.findField(QLatin1String(kRowFields[i])))
            *rowMember(r, i) = table.displayText(position, f->index());
    return r;
}

// Works on the decimal text itself, so no binary floating-point error can tip a tie. Ties go to
// the even neighbour: "2.5" gives 2, "3,5" gives 4, "2.51" gives 3. Empty text, a lone sign or
// dot, and grouped digits such as "1 000" give nullopt, which callers must tell apart from 0.
std::optional<qint64> RoundHalfEven(const QString& decimalText)
{
    QString t = decimalText.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    auto digitsOnly = [](const QString& s) {
        // isDigit also accepts digits of other scripts; the upper bound leaves only 0 to 9.
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        return true;
    };
    // One side of the dot may be empty, so ".5" and "5." are accepted. At most 17 whole digits,
    // leading zeros included, keeps the value and the later ++v well within qint64.
    if ((whole.isEmpty() && fraction.isEmpty()) || !digitsOnly(whole) || !digitsOnly(fraction) ||
        whole.size() > 17)
        return std::nullopt;
    qint64 v = whole.isEmpty() ? 0 : whole.toLongLong();
    if (!fraction.isEmpty()) {
        const QChar first = fraction.at(0);
        bool restNonZero = false;
        // Any non-zero digit after a leading 5 means the value is above the half: "2.500" is a tie
        // and stays 2, "2.501" becomes 3.
        for (qsizetype i = 1; i < fraction.size(); ++i)
            restNonZero = restNonZero || fraction.at(i) != QLatin1Char('0');
        if (first > QLatin1Char('5') || (first == QLatin1Char('5') && restNonZero) ||
            (first == QLatin1Char('5') && !restNonZero && v % 2 == 1))
            ++v;
    }
    // The sign was set aside before rounding, so negatives mirror positives: "-2.5" gives -2 and
    // "-3.5" gives -4.
    return negative ? -v : v;
}

// TEVTIPUS and J_KIIDO are not looked at here. Both amounts must be filled in even for a type that
// is free of them, though "0" is enough there.
bool ReportRowComplete(const XmlStatRow& r)
{
    if (!issuerAndTaxNumberComplete(r))
        return false;
    for (const QString* f : {&r.MEGNEVEZ, &r.UGYTIPUS, &r.UGYKOZER, &r.UGYMNB, &r.UGYERTEK,
                             &r.BFORDNAP, &r.BTIPUS, &r.MERLEG_O, &r.ARBEV_O, &r.MEGBDIJA,
                             &r.RAFORA, &r.V_FAJTA})
        if (empty(*f))
            return false;
    const QString type = r.BTIPUS.trimmed();
    // Type "5" passes with revenue "0" but needs a balance total of at least 1; type "8" is the
    // reverse.
    if (!type.isEmpty() && !RevenueFreeType(type) && !amountGiven(r.ARBEV_O))
        return false;
    if (!type.isEmpty() && !BalanceFreeType(type) && !amountGiven(r.MERLEG_O))
        return false;
    return true;
}

// Stricter on fields, since TEVTIPUS and J_KIIDO are required too, but looser on amounts: any
// non-blank text passes, "0" included, whatever the type.
bool ReportRowCompleteOlderYear(const XmlStatRow& r)
{
    if (!issuerAndTaxNumberComplete(r))
        return false;
    for (const QString* f : {&r.MEGNEVEZ, &r.TEVTIPUS, &r.UGYTIPUS, &r.UGYKOZER, &r.UGYMNB,
                             &r.UGYERTEK, &r.J_KIIDO, &r.BFORDNAP, &r.BTIPUS, &r.MERLEG_O,
                             &r.ARBEV_O, &r.MEGBDIJA, &r.RAFORA, &r.V_FAJTA})
        if (empty(*f))
            return false;
    return true;
}

// ---------------------------------------------------------------- row events

void Tdm::installXMLStatRules()
{
    // The table must exist before this runs, and the handlers capture this, so the object must
    // outlive their use.
    DbfTable* t = tblXMLStat16;
    t->beforeInsert = [this](Dataset&) { tblXMLStat16BeforeInsert(); };
    t->onNewRecord = [this](Dataset&) { tblXMLStat16NewRecord(); };
    t->beforeEdit = [this](Dataset&) { tblXMLStat16BeforeEdit(); };
    t->beforePost = [this](Dataset&) { tblXMLStat16BeforePost(); };
    t->afterPost = [this](Dataset&) { tblXMLStat16AfterPost(); };
    t->afterCancel = [this](Dataset&) { tblXMLStat16AfterCancel(); };
    t->beforeDelete = [this](Dataset&) { tblXMLStat16BeforeDelete(); };
    t->afterDelete = [this](Dataset&) { tblXMLStat16AfterDelete(); };
    t->afterScroll = [this](Dataset&) { tblXMLStat16AfterScroll(); };
    t->setFieldChange(QStringLiteral("BTIPUS"), [this](DbfField&) { StringField27Change(); });
}

// Import is offered only while the table has no rows. The handlers for post, cancel, delete and
// scroll call this, because each can follow a change in that.
void Tdm::XMLStat16ImportByEmptiness()
{
    if (XMLStatWindow && tblXMLStat16->active())
        XMLStatWindow->setImportEnabled(tblXMLStat16->isEmpty());
}

void Tdm::XMLStat16EnableByRow()
{
    if (!XMLStatWindow || !tblXMLStat16->active())
        return;
    const XmlStatRow r = CurrentXmlStatRow(*tblXMLStat16);
    // An empty table has no issuer to judge: the firm id keeps its state.
    if (!tblXMLStat16->isEmpty())
        XMLStatWindow->setFirmIdEnabled(r.J_KIADAS == QLatin1String("2"));
    const QString type = r.BTIPUS.trimmed();
    // A blank type disables both amounts. Type "8" leaves revenue enabled and balance disabled.
    XMLStatWindow->setRevenueEnabled(!type.isEmpty() && !RevenueFreeType(type));
    XMLStatWindow->setBalanceEnabled(!type.isEmpty() && !BalanceFreeType(type));
}

void Tdm::tblXMLStat16BeforeInsert()
{
    if (XMLStatWindow)
        XMLStatWindow->focusTaxNumber();
}

void Tdm::tblXMLStat16NewRecord()
{
    DbfTable* t = tblXMLStat16;
    t->fieldByName(QStringLiteral("UGYKOZER")).setAsInteger(0);
    t->fieldByName(QStringLiteral("UGYMNB")).setAsInteger(0);
    t->fieldByName(QStringLiteral("UGYERTEK")).setAsInteger(0);
    t->fieldByName(QStringLiteral("UGYTIPUS")).setAsInteger(12);
    t->fieldByName(QStringLiteral("BFORDNAP")).setAsString(kDefaultYear);
    if (XMLStatWindow)
        XMLStatWindow->focusTaxNumber();
}

// Focus moves only when editing began in the grid; someone already typing in an input keeps their
// place.
void Tdm::tblXMLStat16BeforeEdit()
{
    if (XMLStatWindow && XMLStatWindow->dataGridFocused())
        XMLStatWindow->focusTaxNumber();
}

void Tdm::tblXMLStat16BeforePost()
{
    // Imported rows are saved without any check or question. The flag must be cleared afterwards,
    // or rows typed by hand would skip the checks as well.
    if (StatImportRunning)
        return;
    DbfTable* t = tblXMLStat16;
    if (XMLStatWindow && XMLStatWindow->refuseIncompleteTaxNumber())
        dbfAbort();
    // Every row is checked, the first one of an empty table too.
    const QString tax = t->fieldByName(QStringLiteral("ADOSZAM")).asString().trimmed();
    const QString question = TaxNumberQuestion(CheckTaxNumber(tax));
    if (!question.isEmpty()) {
        const auto answer =
            Dialogs::message(QStringLiteral("Hiba"), question, Dialogs::Icon::Error,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            dbfAbort();   // back to editing, the values kept
        // Answering No accepts the number as typed and lets the save go on, but the repeat check
        // below still applies and offers no such choice.
        if (XMLStatWindow)
            XMLStatWindow->focusTaxNumber();
    }
    // The table's unique tag refuses nothing, so a repeated number is caught here.
    if (taxNumberRepeated(t, tax)) {
        Dialogs::message(QStringLiteral("Hiba"), kTaxRepeatedText, Dialogs::Icon::Error,
                         QMessageBox::Ok);
        if (XMLStatWindow)
            XMLStatWindow->focusTaxNumber();
        dbfAbort();
    }
}

void Tdm::tblXMLStat16AfterPost()
{
    if (XMLStatWindow && XMLStatWindow->dataEditFocused())
        XMLStatWindow->focusReportGrid();
    // The first saved row ends the empty state, so import has to be switched off here.
    XMLStat16ImportByEmptiness();
}

// Cancelling the first row of an empty table makes import available again and leaves the focus
// alone, as the grid has no row to show.
void Tdm::tblXMLStat16AfterCancel()
{
    XMLStat16ImportByEmptiness();
    if (XMLStatWindow && tblXMLStat16->active() && !tblXMLStat16->isEmpty())
        XMLStatWindow->focusReportGrid();
}

void Tdm::tblXMLStat16BeforeDelete()
{
    // No is the default button, and any answer other than Yes stops the delete.
    const auto answer = Dialogs::message(QStringLiteral("Figyelem"), kReportRowDeleteQuestion,
                                         Dialogs::Icon::Question,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        dbfAbort();
}

void Tdm::tblXMLStat16AfterDelete()
{
    if (XMLStatWindow)
        XMLStatWindow->focusReportGrid();
    // Deleting the last row makes import available again.
    XMLStat16ImportByEmptiness();
}

// The new current row may have another issuer and type, so the enabled fields are worked out
// again.
void Tdm::tblXMLStat16AfterScroll()
{
    if (!tblXMLStat16->active())
        return;
    XMLStat16ImportByEmptiness();
    XMLStat16EnableByRow();
}

void Tdm::StringField27Change()
{
    DbfTable* t = tblXMLStat16;
    const QString type = t->fieldByName(QStringLiteral("BTIPUS")).asString().trimmed();
    // Amounts are written only while the row is being edited or inserted; otherwise just the
    // window's fields are switched.
    const bool editing =
        t->state() == Dataset::State::Edit || t->state() == Dataset::State::Insert;
    const bool revenue = !type.isEmpty() && !RevenueFreeType(type);
    // Zero, not blank, because the completeness rules refuse an empty amount. Choosing type "5"
    // sets ARBEV_O to 0 and keeps MERLEG_O. Going back to a type that needs revenue enables the
    // field but does not bring the old amount back.
    if (!revenue && editing)
        t->fieldByName(QStringLiteral("ARBEV_O")).setAsFloat(0);
    if (XMLStatWindow)
        XMLStatWindow->setRevenueEnabled(revenue);
    const bool balance = !type.isEmpty() && !BalanceFreeType(type);
    if (!balance && editing)
        t->fieldByName(QStringLiteral("MERLEG_O")).setAsFloat(0);
    if (XMLStatWindow)
        XMLStatWindow->setBalanceEnabled(balance);
}
