#pragma once
// The sample controller "Save/demo.zs": the sample client's ledger, written from its text
// source as a hand-over file, then read, built from the empty template "Save/orig_sema.7z"
// and saved by the controller's own code, as "Új vezérlő" and "Mentés" do it.
#include <QString>
#include <QStringList>

namespace DemoController {

// Writes the hand-over file of sourceDir/controller/demo.json to xmlPath.
void writeHandOverFile(const QString& sourceDir, const QString& xmlPath);

// Builds dataDir/Save/demo.zs; needs dataDir/Save/orig_sema.7z. Points the program
// folder (AppPaths) at a scratch folder while it reads.
void build(const QString& sourceDir, const QString& dataDir);

} // namespace DemoController
