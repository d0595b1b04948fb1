/*
 * Builds a small window around a single progress bar and registers that bar with
 * SetExpImpProgressBar, so the window needs no method of its own to move it.
 */
#include "uExpImpProg.h"

#include "core/SharedRoutines.h"
#include <QVBoxLayout>

TfrmExpImpProgress* frmExpImpProgress = nullptr;

TfrmExpImpProgress::TfrmExpImpProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExpImpProgress"));
    setWindowTitle(QStringLiteral(""));
    auto* layout = new QVBoxLayout(this);
    pbTurelem = new QProgressBar(this);
    pbTurelem->setObjectName(QStringLiteral("pbTurelem"));
    pbTurelem->setTextVisible(true);
    pbTurelem->setAlignment(Qt::AlignCenter);
    layout->addWidget(pbTurelem);
    resize(420, 60);
    // The transfer archive's progress events drive this bar.
    SetExpImpProgressBar(pbTurelem);
}
