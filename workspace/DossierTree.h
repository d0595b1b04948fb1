#pragma once
// The node records of the dossier tree and of the lead-sheet controller tree, and the
// rules of what a node shows. No widget logic beyond the item classes.
#include <QString>
#include <QTreeWidgetItem>

// One row of a dossier's "tree.dbf", held by its tree node.
struct DossierTreeNode
{
    QString ID;          // 5
    QString TYPE;        // 1: "0" chapter, "1" text, "5"/"6" workbook, "7" attachment,
                         //    "8" text reference, "9" workbook reference
    int LEVEL = 0;
    QString SHORT;       // 15
    QString TEXT;        // 200
    QString NAME;        // 100
    int SHEET = 0;
    QString STATUS;      // 1: "" new, "1" base state, "2" done, "3" pending
    QString CHECKED;     // 1
    QString USER;        // 2
    QString DATETIME;    // 19
    QString READONLY;    // 1
    int ZOOM = 100;      // a stored 0 reads as 100
    QString HEADLINE;    // 20
    QString PAGEORIENT;  // 1
    int PAGE_FROW = 0;
    QString LINK;        // 1: attachment marker of the node or of a node below it
    QString LAST_COL;    // 1
};

// One row of "Data\treeorig.dbf" in the lead-sheet controller tree.
struct TemplateTreeNode
{
    QString ID;     // 5
    int LEVEL = 0;
    QString TEXT;   // 200
    int SHEET = 0;
    int ROW = 0;
};

// The six check states of a tree node; the pressed ones last only while a mouse
// button is held on a check box.
enum NodeCheckState {
    csUncheckedNormal = 0,
    csUncheckedPressed = 1,
    csCheckedNormal = 2,
    csCheckedPressed = 3,
    csMixedNormal = 4,
    csMixedPressed = 5,
};

class DossierTreeItem : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    DossierTreeItem() : QTreeWidgetItem(kType) {}
    DossierTreeNode rec;
    // Shown by the widget as unchecked, checked or partially checked.
    int checkState6 = csUncheckedNormal;
};

class TemplateTreeItem : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 2;
    TemplateTreeItem() : QTreeWidgetItem(kType) {}
    TemplateTreeNode rec;
};

// The record of a dossier tree item; nullptr for anything else.
DossierTreeNode* NodeRecord(QTreeWidgetItem* item);
const DossierTreeNode* NodeRecord(const QTreeWidgetItem* item);
TemplateTreeNode* TemplateNodeRecord(QTreeWidgetItem* item);

// The index into the tree's icon list for a node; -1 when the combination has no icon.
int TreeIconIndex(const DossierTreeNode& node, bool expanded);
// Number of icons in the list.
constexpr int kTreeIconCount = 40;

// Whether a caption is painted in the highlight green of method "02".
bool TreeCaptionHighlighted(const QString& methodCode, const QString& text);

// Cuts a text to a record field's width.
inline QString FieldCut(const QString& s, int width) { return s.left(width); }
