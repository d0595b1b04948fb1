#pragma once
// The detail table of the open dossier written as an Excel workbook into a folder the
// user picks (to be filled on another machine), and the re-input of such a workbook into
// the same table, whose controls stay hidden in this edition.
#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class SheetBook;

class TfrmExcel_in_out : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExcel_in_out(QWidget* parent = nullptr);
    ~TfrmExcel_in_out() override;

    static constexpr int kWidth = 806;
    static constexpr int kHeightWithInfo = 287;
    static constexpr int kHeightWithoutInfo = 155;

    QLabel* ghHova = nullptr;
    QRadioButton* rbKi = nullptr;
    QLabel* lblHova = nullptr;
    QLineEdit* brwHova = nullptr;        // the target folder
    QToolButton* brwHovaButton = nullptr;
    QLabel* ghHonnan = nullptr;          // hidden
    QRadioButton* rbBe = nullptr;        // hidden
    QLabel* lblHonnan = nullptr;         // hidden
    QLineEdit* brwHonnan = nullptr;      // hidden: the workbook read back
    QToolButton* brwHonnanButton = nullptr;
    QPushButton* btnInditas = nullptr;
    QPushButton* btnKilepes = nullptr;
    QCheckBox* chkInfoBand = nullptr;
    QTabWidget* pgArchiveInfo = nullptr;

    void FormShow();
    void rbKiClick();
    void rbBeClick();
    void btnInditasClick();
    void btnKilepesClick();
    void chkInfoBandClick();
    void brwHovaClick();
    void brwHonnanClick();

    // The exchange file's name for the current dossier: "<ID>_<TOL>_<IG>_<code>.xlsx".
    static QString ExchangeFileName(const QString& methodCode);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runOutput();
    void runReinput();
    void setDirection(bool output);
};

extern TfrmExcel_in_out* frmExcel_in_out;
