/*
 * Builds a small dialog that holds nothing but a progress bar, fills the bar over a set time, then
 * closes and shows a notice. One instance can be run again, because each run first sets the bar
 * back to zero.
 */
#include "uSave.h"

#include "platform/shell/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

TfrmSave* frmSave = nullptr;

TfrmSave::TfrmSave(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSave"));
    setWindowTitle(QStringLiteral("Könyvvizsgálati dokumentáció dosszié belső mentése"));
    // Only the title is asked for, so the title bar offers no close button while the bar fills.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    pbTurelem = new QProgressBar(StatusBar1);
    pbTurelem->setObjectName(QStringLiteral("pbTurelem"));
    pbTurelem->setAlignment(Qt::AlignCenter);
    pbTurelem->setStyleSheet(QStringLiteral(
        "QProgressBar { text-align: center; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 blue, stop:1 navy); }"));
    StatusBar1->addWidget(pbTurelem, 1);
    layout->addWidget(StatusBar1);
    resize(420, 40);
}

void TfrmSave::btnSaveClick()
{
    pbTurelem->setRange(0, 100);
    pbTurelem->setValue(0);
    // Only a pause that shows the bar filling: the documents are already stored.
    QElapsedTimer clock;
    clock.start();
    for (int step = 1; step <= 100; ++step) {
        // Each deadline counts from the start, so late steps do not add up: with 1000 ms, step 37
        // is due at 370 ms. With zero milliseconds the wait is skipped.
        const qint64 due = qint64(fillMilliseconds) * step / 100;
        while (clock.elapsed() < due) {
            // Keeps the window painting during the wait; the short sleep stops the loop from using
            // a full processor core.
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        pbTurelem->setValue(step);
        QCoreApplication::processEvents();
    }
    // Closed first, so the notice appears without the full bar behind it.
    close();
    Dialogs::message(QStringLiteral("Információ"),
                     QStringLiteral("A dosszié mentése sikeresen befejezödött...\r\n\r\n"
                                    "Figyelem ! a dosszié mentése, nem helyettesíti a "
                                    "biztonsági mentést !"),
                     Dialogs::Icon::Information, QMessageBox::Ok);
}
