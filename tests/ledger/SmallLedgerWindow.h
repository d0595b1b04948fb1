#pragma once
// The ledger window shown over a fresh program folder, with the import's summary window,
// for tests that import the small hand-over file and look at the window.
#include "SmallLedger.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "ledger/LedgerTables.h"
#include "ledger/uFokarton.h"
#include "ledger/uXMLAdatok.h"
#include "workspace/uMain.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

class SmallLedgerWindow : public ::testing::Test
{
protected:
    SmallLedgerWindow()
    {
        dm = new Tdm;
        frmXMLAdatok = new TfrmXMLAdatok;
        QDir().mkpath(program.file(LedgerTables::xmlFolder()));
        window = new TfrmXML;
        window->FormShow();
        ActiveDateRange.clear();
    }
    ~SmallLedgerWindow() override
    {
        delete window;
        delete frmXMLAdatok;
        frmXMLAdatok = nullptr;
        dm->CloseAll();
        delete dm;
        dm = nullptr;
        LastLocalSql.clear();
        ActiveDateRange.clear();
        Formats::setNowForTesting(QDateTime());
    }
    // The small ledger with the given items imported through the window: Yes to the
    // question, the summary closed; the boxes shown so far forgotten.
    void import(const QStringList& items = CardLedger::kItems)
    {
        const QString file = files.write(QStringLiteral("ledger.xml"), CardLedger::smallLedger(items));
        dialogs.answerButton(QMessageBox::Yes);
        dialogs.answerModal([](QDialog*) { return int(QDialog::Accepted); });
        window->xmlFileOpen->setText(file);
        ASSERT_FALSE(window->Accounts.isEmpty()) << dialogs.messages().join("\n").toStdString();
        dialogs.clear();
    }

    ProgramFolder program;
    TempDir files;
    ScriptedDialogs dialogs;
    TfrmXML* window = nullptr;
};
