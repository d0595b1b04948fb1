#pragma once
#include "TransferChooser.h"

// The export chooser: a folder or removable medium, or the chamber's server folder.
class TfrmExportTipusa : public TransferChooser
{
    Q_OBJECT
public:
    explicit TfrmExportTipusa(QWidget* parent = nullptr);
};

extern TfrmExportTipusa* frmExportTipusa;
