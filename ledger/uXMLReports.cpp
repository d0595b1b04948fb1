/*
 * Builds a small dialog with an empty list and, beside it, a drop-down filled with thirteen number
 * texts. No signal is connected here, so a choice in one control does not affect the other.
 */
#include "uXMLReports.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>

TfrmXMLReports* frmXMLReports = nullptr;

TfrmXMLReports::TfrmXMLReports(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXMLReports"));
    setWindowTitle(QStringLiteral("teszt ablak"));
    // The drop-down keeps these texts in the order written, and the first, "23", becomes the
    // current entry when they are added.
    const QStringList entries = {QStringLiteral("23"),  QStringLiteral("34"),  QStringLiteral("234"),
                                 QStringLiteral("324"), QStringLiteral("325"), QStringLiteral("4"),
                                 QStringLiteral("654"), QStringLiteral("36"),  QStringLiteral("3"),
                                 QStringLiteral("6"),   QStringLiteral("54"),  QStringLiteral("645"),
                                 QStringLiteral("76")};
    auto* layout = new QHBoxLayout(this);
    ComboListBox = new QListWidget(this);
    ComboListBox->setObjectName(QStringLiteral("ComboListBox"));
    layout->addWidget(ComboListBox);
    ComboBox = new QComboBox(this);
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    ComboBox->addItems(entries);
    layout->addWidget(ComboBox, 0, Qt::AlignTop);
    // a fixed dialog
    setFixedSize(360, 220);
}
