/*
 * Enforces the rules of the client table through hooks on tblPartner, so they hold whichever part
 * of the program starts the change. NewClientPending marks a new record from its creation until
 * its checks pass or it is cancelled, and m_partnerEditCode keeps the code a client had when its
 * edit began. The hooks also steer the client page through PartnerControls; when that is null, the
 * data rules still apply and only the screen part is skipped.
 */
#include "ClientRules.h"

#include "AppPaths.h"
#include "uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/LocalSql.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMainState.h"

namespace {

// Quotes inside the text are doubled, so that they do not end the literal: O'K becomes 'O''K'.
QString sqlText(QString s)
{
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString selectFrom(const QString& relative, const QString& field, const QString& code)
{
    return QStringLiteral("SELECT * FROM \"") + AppPaths::path(relative) +
           QStringLiteral("\" WHERE ") + field + QStringLiteral(" = ") + sqlText(code);
}

// True when the query returns a row. A query object of its own for each check: the data
// store's query component may be in use by whoever started the change.
bool anyRow(const QString& sql)
{
    LocalSql query;
    query.setSql(sql);
    query.open();
    const bool found = !query.isEmpty();
    query.close();
    return found;
}

// Callers put no return after this, so they count on dbfAbort to leave the hook. The message comes
// first because nothing after the abort would run.
void refuse(const QString& text)
{
    Dialogs::warning(text);
    dbfAbort();
}

// A closed or empty table has no row to read, so it gives an empty text.
QString currentCode(DbfTable* t)
{
    if (!t->active() || t->isEmpty())
        return QString();
    return t->fieldByName(QStringLiteral("PA_AZON")).asString().trimmed();
}

} // namespace

QString ClientCodeQuery(const QString& code)
{
    return selectFrom(QStringLiteral("Data\\partner.dbf"), QStringLiteral("PA_AZON"), code);
}

QString ClientDossiersQuery(const QString& code)
{
    return selectFrom(QStringLiteral("Data\\save.dbf"), QStringLiteral("ID"), code);
}

// The hooks capture this object, so it must outlive their use by the table.
void Tdm::installPartnerRules()
{
    tblPartner->beforeInsert = [this](Dataset&) { tblPartnerBeforeInsert(); };
    tblPartner->onNewRecord = [this](Dataset&) { tblPartnerNewRecord(); };
    tblPartner->beforePost = [this](Dataset&) { tblPartnerBeforePost(); };
    tblPartner->afterPost = [this](Dataset&) { tblPartnerAfterPost(); };
    tblPartner->afterCancel = [this](Dataset&) { tblPartnerAfterCancel(); };
    tblPartner->beforeEdit = [this](Dataset&) { tblPartnerBeforeEdit(); };
    tblPartner->beforeDelete = [this](Dataset&) { tblPartnerBeforeDelete(); };
    tblPartner->afterDelete = [this](Dataset&) { tblPartnerAfterDelete(); };
    tblPartner->afterScroll = [this](Dataset&) { tblPartnerAfterScroll(); };
}

// Depends on the current row, so it runs again after a post, a cancel, a delete and certain
// scrolls.
void Tdm::ApplySampleClientLock()
{
    if (!PartnerControls)
        return;
    const bool sample = currentCode(tblPartner) == kSampleClientCode;
    PartnerControls->setClientNavigatorButtons(sample ? kNavigatorSampleSet : kNavigatorFullSet);
    PartnerControls->setClientFieldEditsEnabled(!sample);
}

namespace {
// Focus rule after a post, cancel or delete: out of a data edit back to the grid.
void focusBackToGrid(ClientControls* c)
{
    if (c && c->dataEditFocused() && c->clientsPageShown())
        c->focusClientGrid();
}
} // namespace

void Tdm::tblPartnerBeforeInsert()
{
    if (!PartnerControls)
        return;
    PartnerControls->setClientIdEnabled(true);
    PartnerControls->focusClientId();
}

void Tdm::tblPartnerNewRecord()
{
    NewClientPending = true;
    // A code remembered from an earlier edit must not be held against the new record.
    m_partnerEditCode.clear();
    if (!PartnerControls)
        return;
    PartnerControls->setClientNavigatorButtons(kNavigatorFullSet);
    PartnerControls->setClientIdEnabled(true);
    PartnerControls->focusClientId();
    PartnerControls->setClientFieldEditsEnabled(true);
    PartnerControls->setClientImportEnabled(false);
}

void Tdm::tblPartnerBeforePost()
{
    const QString raw = tblPartner->fieldByName(QStringLiteral("PA_AZON")).asString();
    const QString code = raw.trimmed();
    // An edit is checked against both the code it started with and the one it would store, and
    // then leaves; the length and duplicate checks below are for new clients.
    if (tblPartner->state() == Dataset::State::Edit) {
        // An edit of the sample client, or one that would turn a client into it, is
        // refused however it was started.
        if (m_partnerEditCode == kSampleClientCode || code == kSampleClientCode)
            refuse(kSampleClientReadOnlyText);
        return;
    }
    if (!NewClientPending)
        return;
    // The length is taken without surrounding blanks, so a single letter padded with a blank is
    // refused.
    if (code.size() != 2)
        refuse(kClientCodeLengthText);
    // The code of the sample client is taken even if its row went missing.
    if (code == kSampleClientCode || anyRow(ClientCodeQuery(raw)))
        refuse(kClientCodeExistsText);
    // Cleared only after all checks pass. A refused post leaves it set, so the corrected record is
    // checked again.
    NewClientPending = false;
}

void Tdm::tblPartnerAfterPost()
{
    ApplySampleClientLock();
    NewClientPending = false;
    m_partnerEditCode.clear();
    if (PartnerControls)
        PartnerControls->setClientIdEnabled(false);
    focusBackToGrid(PartnerControls);
}

void Tdm::tblPartnerAfterCancel()
{
    ApplySampleClientLock();
    if (PartnerControls) {
        // Import is offered only on an installation with the main role, and only while the table
        // holds exactly one client.
        if (InstallationRole.trimmed() != kRoleMain)
            PartnerControls->setClientImportEnabled(false);
        else
            PartnerControls->setClientImportEnabled(tblPartner->recordCount() == 1);
    }
    NewClientPending = false;
    m_partnerEditCode.clear();
    if (PartnerControls)
        PartnerControls->setClientIdEnabled(false);
    focusBackToGrid(PartnerControls);
}

void Tdm::tblPartnerBeforeEdit()
{
    const QString code = currentCode(tblPartner);
    if (code == kSampleClientCode)
        refuse(kSampleClientReadOnlyText);
    // Remembered before the user can change it; tblPartnerBeforePost compares against it.
    m_partnerEditCode = code;
    ClientControls* c = PartnerControls;
    if (!c)
        return;
    const bool fromDataControl = c->dataEditFocused() || c->dataGridFocused();
    if (fromDataControl && c->clientsPageShown() && !NewClientPending)
        return;   // the user is typing into a box: the focus stays where it is
    // The edit was started from outside the boxes and the grid, or the page is not shown. The
    // fields are opened, but the code box is locked, and the focus is moved into the form.
    c->setClientFieldEditsEnabled(true);
    c->setClientIdEnabled(false);
    c->focusClientShortName();
    c->pressTab();
}

void Tdm::tblPartnerBeforeDelete()
{
    const QString raw = tblPartner->fieldByName(QStringLiteral("PA_AZON")).asString();
    if (raw.trimmed() == kSampleClientCode)
        refuse(kSampleClientReadOnlyText);
    // Any dossier of the client, listed or in the recycle bin, keeps it.
    if (anyRow(ClientDossiersQuery(raw)))
        refuse(kClientHasDossiersText);
    // Asked only after both refusals, so nobody confirms a delete that cannot happen. The
    // preselected answer is No.
    const auto answer = Dialogs::message(QStringLiteral("Figyelem"), kClientDeleteQuestion,
                                         Dialogs::Icon::Question,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Stops the delete just as a refusal does, but without a further message.
    if (answer != QMessageBox::Yes)
        dbfAbort();
}

void Tdm::tblPartnerAfterDelete()
{
    ApplySampleClientLock();
    if (PartnerControls && tblPartner->recordCount() == 1)
        PartnerControls->setClientImportEnabled(true);
    focusBackToGrid(PartnerControls);
}

void Tdm::tblPartnerAfterScroll()
{
    ClientControls* c = PartnerControls;
    if (!c)
        return;
    // Acts only when the user moves to another row from a box or the grid on the client page. A
    // pending new client is left alone, since its fields have just been opened for typing.
    if ((c->dataEditFocused() || c->dataGridFocused()) && c->clientsPageShown() &&
        !NewClientPending) {
        ApplySampleClientLock();
        c->focusClientGrid();
    }
}
