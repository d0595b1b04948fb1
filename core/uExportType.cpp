/*
 * Builds a dialog with three numbered buttons stacked in one column, each owned by the dialog.
 */
#include "uExportType.h"

#include <QVBoxLayout>

TfrmExportType* frmExportType = nullptr;

TfrmExportType::TfrmExportType(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportType"));
    setWindowTitle(QStringLiteral("frmExportType"));
    auto* layout = new QVBoxLayout(this);
    int n = 1;
    // Looping over the members' addresses lets each new button fill its own pointer.
    for (QPushButton** b : {&Button1, &Button2, &Button3}) {
        *b = new QPushButton(QStringLiteral("Button%1").arg(n), this);
        (*b)->setObjectName(QStringLiteral("Button%1").arg(n));
        layout->addWidget(*b);
        ++n;
    }
}
