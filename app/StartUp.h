#pragma once
// The program block: single instance, window objects in their order, the process-wide
// formats, the index rebuilds of the two master tables.
#include <QString>
#include <QStringList>

namespace StartUp {

// Creates the data store and every window object in the fixed order. An error raised
// while one is created is shown (through the Dialogs seam) and creation goes on with the
// next. Returns the object names in the order they were created.
QStringList CreateWindowObjects();

// Takes down what CreateWindowObjects made, in the reverse order: the windows (and the
// views in them) before the data store, and the globals that named them cleared. Call it
// while the application object still stands.
void TearDown();

// The first table the program keeps at Data's root whose content it cannot use (no dBase
// table, a header cut short, a layout without the fields the program reads, no file):
// its full path and the engine's reason. Empty when every one serves. A table the
// program makes anew is judged only when it is there; a table another program holds is
// not judged here.
struct TableDamage
{
    QString file;
    QString reason;
};
TableDamage DamagedStartTable();

// Tooltips stay up for this long (ms).
constexpr int kHintHidePause = 1000000;
void InstallHintHidePause();

// Steps 7 to 10: rebuilds the indexes of the client table and the dossier register while
// each is open exclusively. Throws DbfError (the engine's message) when a rebuild fails.
void RebuildMasterIndexes();

// The whole start-up after the single-instance test: title, what a kill left put right
// (told through Dialogs when there was anything), windows, formats, indexes.
// Returns false (after showing its message) when a table it opens cannot serve, or when an
// index rebuild failed (the engine's message).
bool Run();

} // namespace StartUp
