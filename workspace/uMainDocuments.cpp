// Opening a working paper: the document of the focused node into its pane.
#include "uMain.h"

#include "platform/text/TextControl.h"

bool DocumentJustLoaded = false;
bool TextModified = false;
bool SheetModified = false;
bool WorkbookSaveFailed = false;
int SheetEditCount = 0;

void HighlightTextFields(TextControl* control, bool on)
{
    Q_UNUSED(control);
    Q_UNUSED(on);
}

void TfrmMain::vstTreeClick() {}
void TfrmMain::pnlWordChange() {}
void TfrmMain::pnlExcelEndRecalc() {}
void TfrmMain::pnlWordViewClicked(int, const QString&) {}
