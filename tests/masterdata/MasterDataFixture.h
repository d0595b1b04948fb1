#pragma once
// A temporary program folder with the installed Data, the global data store over it and
// scripted dialogs; the installation is a main machine unless a test says otherwise.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "core/uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/DesktopApps.h"
#include "workspace/uMainState.h"

#include <QUrl>
#include <gtest/gtest.h>

struct MasterData : ::testing::Test
{
    ProgramFolder program;
    ScriptedDialogs dialogs;
    QList<QUrl> opened;

    MasterData()
    {
        InstallationRole = kRoleMain;
        CurrentUserKind = QStringLiteral("0");
        dm = new Tdm;
        DesktopApps::setOpener([this](const QUrl& u) {
            opened << u;
            return true;
        });
    }
    ~MasterData() override
    {
        DesktopApps::setOpener(nullptr);
        dm->CloseAll();
        delete dm;
        dm = nullptr;
        InstallationRole = kRoleMain;
    }

    void openClients()
    {
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
    }

    // Adds a client through the rules; true when it was posted.
    bool addClient(const QString& code, const QString& name = QStringLiteral("Ügyfél"))
    {
        DbfTable* t = dm->tblPartner;
        t->append();
        t->fieldByName(QStringLiteral("PA_AZON")).setAsString(code);
        t->fieldByName(QStringLiteral("PA_HNEV1")).setAsString(name);
        try {
            t->post();
            return true;
        } catch (const DbfAbort&) {
            return false;
        }
    }

    // Codes in the client file as a fresh cursor reads them.
    QStringList codesInFile() const
    {
        DbfTable t;
        t.setTableName(program.file(QStringLiteral("Data\\partner.dbf")));
        t.open();
        QStringList codes;
        for (t.first(); !t.eof(); t.next())
            codes << t.fieldByName(QStringLiteral("PA_AZON")).asString().trimmed();
        t.close();
        return codes;
    }

    void addDossier(const QString& id, const QString& where)
    {
        DbfTable t;
        t.setTableName(program.file(QStringLiteral("Data\\save.dbf")));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("ID")).setAsString(id);
        t.fieldByName(QStringLiteral("TOL")).setAsString(QStringLiteral("2026.01"));
        t.fieldByName(QStringLiteral("IG")).setAsString(QStringLiteral("2026.12"));
        t.fieldByName(QStringLiteral("MODSZER")).setAsString(QStringLiteral("02"));
        t.fieldByName(QStringLiteral("HOL_VAN")).setAsString(where);
        t.post();
        t.close();
    }
};
