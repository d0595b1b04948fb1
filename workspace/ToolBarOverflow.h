#pragma once
// A toolbar outside a main window offers the buttons that do not fit behind its "»"
// button only as a menu of its actions; the main window's toolbars carry button widgets,
// which such a menu cannot show, and the toolbar then disables "»". This gives "»" a menu
// of the buttons that are cut off, each entry pressing its button.
class QMenu;
class QToolBar;

namespace ToolBarOverflow {

// Takes over the overflow button of the toolbar for as long as the toolbar lives.
void install(QToolBar* bar);
// The entries "»" offers now (rebuilt at every call): one per button that the toolbar
// shows but cannot fit, with its caption, hint and enabled state. The menu is the
// toolbar's own; nullptr before install().
QMenu* menu(QToolBar* bar);

} // namespace ToolBarOverflow
