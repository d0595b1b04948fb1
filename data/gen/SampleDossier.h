#pragma once
// The sample dossier of client "00": a copy of a method template as a new dossier gets
// it, with a few working papers filled in, statuses set and one attachment, so that a
// user can look around before creating a dossier of his own. Described by
// templates/sample/dossier.json.
#include <QString>

namespace SampleDossier {

// sourceDir: data/templates; dataDir: the Data folder, whose Orig/ is built already.
void build(const QString& sourceDir, const QString& dataDir);

} // namespace SampleDossier
