/*
 * Makes the strip's three widgets as children of the owner and lines them up in a layout that has
 * no parent yet, so the caller must install it. Each object name equals the struct field that
 * holds the widget.
 */
#include "StartStrip.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

StartStrip BuildStartStrip(QWidget* owner, const QString& startCaption)
{
    StartStrip strip;
    strip.layout = new QHBoxLayout;
    strip.chkInfoBand = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), owner);
    strip.chkInfoBand->setObjectName(QStringLiteral("chkInfoBand"));
    strip.chkInfoBand->setChecked(true);
    strip.btnInditas = new QPushButton(startCaption, owner);
    strip.btnInditas->setObjectName(QStringLiteral("btnInditas"));
    strip.btnInditas->setDefault(true);
    strip.btnInditas->setAutoDefault(true);
    strip.btnKilepes = new QPushButton(QStringLiteral("Kilépés"), owner);
    strip.btnKilepes->setObjectName(QStringLiteral("btnKilepes"));
    // In a QDialog a focused auto-default button takes over Enter; with this off, Enter stays with
    // the start button.
    strip.btnKilepes->setAutoDefault(false);
    strip.layout->addWidget(strip.chkInfoBand);
    strip.layout->addStretch(1);
    strip.layout->addWidget(strip.btnInditas);
    strip.layout->addWidget(strip.btnKilepes);
    return strip;
}
