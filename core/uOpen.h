#pragma once
// The open-dossier dialog: the register's window. It lists the dossiers, colours them by
// status, moves them into the recycle bin and back, deletes them from the bin and makes
// the selected one the current dossier.
#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QStringList>

class Dataset;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;
class QToolButton;

// The colours of one cell of the register grid; `set` false = the default look.
struct RegisterCellColours
{
    bool set = false;
    QColor background;
    QColor text;
};
RegisterCellColours RegisterCellColoursFor(const QString& location, const QString& status,
                                           bool statusColumn, bool selected);

// The register's rows as the grid shows them: STATUS, ID, MEGNEVEZES, TOL, IG, FORDNAP,
// MODSZERNEV, in the dataset's order and filter.
class RegisterGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RegisterGridModel(Dataset* dataset, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The text of a field of a visible row (0-based), trimmed.
    QString fieldText(int row, const QString& field) const;
    static const QStringList& columnFields();

private:
    void reset();
    Dataset* m_dataset;
    int m_rows = 0;
};

class TfrmOpen : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpen(QWidget* parent = nullptr);

    // The modal result of the delete button.
    static constexpr int kResultNo = 7;

    QTableView* grdOpen = nullptr;
    RegisterGridModel* grdOpenModel = nullptr;
    QLabel* DBText1 = nullptr;
    QGroupBox* rgDosszieHelye = nullptr;
    QRadioButton* rgDosszieHelyeSaved = nullptr;   // "mentések között", HOL_VAN "N"
    QRadioButton* rgDosszieHelyeBin = nullptr;     // "lomtárban", HOL_VAN "L"
    QComboBox* dblkcbbSTATUS = nullptr;
    QWidget* dbnvgr1 = nullptr;
    QToolButton* dbnvgr1Post = nullptr;
    QToolButton* dbnvgr1Cancel = nullptr;
    QCheckBox* chkLomtar = nullptr;
    QCheckBox* chkInfoBand = nullptr;
    QWidget* pgOpenInfo = nullptr;
    QPushButton* btnRendben = nullptr;
    QPushButton* btnMegsem = nullptr;
    QPushButton* btnDosszieTorles = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QList<QLabel*> StatusBar1Panels;

    void FormShow();
    void btnRendbenClick();
    void grdOpenDblClick();
    void grdOpenCellClick();
    void grdOpenKeyUp() { grdOpenCellClick(); }
    void chkLomtarClick();
    void rgDosszieHelyeChange();
    void btnDosszieTorlesClick();
    void chkInfoBandClick();
    void FormKeyDown(QKeyEvent* event);

    // Selects a row of the grid (0-based) as a click would, row rule included.
    void SelectRow(int row);
    int SelectedRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followCursor();
    void showLocation();
    void showStatus();
    void userChoseLocation(const QString& value);
    void userChoseStatus(int index);
    void setRegisterFilter(const QString& filter);
    bool registerHasRows() const;
    bool selectedRowIsSample() const;
    bool selectedRowIsCurrent() const;
    void applyDeleteRule();
    bool m_updatingControls = false;
    QString m_shownLocation;
};

extern TfrmOpen* frmOpen;

// ---- the steps every dossier switch shares (the open and the new dialog)
// Saves the document loaded in a pane by moving the tree's focus to its first node.
void SaveLoadedDocumentBeforeSwitch();
// Focuses the tree's first node, repaints the tree and opens the node's document.
void FocusFirstNodeAndOpen();
// On the main machine enables the main window's full-tree button; on a workstation
// disables the buttons that change the narrowed contents and the full tree.
void ApplyRoleToTreeButtons();
