#pragma once
// The test window of the hand-over file's tables: a grid per table of a reading. Only an
// invisible toolbar button of the main window opens it.
#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class Tdm;

class TfrmMainXML : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMainXML(QWidget* parent = nullptr);

    QLineEdit* xmlFileOpen = nullptr;
    QToolButton* xmlFileOpenButton = nullptr;
    QPushButton* btnXMLReading = nullptr; // "Beolvasás"
    QPushButton* btnExit = nullptr;       // "Kilépés"
    QPushButton* Button1 = nullptr;       // invisible
    QPushButton* Button2 = nullptr;       // invisible
    QProgressBar* ProgressBar1 = nullptr; // hidden
    QProgressBar* ProgressBar2 = nullptr; // hidden
    QTabWidget* pgTablazatok = nullptr;
    QList<QTableView*> grids; // one per page, in page order

    void FormCreate();
    void xmlFileOpenChange();
    void btnXMLReadingClick() {}
    // Closes the test window; the program goes on.
    void btnExitClick();
    // The thirteen tables of a reading, empty, in place of the present ones (all at once);
    // its "fokarton.dbf" lacks TSZAMLA and KSZAMLA. A failure keeps the present tables
    // and says so.
    void Button1Click();
    void Button2Click() {}
    void pgTablazatokChange() {}

    // The work of `Button1Click` without a window; throws FileSetError or DbfError.
    static void CreateEmptyTables(Tdm* store);

private:
    void xmlFileOpenButtonClick();
};

extern TfrmMainXML* frmMainXML;
