#pragma once
// Finding the data folder of an earlier yearly edition of this program installed on the
// same machine (the yearly opening, the previous-year documents, the generated workbooks
// and the chamber report's client import read from it).
#include <QString>
#include <QStringList>

// The data folder, with a trailing separator, of the first installation of edition
// `editionDigits` (25 for "Kestro25") found under the search roots, or "-" when there is
// none. An installation is a folder whose name contains "kestro" + the digits (any letter
// case) and that holds "Data/save.dbf" (any letter case); the path keeps the letter case
// it has on disk. Each root is searched at most four folder levels deep in sorted order,
// symbolic links are never followed and folders that cannot be read are passed over.
QString EarlierEditionDataFolder(int editionDigits);

// The roots searched, in order: the program folder's parent, then the home folder, unless
// a test set others.
QStringList EarlierEditionSearchRoots();
void SetEarlierEditionSearchRoots(const QStringList& roots);   // empty: the defaults again
