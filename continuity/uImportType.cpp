/*
 * Supplies the import wording, a title, a question and two choices, to the TransferChooser base
 * class and adds no behaviour of its own.
 */
#include "uImportType.h"

TfrmImportTipusa* frmImportTipusa = nullptr;

// "fehőből" is the system's own spelling.
TfrmImportTipusa::TfrmImportTipusa(QWidget* parent)
    : TransferChooser(QStringLiteral("frmImportTipusa"), QStringLiteral("Importálási folyamat"),
                      QStringLiteral("Kérem válasszon, az importálási lehetőségek közül!"),
                      QStringLiteral("Egyszerű importálás"), QStringLiteral("Importálás a fehőből"),
                      parent)
{
}
