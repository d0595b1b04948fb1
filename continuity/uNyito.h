#pragma once
// The yearly opening: finds last period's closing dossier of the open dossier's client,
// on this installation or on the previous edition installed on the same machine, and
// takes its closing figures over as this dossier's opening data.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTabWidget;
class QTimer;

// The two method codes a closing dossier must have; set by every search.
extern QStringList OpeningMethodCodes;

// A closing dossier the search found.
struct OpeningCandidate
{
    QString id;
    QString clientName;
    QString from;
    QString to;
    QString methodName;
    QString workbook;   // full path of its summary workbook, in the letter case on disk
};

class TfrmNyito : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNyito(QWidget* parent = nullptr);

    static constexpr int kHeightWithInfo = 577;
    static constexpr int kHeightWithoutInfo = 329;

    QLabel* ledKereses = nullptr;
    QLabel* lblKereses = nullptr;
    QTableWidget* grdZaro = nullptr;
    QCheckBox* chkEgyebNyitas = nullptr;
    QPushButton* btnInditas = nullptr;
    QLabel* ledAtvetel = nullptr;
    QProgressBar* pbAtvetel = nullptr;
    QLabel* ledEllenorzes = nullptr;
    QProgressBar* pbEllenorzes = nullptr;
    QPushButton* btnAtvetel = nullptr;
    QPushButton* btnKilepes = nullptr;
    QCheckBox* chkInfoBand = nullptr;
    QTabWidget* pgInfo = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* tmr1 = nullptr;

    void btnInditasClick();
    void btnAtvetelClick();
    void btnKilepesClick();
    void chkInfoBandClick();
    void tmr1Timer();
    void FormShow();
    void FormActivate();

    const QList<OpeningCandidate>& candidates() const { return m_candidates; }
    static bool ledOn(const QLabel* led);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static void setLed(QLabel* led, bool on);
    void scanRegister(const QString& dataFolder, const QString& periodEnd);
    void fillGrid();
    bool takeOver(const OpeningCandidate& c);
    QList<OpeningCandidate> m_candidates;
    bool m_labelShown = true;
};

extern TfrmNyito* frmNyito;
