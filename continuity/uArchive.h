#pragma once
// The backup window: the whole data folder into one password-protected archive, a
// backup restored over the data folder, or a backup uploaded to the service's cloud
// folder.
#include <QDialog>
#include <QString>

#include "continuity/DataRestore.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class SevenZip;

// An edit for a path with a browse button beside it: a folder, or an existing file
// picked with the given filter. The choice goes through the Dialogs seam.
class PathChooser : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Folder, OpenFile };
    PathChooser(Kind kind, const QString& caption, const QString& filter, QWidget* parent);

    QString text() const;
    void setText(const QString& text);
    void clear();
    // Where the browse dialog starts; empty: where the typed path points.
    QString InitialDir;

    QLineEdit* edit = nullptr;
    QToolButton* button = nullptr;

signals:
    // The chooser got the keyboard focus.
    void entered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browse();
    Kind m_kind;
    QString m_caption;
    QString m_filter;
};

class TfrmArchive : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmArchive(QWidget* parent = nullptr);

    static constexpr int kHeightWithInfo = 438;
    static constexpr int kHeightWithoutInfo = 280;

    QRadioButton* rbZip = nullptr;
    QRadioButton* rbUnZip = nullptr;
    QRadioButton* rbCloud = nullptr;
    QLabel* ghHova = nullptr;
    QLabel* ghHonnan = nullptr;
    QLabel* ghHonnanCloud = nullptr;
    QLabel* lblHova = nullptr;
    QLabel* lblHonnan = nullptr;
    QLabel* lblHonnanCloud = nullptr;
    PathChooser* brwHova = nullptr;
    PathChooser* brwHonnan = nullptr;
    PathChooser* brwHonnanCloud = nullptr;
    QPushButton* btnInditas = nullptr;
    QPushButton* btnKilepes = nullptr;
    QCheckBox* chkInfoBand = nullptr;
    QTabWidget* pgArchiveInfo = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* pbZip = nullptr;

    void FormActivate();
    void rbZipClick();
    void rbUnZipClick();
    void rbCloudClick();
    void btnInditasClick();
    void brwHonnanEnter();
    void chkInfoBandClick();
    void btnKilepesClick();
    void SevenZipPreProgress(qint64 total);
    void SevenZipProgress(qint64 position);
    void SevenZipMessage(const QString& text);

    // Pause between two looks at a running upload (the service's own 1000 ms; tests
    // shorten it).
    int UploadPollMs = 1000;
    // How long a backup waits for another process to finish replacing a set of files
    // before it gives up (tests shorten it).
    int SetWaitMs = 5000;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void modeChanged();
    void setRunning(bool running);
    void connectComponent(SevenZip& zip);
    void backup();
    void restore();
    DataRestoreOutcome restoreFrom(const QString& archive);
    void upload();
    void setBar(qint64 position);
    void resetBar();

    QString m_root;        // the data folder being backed up
    qint64 m_barScale = 1; // bytes per bar step, so that a large total fits the bar
    bool m_leaving = false;
};

// Deletes a folder with everything in it, silently. True when it is gone.
bool DeleteFolderTree(const QString& folder);

extern TfrmArchive* frmArchive;
