#pragma once
// The key convention of the dialogs: F1 opens the user guide, Alt+F4 is swallowed.
class QKeyEvent;
class QWidget;

// The user guide "Data\Kestro26.chm" opened with the desktop's program for it; when the
// file is missing or nothing opens it, the user is told that it is not available here.
void OpenUserGuide(QWidget* owner = nullptr);

// Handles F1 and Alt+F4; true when the key was taken.
bool DialogHelpKeys(QKeyEvent* event);
