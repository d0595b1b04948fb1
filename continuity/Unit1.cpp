/*
 * Fills the shared chooser with the Hungarian texts of the export window; the buttons, the choice
 * and its result are TransferChooser's work.
 */
#include "Unit1.h"

TfrmExportTipusa* frmExportTipusa = nullptr;

// "fehőbe" is the system's own spelling.
TfrmExportTipusa::TfrmExportTipusa(QWidget* parent)
    : TransferChooser(QStringLiteral("frmExportTipusa"), QStringLiteral("Exportálási folyamat"),
                      QStringLiteral("Kérem válasszon, az exportálási lehetőségek közül!"),
                      QStringLiteral("Egyszerű exportálás"), QStringLiteral("Exportálás a fehőbe"),
                      parent)
{
}
