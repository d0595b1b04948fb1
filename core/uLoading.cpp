/*
 * Gives an otherwise empty dialog its object name and title.
 */
#include "uLoading.h"

TfrmLoading* frmLoading = nullptr;

TfrmLoading::TfrmLoading(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLoading"));
    setWindowTitle(QStringLiteral("frmLoading"));
}
