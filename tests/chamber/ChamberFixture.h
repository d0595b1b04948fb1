#pragma once
// A temporary program folder with the installed Data, the data store over it and scripted
// dialogs, for the chamber report's rows.
#include "chamber_report/ChamberRules.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "core/uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QMap>
#include <gtest/gtest.h>

// Valid tax numbers (check digit computed from the first seven digits).
inline const QString kTaxA = QStringLiteral("12345676-2-41");
inline const QString kTaxB = QStringLiteral("11111111-1-02");
inline const QString kTaxC = QStringLiteral("22222222-2-13");

// A row that may enter the report; tests change single fields of it.
inline QMap<QString, QString> completeRow(const QString& tax = kTaxA,
                                          const QString& name = QStringLiteral("Alfa Kft."))
{
    return {{"J_KIADAS", "1"},   {"MEGNEVEZ", name},  {"ADOSZAM", tax},    {"UGYTIPUS", "12"},
            {"UGYKOZER", "0"},   {"UGYMNB", "0"},     {"UGYERTEK", "0"},   {"BFORDNAP", "2026"},
            {"BTIPUS", "1"},     {"MERLEG_O", "1500"}, {"ARBEV_O", "2000"}, {"MEGBDIJA", "500"},
            {"RAFORA", "40"},    {"V_FAJTA", "1"}};
}

struct ChamberData : ::testing::Test
{
    ProgramFolder program;
    ScriptedDialogs dialogs;

    ChamberData()
    {
        StatImportRunning = false;
        dm = new Tdm;
    }
    ~ChamberData() override
    {
        StatImportRunning = false;
        dm->CloseAll();
        delete dm;
        dm = nullptr;
    }

    QString reportTable() const { return program.file(QStringLiteral("Data\\xmlstat\\xmlstat16.dbf")); }

    void openReport()
    {
        Tdm::OpenTable(dm->tblXMLStat16, QStringLiteral("Data\\xmlstat\\xmlstat16.dbf"));
        dm->tblXMLStat16->first();
    }

    // Writes rows straight into the file, past every rule.
    void writeRows(const QList<QMap<QString, QString>>& rows) const
    {
        DbfTable t;
        t.setTableName(reportTable());
        t.open();
        for (const auto& r : rows) {
            t.append();
            for (auto it = r.begin(); it != r.end(); ++it)
                t.fieldByName(it.key()).setAsString(it.value());
            t.post();
        }
        t.close();
    }

    // One field of every row, as a fresh cursor reads the file.
    QStringList column(const QString& field) const
    {
        DbfTable t;
        t.setTableName(reportTable());
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(field).asString();
        t.close();
        return out;
    }
};

#include "chamber_report/uXMLStat.h"
#include "core/EarlierEdition.h"

#include <QApplication>
#include <QTest>

// The report window over the fixture's tables, shown offscreen and opened as the program
// opens it; the export's waits are counted instead of waited.
struct ReportWindow : ChamberData
{
    TfrmXMLStat* window = nullptr;
    QList<int> waits;

    ReportWindow()
    {
        TfrmXMLStat::Wait = [this](int ms) { waits << ms; };
        window = new TfrmXMLStat;
        frmXMLStat = window;
    }
    ~ReportWindow() override
    {
        if (window->isVisible())
            window->close();
        delete window;
        frmXMLStat = nullptr;
        SetEarlierEditionSearchRoots({});
        TfrmXMLStat::Wait = [](int) {};
    }

    void open()
    {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
        window->p();
        QApplication::processEvents();
    }

    DbfTable* rows() const { return dm->tblXMLStat16; }
};
