#pragma once
// The program is Hungarian whatever the system's locale: a number is typed and shown with
// a decimal comma, dates carry Hungarian month names. On a system set to English or to
// "C" a typed "1000,5" was read as 10005 by the controls that follow the default locale.
// Texts with a fixed format of their own (SQL texts, table fields, exported files) keep
// their decimal point; they never go through the default locale.
class QFileDialog;

namespace ProgramLocale {

// Makes Hungarian (Hungary) the default locale of the process. Called at start-up before
// any window is built: a control takes the default locale when it is created.
void install();

// Qt's own file dialog writes the sizes and dates of its file list in the system's locale
// whatever the default ("13 Dec"); this gives it the program's Hungarian ones and Qt's
// own dialog rather than a native one that would follow the system's language.
void localiseFileDialog(QFileDialog& dialog);

} // namespace ProgramLocale
