/*
 * Exercises the rules for adding, editing and deleting clients through the shared partner table.
 * The tests make a change the way the program would, then look at whether the post or delete was
 * aborted, which dialog appeared, and which codes a separate cursor reads back from the file. The
 * installed data already holds the sample client "00", so that code is part of each expected list.
 * A refused insert stays pending in the table, so the tests correct it or cancel it before going
 * on.
 */
#include "MasterDataFixture.h"

#include "core/ClientRules.h"

namespace {
using ClientRules = MasterData;
} // namespace

// The cases share one file and run in order: the second "01" is refused only because the first was
// posted, so the rows cannot be reordered freely.
TEST_F(ClientRules, NewClientCodeMustBeTwoCharactersAndUnused)
{
    openClients();
    const struct
    {
        const char* code;
        bool accepted;
        const char* warning;   // nullptr: none
    } cases[] = {
        {"A", false, "Az ügyfél azonosítónak két karakter hosszúnak kell lennie"},
        {" A", false, "Az ügyfél azonosítónak két karakter hosszúnak kell lennie"},
        {"A ", false, "Az ügyfél azonosítónak két karakter hosszúnak kell lennie"},
        {"", false, "Az ügyfél azonosítónak két karakter hosszúnak kell lennie"},
        {"01", true, nullptr},
        {"A1", true, nullptr},
        {"AA", true, nullptr},
        {"01", false, "Már létezik ilyen ügyfél azonositó..."},   // found in the file by SQL
        {"00", false, "Már létezik ilyen ügyfél azonositó..."},   // the sample client's code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared per case, so that the later count of one covers only this code's warning.
        dialogs.clear();
        const bool posted = addClient(QString::fromUtf8(c.code));
        EXPECT_EQ(posted, c.accepted);
        if (c.warning) {
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Figyelem");
            EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
            EXPECT_TRUE(dialogs.last().text.startsWith(QString::fromUtf8(c.warning)));
            // The refused row stays in insert state for the user to correct or cancel.
            EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Insert);
            EXPECT_TRUE(dm->NewClientPending);
            dm->tblPartner->cancel();
            // Cancelling has to drop the pending mark as well as the row, because the next case
            // starts with a new append.
            EXPECT_FALSE(dm->NewClientPending);
        } else {
            EXPECT_TRUE(dialogs.shown().isEmpty());
            EXPECT_FALSE(dm->NewClientPending);
        }
    }
    // Of nine cases only the three accepted ones reached the file, next to "00".
    EXPECT_EQ(codesInFile(), (QStringList{"00", "01", "A1", "AA"}));
}

TEST_F(ClientRules, ARefusedCodeCanBeCorrectedAndPosted)
{
    openClients();
    ASSERT_TRUE(addClient("B1"));
    ASSERT_FALSE(addClient("B1"));
    // No append is needed here: the refused "B1" row is still in insert state, and the new code
    // goes into that same row.
    dm->tblPartner->fieldByName("PA_AZON").setAsString("B2");
    dm->tblPartner->post();
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Browse);
    EXPECT_EQ(codesInFile(), (QStringList{"00", "B1", "B2"}));
}

TEST_F(ClientRules, TheUniquenessQueryNamesTheFileAndQuotesTheCode)
{
    const QString sql = ClientCodeQuery("O'");
    EXPECT_TRUE(sql.startsWith("SELECT * FROM \"" + program.file("Data\\partner.dbf") + "\""))
        << sql.toStdString();
    // The quote inside the code is doubled, so O' becomes 'O''' with the outer pair as delimiters.
    EXPECT_TRUE(sql.endsWith(" WHERE PA_AZON = 'O'''")) << sql.toStdString();
    // A code with a quote is checked like any other.
    openClients();
    EXPECT_TRUE(addClient("O'"));
    // This can be refused only if the quoted query finds the row posted just before.
    EXPECT_FALSE(addClient("O'"));
    dm->tblPartner->cancel();
}

TEST_F(ClientRules, EditingAnExistingClientPostsWithoutChecks)
{
    openClients();
    ASSERT_TRUE(addClient("C1", "Régi Név"));
    dialogs.clear();
    // C1 is already in the file, so a uniqueness check on an edit would refuse the client its own
    // code.
    dm->tblPartner->edit();
    dm->tblPartner->fieldByName("PA_HNEV1").setAsString("Új Név Kft.");
    dm->tblPartner->post();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    ASSERT_TRUE(dm->tblPartner->findKey({"C1"}));
    EXPECT_EQ(dm->tblPartner->fieldByName("PA_HNEV1").asString(), "Új Név Kft.");
}

TEST_F(ClientRules, TheSampleClientIsReadOnlyWhereverTheChangeStarts)
{
    openClients();
    ASSERT_TRUE(dm->tblPartner->findKey({"00"}));
    const QString name = dm->tblPartner->fieldByName("PA_HNEV1").asString();

    // Edit started by code or by a data source.
    EXPECT_THROW(dm->tblPartner->edit(), DbfAbort);
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Browse);
    const int nameColumn = dm->tblPartner->fieldNames().indexOf("PA_HNEV1");
    // recNo counts from 1 and model rows from 0, hence the minus one. The model reports the
    // refusal by returning false instead of throwing.
    EXPECT_FALSE(dm->dsrPartner->setData(dm->dsrPartner->index(dm->tblPartner->recNo() - 1, nameColumn),
                                         "Átírt név"));
    // Delete.
    EXPECT_THROW(dm->tblPartner->deleteRecord(), DbfAbort);
    // Another client cannot be turned into the sample client.
    ASSERT_TRUE(addClient("D1"));
    // Editing D1 is allowed; the refusal comes at the post, once the code has become "00".
    dm->tblPartner->edit();
    dm->tblPartner->fieldByName("PA_AZON").setAsString("00");
    EXPECT_THROW(dm->tblPartner->post(), DbfAbort);
    dm->tblPartner->cancel();

    for (const Dialogs::Shown& s : dialogs.shown()) {
        EXPECT_EQ(s.title, "Figyelem");
        EXPECT_EQ(s.text, kSampleClientReadOnlyText);
    }
    // The loop above would pass on an empty log. The four are the edit, the model change, the
    // delete and the post.
    EXPECT_EQ(dialogs.shown().size(), 4);
    ASSERT_TRUE(dm->tblPartner->findKey({"00"}));
    EXPECT_EQ(dm->tblPartner->fieldByName("PA_HNEV1").asString(), name);
    EXPECT_EQ(codesInFile(), (QStringList{"00", "D1"}));
}

TEST_F(ClientRules, DeleteGuardKeepsClientsWithDossiersAndAsksForTheOthers)
{
    openClients();
    ASSERT_TRUE(addClient("E1"));
    ASSERT_TRUE(addClient("E2"));
    ASSERT_TRUE(addClient("E3"));
    addDossier("E1", "N");
    addDossier("E2", "L");   // in the recycle bin only: still a dossier of the client
    dialogs.clear();
    for (const char* code : {"E1", "E2"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(dm->tblPartner->findKey({code}));
        EXPECT_THROW(dm->tblPartner->deleteRecord(), DbfAbort);
        EXPECT_EQ(dialogs.last().text, kClientHasDossiersText);
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    }
    ASSERT_TRUE(dm->tblPartner->findKey({"E3"}));
    // E3 has no dossier, so its delete gets as far as the question and needs a scripted answer.
    dialogs.answerButton(QMessageBox::No);
    EXPECT_THROW(dm->tblPartner->deleteRecord(), DbfAbort);
    EXPECT_EQ(dialogs.last().text, kClientDeleteQuestion);
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Question);
    EXPECT_EQ(dialogs.last().buttons, QMessageBox::Yes | QMessageBox::No);
    dialogs.answerButton(QMessageBox::Yes);
    // The answer No left the cursor on E3, so the delete is repeated without another search.
    dm->tblPartner->deleteRecord();
    EXPECT_EQ(codesInFile(), (QStringList{"00", "E1", "E2"}));
}

TEST_F(ClientRules, UniquenessIsJudgedByTheRowsInTheFile)
{
    openClients();
    ASSERT_TRUE(addClient("G1"));
    ASSERT_TRUE(addClient("G2"));
    // A row the cursor does not show is still in the file, and its code is taken.
    dm->tblPartner->setFilter("PA_AZON <> 'G1'");
    dm->tblPartner->setFiltered(true);
    EXPECT_FALSE(addClient("G1"));
    EXPECT_EQ(dialogs.last().text, kClientCodeExistsText);
    dm->tblPartner->cancel();
    dm->tblPartner->setFiltered(false);
    // A deleted client's code is free again.
    ASSERT_TRUE(dm->tblPartner->findKey({"G2"}));
    dialogs.answerButton(QMessageBox::Yes);
    dm->tblPartner->deleteRecord();
    // Removes the delete question from the log, so that the check below sees only what the insert
    // shows.
    dialogs.clear();
    EXPECT_TRUE(addClient("G2", "Új G2"));
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(codesInFile(), (QStringList{"00", "G1", "G2"}));
}
