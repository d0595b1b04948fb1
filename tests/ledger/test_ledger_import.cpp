#include "common/ProgramFolder.h"
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "ledger/LedgerImport.h"
#include "platform/dbf/DbfTable.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
using Lines = QList<QByteArray>;
}

TEST(LedgerImportSmoke, Runs)
{
    ProgramFolder pf;
    TempDir dir;
    Lines l = {R"(<?xml version="1.0" encoding="windows-1250"?>)", "<FokonyviAdatok>", "<XMLAdatok>", "<Verzio>1.0</Verzio>", "<Program>",
            "<Nev>Konyvelo</Nev>", "<Verzio>5.2</Verzio>", "</Program>",
            "<Letrehozva>2027-01-15T10:00:00</Letrehozva>", "</XMLAdatok>", "<Cegadatok>",
            "<Nev> Minta &amp; Tarsa Kft. </Nev>", "<Adoszam>12345678-2-41</Adoszam>",
            "<KezdoDatum>2026-01-01</KezdoDatum>", "<VegsoDatum>2026-12-31</VegsoDatum>"};
    const QString f = dir.write(QStringLiteral("f.xml"), l.join("\r\n") + "\r\n");
    LedgerImportRequest req;
    req.file = f;
    req.clientText = QStringLiteral("01. Minta ~01");
    const LedgerImportOutput out = ImportLedgerFile(req);
    EXPECT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
}
