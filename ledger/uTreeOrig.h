#pragma once
// The lead-sheet controller window: the tree of lead sheets, their rows and the ledger
// accounts assigned to each row; the account menu; the controller's file commands.
#include "ControllerAccounts.h"
#include "ControllerFiles.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class QAction;
class QCheckBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QStyleOptionMenuItem;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmTreeOrig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTreeOrig(QWidget* parent = nullptr);
    ~TfrmTreeOrig() override;

    static QString WindowCaption(); // "Főlap vezérlők müveletei"

    // ---- buttons
    QPushButton* btnUjSema = nullptr;
    QPushButton* btnSemaNyitas = nullptr;
    QPushButton* btnSemaMentes = nullptr;
    QPushButton* btnFeldolgozas = nullptr;
    QPushButton* btnKilepes = nullptr;

    // ---- the tree and its toolbar
    QGroupBox* gbTree = nullptr;
    QTreeWidget* vstTreeOrig = nullptr;
    QCheckBox* chkEzres = nullptr;
    QToolBar* tbTreeControls = nullptr;
    QToolButton* btnTreeFullExpand = nullptr;
    QToolButton* btnTreeFullCollapse = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* btnFilter = nullptr;
    QToolButton* btnFull = nullptr;
    QProgressBar* gSzamlalo2 = nullptr; // hidden
    QStatusBar* StatusBar1 = nullptr;
    QList<QLabel*> StatusPanels;        // four; the fourth right-aligned

    // ---- reading a ledger file
    QGroupBox* gbBeolvas = nullptr;     // hidden until a reading is confirmed
    QProgressBar* pgb1 = nullptr;
    QProgressBar* pgb2 = nullptr;
    QProgressBar* gSzamlalo = nullptr;

    // ---- hidden controls that only code reaches
    QPushButton* Button2 = nullptr;         // the reader's launcher
    QLineEdit* LMDFileOpenEdit1 = nullptr;  // workbook import's file field
    QPushButton* btnFokImport = nullptr;    // "Főkönyvi forgalom import"

    // ---- menus
    QMenu* pmFokonyv = nullptr;
    QMenu* pmFokonyvTorles = nullptr;
    QAction* Fknyviszmtrlse1 = nullptr;     // "Főkönyviszám törlése"

    // The sorted account texts; the menu item of each position (nullptr for a class).
    QStringList AccountList;
    QVector<QAction*> AccountMenuItems;

    // What the reader leaves for the new controller.
    bool LedgerFileChosen = false;
    QString LedgerCreatedText;
    QString LedgerCompanyName;
    QString LedgerTaxNumber;
    QString odXMLFileName;   // the open dialog's file name; emptied by a refusal

    // ---- handlers
    void Button2Click();
    void btnUjSemaClick();
    void btnSemaMentesClick();
    void btnSemaNyitasClick();
    void btnKilepesClick();
    void btnFeldolgozasClick();
    void btnFilterClick();
    void btnFullClick();
    void btnTreeFullExpandClick();
    void btnTreeFullCollapseClick();
    void ToolButton1Click();
    void AccountMenuItemClick(QAction* item);
    void Fknyviszmtrlse1Click();
    void LMDFileOpenEdit1Change();
    void btnFokImportClick();
    bool FormKeyDown(QKeyEvent* event);
    // The popup for a right click at `pos` (viewport coordinates): pmFokonyv on a
    // lead-sheet row, pmFokonyvTorles on an account, nullptr elsewhere or while the
    // filtered view refuses editing (it then says so). Focuses the node under the mouse.
    QMenu* vstTreeOrigContextPopup(const QPoint& pos);
    // Draws one item of the account menu.
    static void AccountMenuItemDraw(QPainter* painter, const QStyleOptionMenuItem& option);

    // The window's "empty" state, as the main window opens it: caption, fourth panel
    // cleared, the tree filled from "Data\treeorig.dbf" and disabled with its toolbar,
    // "Mentés", "Feldolgozás" and the hidden import button.
    void PrepareEmpty();
    // Refills the tree from "Data\treeorig.dbf"; false (the error shown) when it fails.
    bool ShowTree();
    // Text, icon and hint of every node by the rules of the tree.
    void DecorateTree();
    void DecorateNode(QTreeWidgetItem* item);
    // The nodes in tree order as rows to write (level-3 nodes take their row's place).
    QList<ControllerFiles::TreeRow> TreeRows() const;

    // Writes the whole tree into "Data\treeorig.dbf" (through a whole-file replacement).
    // False, with the message shown, when it fails or the tree is too large.
    bool WriteTheTree();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void closeTables();
    void setStatusPeriod(const QString& tol, const QString& ig);
    void setCaptionFor(const QString& company, const QString& created);
    // Fills pmFokonyv from AccountList; `disabled` says which positions start disabled.
    void buildAccountMenu(const QList<ControllerAccounts::MenuGroup>& groups,
                          const QSet<int>& disabled, bool hints);
    void enableEditing(bool on, bool posting);
    bool filteredView() const;
    void setGauge(QProgressBar* gauge, qint64 position, qint64 maximum);

    bool m_readDone = false;
    QAction* m_gaugeAction = nullptr; // gSzamlalo2's place on the toolbar
    class AccountMenuStyle* m_menuStyle = nullptr;
};

extern TfrmTreeOrig* frmTreeOrig;
