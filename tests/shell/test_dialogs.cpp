/*
 * Runs Dialogs calls against a ScriptedDialogs that was given its answers beforehand, then reads
 * back from it what would have been shown.
 */
#include "common/ScriptedDialogs.h"

#include <gtest/gtest.h>

TEST(Dialogs, ScriptedAnswersAreConsumedInOrderAndRecorded)
{
    ScriptedDialogs d;
    d.answerButton(QMessageBox::Yes);
    d.answerText("/tmp/x.7z");
    EXPECT_TRUE(Dialogs::confirm("Biztosan törli?"));
    EXPECT_EQ(Dialogs::saveFile("Mentés"), "/tmp/x.7z");
    Dialogs::error("Nem sikerült");
    ASSERT_EQ(d.shown().size(), 3);
    EXPECT_EQ(d.shown()[0].title, "Figyelem");
    EXPECT_EQ(d.shown()[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(d.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(d.last().title, "Hiba");
    EXPECT_EQ(d.last().icon, Dialogs::Icon::Error);
    // Three dialogs were recorded but only two texts are listed: the file question adds no
    // message.
    EXPECT_EQ(d.messages(), QStringList({"Biztosan törli?", "Nem sikerült"}));
}
