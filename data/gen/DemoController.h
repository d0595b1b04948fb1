#pragma once
// The sample controller "Save/demo.zs": the sample client's ledger, written from its text
// source as a hand-over file, read by the ledger import's reader and built into a
// controller from the empty template "Save/orig_sema.7z" the way "Új vezérlő" builds one,
// then stored as a controller file.
#include <QString>
#include <QStringList>

namespace DemoController {

// Writes the hand-over file of sourceDir/controller/demo.json to xmlPath.
void writeHandOverFile(const QString& sourceDir, const QString& xmlPath);

// Builds dataDir/Save/demo.zs; needs dataDir/Save/orig_sema.7z. Points the program
// folder (AppPaths) at a scratch folder while it reads.
void build(const QString& sourceDir, const QString& dataDir);

// The account list of a new controller from its two sources, in the controller's order:
// account number character by character (a number before its extensions), a blank before
// "*", then the name in Hungarian order; one entry of an account with postings replaces
// the chart's entry of the same number.
QStringList accountList(const QStringList& ledgerEntries, const QStringList& chartEntries);

// The account number of a tree or list text: up to its first "*" when it has one, else
// up to its first blank; trimmed.
QString accountNumber(const QString& text);

} // namespace DemoController
