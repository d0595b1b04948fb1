#pragma once
// Group printing: every checked document of the dossier on paper, one after another,
// each loaded into its pane first.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

class TfrmCsoportosNyomtatas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCsoportosNyomtatas(QWidget* parent = nullptr);

    QProgressBar* pbTurelem = nullptr;
    QLabel* lblAktualis = nullptr;
    QPushButton* btnNyomtatas = nullptr;
    QPushButton* btnKilepes = nullptr;
    QStatusBar* sbStatus = nullptr;

    void FormShow();
    void btnNyomtatasClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern TfrmCsoportosNyomtatas* frmCsoportosNyomtatas;
