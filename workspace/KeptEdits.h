#pragma once
// The side copy of a working paper whose save did not reach the dossier: the document as
// the user left it, kept so that the next open of its node can offer it.
#include <QString>

namespace KeptEdits {

// "~NAME" beside the dossier's file.
QString besideFile(const QString& dossierFile);
// Where the side copy goes when the dossier's folder takes no file: the documents
// folder, one subfolder per dossier folder.
QString rescueFile(const QString& dossierFile);
// The side copy kept for a dossier file, beside it first; empty when there is none.
QString existing(const QString& dossierFile);
// Puts a finished side copy in the place of the dossier's file in one step; false, with
// both files as they were, when the file system refuses.
bool commit(const QString& sideCopy, const QString& dossierFile);
// Removes every side copy of a dossier file, once the file itself holds newer work.
void discard(const QString& dossierFile);

} // namespace KeptEdits
