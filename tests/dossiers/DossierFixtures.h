#pragma once
#include "common/TreeRows.h"
// Small fixtures for the dossier tests: clients, register rows and template folders
// written into the temporary program folder.
#include "common/ProgramFolder.h"

#include <QString>
#include <QStringList>

struct TreeRowFixture
{
    const char* id;
    int level;
    const char* type;
    const char* shortName;
    const char* text;
    const char* name = "";
    const char* checked = "";
    const char* readonly = "0";
    const char* user = "";
    const char* status = "";
};

// A small table of contents: a chapter with two documents, a second chapter with one.
QList<TreeRowFixture> smallTree();

// Writes a "tree.dbf" with the given rows into the folder (created when missing).
void writeTree(const QString& folder, const QList<TreeRowFixture>& rows);
// A template folder Data/Orig/<letter>/ with "tree.dbf", "kapcsol.dbf"/".dbt", a summary
// workbook "Osszes.vts", one more workbook, a text template and a "~" file.
QString makeTemplate(const ProgramFolder& program, const QString& letter,
                     const QList<TreeRowFixture>& rows = smallTree());
void addClient(const QString& id, const QString& name);
// Empties the register, which is installed with the sample dossier's row, for tests that
// build a register of their own.
void clearRegister();
void addRegisterRow(const QString& id, const QString& from, const QString& to,
                    const QString& methodCode, const QString& location = QStringLiteral("N"),
                    const QString& status = QStringLiteral("1"));
// A dossier folder made directly from a template (as a created dossier looks).
QString makeDossierFolder(const ProgramFolder& program, const QString& id, const QString& from,
                          const QString& to, const QString& methodCode,
                          const QList<TreeRowFixture>& rows = smallTree());

int registerRowCount();
