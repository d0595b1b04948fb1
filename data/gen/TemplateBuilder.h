#pragma once
// The installed templates: for every method letter a complete empty dossier in
// Data/Orig/<letter>/, the reference documents of Data/Misc/, the news document and the
// sample dossier of client "00" in Data/Save/. Everything is built from the text sources
// in data/templates (described in data/README.md).
#include <QString>

namespace TemplateBuilder {

// The method letters in the order of their codes "01" to "06".
QString methodLetters();

// Builds into dataDir (the Data folder) from sourceDir (data/templates).
// GenError names the source at fault.
void build(const QString& sourceDir, const QString& dataDir);

} // namespace TemplateBuilder
