#pragma once
// Client import from the previous yearly edition's installation on this machine.
#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

class TfrmPartnerImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPartnerImport(QWidget* parent = nullptr);

    static constexpr int kHeightWithInfo = 409;
    static constexpr int kHeightWithoutInfo = 166;

    QLabel* ledKereses = nullptr;
    QLabel* ledAtvetel = nullptr;
    QLabel* ledEllenorzes = nullptr;
    QProgressBar* waitProgress = nullptr;
    QProgressBar* pbAtvetel = nullptr;
    QProgressBar* pbEllenorzes = nullptr;
    QPushButton* btnInditas = nullptr;
    QPushButton* btnKilepes = nullptr;
    QTabWidget* pgUgyfelImportInfo = nullptr;
    QCheckBox* chkUgyfelImport = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel[4] = {};

    // Where the search starts: the user's home folder unless set (tests set it).
    QString SearchRoot;
    // Message-pumping rounds per step of the two pacing bars (display only).
    int PacingRounds = 10;
    // Clients imported by the last run.
    int ImportedCount = 0;
    // Clients the client rules refused in the last run.
    int RefusedCount = 0;

    bool ledOn(QLabel* led) const;

    // Handlers.
    void FormActivate();
    void btnInditasClick();
    void chkUgyfelImportClick();
    void searchDirProgress();
    bool FormKeyDown(QKeyEvent* event);

    // The previous edition's marker folder: the first folder named "Kestro START" (any
    // letter case) at or below root whose path contains "KESTRO25" (any case); empty when
    // none. Exposed for tests.
    QString FindMarkerFolder(const QString& root);
    // The source table under the installation that the marker folder belongs to.
    static QString SourcePathFor(const QString& markerFolder);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setLed(QLabel* led, bool on);
    void pace(QProgressBar* bar);
    bool copyClients(const QString& source);
};

extern TfrmPartnerImport* frmPartnerImport;
