#pragma once
// Capitals with marks above them ("Ö", "Ő", "É") reach higher than the ascent of the fonts
// this platform offers, and a label draws its first line from its top edge: the marks were
// cut off in message boxes and in the information texts of the dialogs. Installed on the
// application, every label gets that much room above its text; with a font whose marks
// stay inside the ascent nothing changes.
#include <QFont>

class QApplication;
class QObject;

namespace AccentRoom {

// Pixels by which the marks of the Hungarian capitals rise above the font's ascent.
int needed(const QFont& font);
// Returns the filter; the application owns it.
QObject* install(QApplication& app);

} // namespace AccentRoom
