#pragma once
// The program block: single instance, window objects in their order, the process-wide
// formats, the index rebuilds of the two master tables.
#include <QStringList>

namespace StartUp {

// Creates the data store and every window object in the fixed order. An error raised
// while one is created is shown (through the Dialogs seam) and creation goes on with the
// next. Returns the object names in the order they were created.
QStringList CreateWindowObjects();

// Tooltips stay up for this long (ms).
constexpr int kHintHidePause = 1000000;
void InstallHintHidePause();

// Steps 7 to 10: rebuilds the indexes of the client table and the dossier register while
// each is open exclusively. Throws DbfError (the engine's message) when a rebuild fails.
void RebuildMasterIndexes();

// The whole start-up after the single-instance test: title, what a kill left put right
// (told through Dialogs when there was anything), windows, formats, indexes.
// Returns false (after showing the engine's message) when an index rebuild failed.
bool Run();

} // namespace StartUp
