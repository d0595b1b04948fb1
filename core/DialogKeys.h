#pragma once
// The key convention of the dialogs: F1 opens the help file "Data\Kestro26.chm" with the
// desktop, Alt+F4 is swallowed.
class QKeyEvent;

// Handles F1 and Alt+F4; true when the key was taken.
bool DialogHelpKeys(QKeyEvent* event);
