#pragma once
#include "TransferChooser.h"

// The import chooser: an archive file, or the chamber's server folder.
class TfrmImportTipusa : public TransferChooser
{
    Q_OBJECT
public:
    explicit TfrmImportTipusa(QWidget* parent = nullptr);
};

extern TfrmImportTipusa* frmImportTipusa;
