#pragma once
// Finding a document of the same client's dossier of an earlier year: the previous-year
// takeover of a working paper and the workbooks built from several years' figures read
// from it.
#include <QString>

// The edition of this program ("Kestro26"); an earlier year k is kept by edition 26 - k.
inline constexpr int kThisEditionDigits = 26;

// The dossier key "<ID>_<TOL>_<IG>_<method code>" with TOL and IG ("yyyy.mm") moved
// `yearsBack` years earlier; empty when the text is not such a key or yearsBack < 1.
// Only the two periods change, so a client code or a folder that happens to hold a year
// is never touched.
QString EarlierDossierKey(const QString& dossierKey, int yearsBack);

// The file `fileName` of the dossier `yearsBack` years before `dossierKey`: first in
// "Data/Save/<earlier key>/" of the installation of edition 26 - yearsBack found on this
// machine (EarlierEditionDataFolder), then in this installation's own "Data/Save/".
// Folder and file names match ignoring letter case; the path returned has the spelling
// on disk. Empty when the key is not a dossier key or no such file exists.
QString FindEarlierDossierFile(const QString& dossierKey, int yearsBack, const QString& fileName);
