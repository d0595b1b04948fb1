// The dossier tree: node records, loading, check states and what a node shows.
#include "uMain.h"

#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/uTreeOrig.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/shell/Dialogs.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// ---------------------------------------------------------------- node records

DossierTreeNode* NodeRecord(QTreeWidgetItem* item)
{
    // The item's type number is checked before the cast, because a QTreeWidgetItem does not
    // otherwise reveal which record it carries. The pointer leads into the item itself and is
    // valid only as long as the item exists. Null and foreign items give null, so callers can pass
    // on whatever the tree hands them.
    if (!item || item->type() != DossierTreeItem::kType)
        return nullptr;
    return &static_cast<DossierTreeItem*>(item)->rec;
}

// The same test for read-only callers, such as the text and icon lookups.
const DossierTreeNode* NodeRecord(const QTreeWidgetItem* item)
{
    if (!item || item->type() != DossierTreeItem::kType)
        return nullptr;
    return &static_cast<const DossierTreeItem*>(item)->rec;
}

// The template tree has its own item type, so a dossier item passed in here gives null rather than
// a misread record.
TemplateTreeNode* TemplateNodeRecord(QTreeWidgetItem* item)
{
    if (!item || item->type() != TemplateTreeItem::kType)
        return nullptr;
    return &static_cast<TemplateTreeItem*>(item)->rec;
}

// TYPE selects the family, STATUS the variant, and LINK matters only for status "1" and for
// folders. A type "1" node with status "1" gives 22 with an attachment and 23 without; an expanded
// type "0" node gives 36 or 20. Combinations not listed give -1, which TreeIcon turns into no
// icon. The numbers must agree with iconLook.
int TreeIconIndex(const DossierTreeNode& node, bool expanded)
{
    const QString type = node.TYPE.trimmed();
    const QString status = node.STATUS.trimmed();
    const bool marked = !node.LINK.trimmed().isEmpty();
    if (type == QLatin1String("1") || type == QLatin1String("8")) {
        if (status.isEmpty()) return 0;
        if (status == QLatin1String("1")) return marked ? 22 : 23;
        if (status == QLatin1String("2")) return 3;
        if (status == QLatin1String("3")) return 9;
        if (status == QLatin1String("8")) return 38;
        return -1;
    }
    if (type == QLatin1String("5") || type == QLatin1String("6") || type == QLatin1String("9")) {
        if (status.isEmpty()) return 1;
        if (status == QLatin1String("1")) return marked ? 25 : 24;
        if (status == QLatin1String("2")) return 4;
        if (status == QLatin1String("3")) return 8;
        if (status == QLatin1String("9")) return 38;
        return -1;
    }
    if (type == QLatin1String("0")) {
        if (!status.isEmpty())
            return -1;
        if (expanded)
            return marked ? 36 : 20;
        return marked ? 34 : 19;
    }
    if (type == QLatin1String("7"))
        return 28;
    return -1;
}

// Only method "02" has highlighted captions, and only these two exact texts after trimming. A
// caption that differs in a single character is shown in the normal colour.
bool TreeCaptionHighlighted(const QString& methodCode, const QString& text)
{
    if (methodCode.trimmed() != QLatin1String("02"))
        return false;
    const QString t = text.trimmed();
    return t == QStringLiteral("Egyszerűsített mérleg \"A\" változat")
           || t == QStringLiteral("Összköltség eljárással készített egyszerűsített "
                                  "eredménykimutatás \"A\" változat");
}

// ---------------------------------------------------------------- icons

namespace {

// The basic shape of an icon. None stands for numbers without a picture, which still get an empty
// icon so that positions in the icon list stay equal to the numbers.
enum class Glyph { None, Text, Sheet, Folder, FolderOpen, Clip, Special };

// Splits an icon number into a shape and two overlays, so that drawIcon draws each shape once and
// not once per status.
struct IconLook
{
    Glyph glyph = Glyph::None;
    QColor mark;       // status colour; invalid for none
    bool link = false; // attachment marker
};

// The counterpart of TreeIconIndex: 22 becomes a text sheet with the base colour and the
// attachment marker, 23 the same without the marker. A new number there needs a case here, or the
// node shows an empty picture.
IconLook iconLook(int index)
{
    const QColor base(0x30, 0x70, 0xd0), done(0x20, 0xa0, 0x40), pending(0xe0, 0x80, 0x10);
    switch (index) {
    case 0: return {Glyph::Text, {}, false};
    case 23: return {Glyph::Text, base, false};
    case 22: return {Glyph::Text, base, true};
    case 3: return {Glyph::Text, done, false};
    case 9: return {Glyph::Text, pending, false};
    case 1: return {Glyph::Sheet, {}, false};
    case 24: return {Glyph::Sheet, base, false};
    case 25: return {Glyph::Sheet, base, true};
    case 4: return {Glyph::Sheet, done, false};
    case 8: return {Glyph::Sheet, pending, false};
    case 19: return {Glyph::Folder, {}, false};
    case 20: return {Glyph::FolderOpen, {}, false};
    case 34: return {Glyph::Folder, {}, true};
    case 36: return {Glyph::FolderOpen, {}, true};
    case 28: return {Glyph::Clip, {}, false};
    case 38: return {Glyph::Special, {}, false};
    default: return {};
    }
}

// Paints in layers on a transparent 16 by 16 pixmap: the shape first, then the status dot, then
// the attachment cross, so the overlays are not covered.
QIcon drawIcon(int index)
{
    const IconLook look = iconLook(index);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    if (look.glyph == Glyph::None)
        return QIcon(pm);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (look.glyph) {
    case Glyph::Text:
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 10, 13);
        p.setPen(QColor(0x50, 0x50, 0xa0));
        for (int y = 4; y <= 11; y += 2)
            p.drawLine(4, y, 10, y);
        break;
    case Glyph::Sheet:
        p.setPen(QColor(0x20, 0x70, 0x30));
        p.setBrush(QColor(0xe8, 0xf8, 0xe8));
        p.drawRect(1, 2, 12, 11);
        for (int x = 5; x < 13; x += 4)
            p.drawLine(x, 2, x, 13);
        for (int y = 5; y < 13; y += 3)
            p.drawLine(1, y, 13, y);
        break;
    case Glyph::Folder:
    case Glyph::FolderOpen:
        p.setPen(QColor(0x90, 0x70, 0x10));
        p.setBrush(QColor(0xf0, 0xd0, 0x60));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        // The open folder is the closed one with a lighter flap painted over its front, which is
        // why both cases share the code above.
        if (look.glyph == Glyph::FolderOpen) {
            p.setBrush(QColor(0xf8, 0xe8, 0x90));
            p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
        }
        break;
    case Glyph::Clip:
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(5, 1, 6, 13, 3, 3);
        p.drawLine(8, 4, 8, 11);
        break;
    case Glyph::Special:
        p.setPen(Qt::darkGray);
        p.setBrush(QColor(0xb0, 0xb0, 0xb0));
        p.drawEllipse(2, 2, 11, 11);
        break;
    case Glyph::None:
        break;
    }
    // An invalid colour means no status dot. A default QColor is invalid, which is what the empty
    // braces in iconLook produce.
    if (look.mark.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.mark);
        p.drawEllipse(9, 9, 6, 6);
    }
    // The red cross sits in the upper right corner and the status dot in the lower right, so a
    // node can show both at once.
    if (look.link) {
        p.setPen(QPen(Qt::red, 1.5));
        p.drawLine(12, 1, 15, 4);
        p.drawLine(12, 4, 15, 1);
    }
    return QIcon(pm);
}

// Reduces the stored states to the three Qt can draw. Normal and pressed look the same, so the
// exact state has to be read from the item's checkState6 and not back from the check box.
Qt::CheckState shownCheckState(int state)
{
    switch (state) {
    case csCheckedNormal:
    case csCheckedPressed:
        return Qt::Checked;
    case csMixedNormal:
    case csMixedPressed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

// The walk of the loaders: nodes in file order, each placed by its LEVEL against the
// last shown row. Rows marked USER "1" are left out, however many follow each other.
class TreeNester
{
public:
    explicit TreeNester(QTreeWidget* tree) : m_tree(tree) {}
    // Adds an item at the level; returns the parent it went under (nullptr = top level).
    QTreeWidgetItem* place(QTreeWidgetItem* item, int level)
    {
        // Entries at the same or a deeper level are dropped, and what remains last is the nearest
        // shallower row. Levels 1, 2, 3, 2 put the fourth row under the first, beside the second.
        // A jump from 1 to 3 simply puts the deeper row under the first. A row with nothing
        // shallower before it becomes a top-level item.
        while (!m_path.isEmpty() && m_path.last().first >= level)
            m_path.removeLast();
        QTreeWidgetItem* parent = m_path.isEmpty() ? nullptr : m_path.last().second;
        if (parent)
            parent->addChild(item);
        else
            m_tree->addTopLevelItem(item);
        m_path.append({level, item});
        return parent;
    }

private:
    QTreeWidget* m_tree;
    // The chain of items from the top level down to the row placed last, with strictly rising
    // levels. The items belong to the tree, which must not be cleared while the nester is in use.
    QList<QPair<int, QTreeWidgetItem*>> m_path;
};

// A table without the column yields an empty text instead of an error, so tables with fewer
// columns can still be loaded.
QString text(DbfTable* t, const char* field, int width)
{
    DbfField* f = t->findField(QString::fromLatin1(field));
    return f ? FieldCut(f->asString(), width) : QString();
}

// A column that does not exist reads as 0, the same as a stored zero.
int number(DbfTable* t, const char* field)
{
    DbfField* f = t->findField(QString::fromLatin1(field));
    return f ? int(f->asInteger()) : 0;
}

bool hiddenRow(DbfTable* t)
{
    return text(t, "USER", 2).trimmed() == QLatin1String("1");
}

} // namespace

QIcon TfrmMain::TreeIcon(int index) const
{
    // Also takes the -1 of TreeIconIndex and the time before the icons are drawn; both give an
    // empty icon.
    if (index < 0 || index >= m_treeIcons.size())
        return QIcon();
    return m_treeIcons.at(index);
}

// ---------------------------------------------------------------- what a node shows

QString TfrmMain::vstTreeGetText(QTreeWidgetItem* item, int column) const
{
    const DossierTreeNode* rec = NodeRecord(item);
    if (!rec || column != 0)
        return QString();
    return rec->TEXT;
}

int TfrmMain::vstTreeGetImageIndex(QTreeWidgetItem* item) const
{
    // Folders have different pictures open and closed, so the node has to be refreshed after it is
    // expanded or collapsed for the icon to follow.
    const DossierTreeNode* rec = NodeRecord(item);
    return rec ? TreeIconIndex(*rec, item->isExpanded()) : -1;
}

void TfrmMain::showNodeLook(QTreeWidgetItem* item)
{
    const DossierTreeNode* rec = NodeRecord(item);
    if (!rec)
        return;
    // The icons are drawn once, when the first node is shown, and then shared by all nodes. The
    // index in the list is the icon number.
    if (m_treeIcons.isEmpty())
        for (int i = 0; i < kTreeIconCount; ++i)
            m_treeIcons << drawIcon(i);
    // Setting text, icon or check box makes the tree report a changed item, which onItemChanged
    // would take for a user's click. The former value is put back rather than false, so a caller
    // that has already set the flag keeps its protection.
    const bool wasSetting = m_settingChecks;
    m_settingChecks = true;
    item->setText(0, vstTreeGetText(item));
    item->setIcon(0, TreeIcon(vstTreeGetImageIndex(item)));
    if (TreeCaptionHighlighted(OpenedMethodCode, rec->TEXT))
        item->setForeground(0, QColor(0, 179, 89));
    else
        item->setData(0, Qt::ForegroundRole, QVariant());
    // The box is drawn from the stored state; this direction never changes checkState6.
    item->setCheckState(0, shownCheckState(static_cast<DossierTreeItem*>(item)->checkState6));
    m_settingChecks = wasSetting;
}

void TfrmMain::RefreshNode(QTreeWidgetItem* item)
{
    showNodeLook(item);
}

// ---------------------------------------------------------------- check states

int TfrmMain::NodeCheck(const QTreeWidgetItem* item)
{
    // Null and foreign items count as unchecked, so loops over the tree need no test of their own.
    if (!item || item->type() != DossierTreeItem::kType)
        return csUncheckedNormal;
    return static_cast<const DossierTreeItem*>(item)->checkState6;
}

void TfrmMain::SetNodeCheck(QTreeWidgetItem* item, int state)
{
    if (!item || item->type() != DossierTreeItem::kType)
        return;
    // Sets this one node and neither its children nor its parents, unlike a click, which goes
    // through applyUserCheck. The stored state is written before the box, so whoever reacts to the
    // box already finds the new value.
    static_cast<DossierTreeItem*>(item)->checkState6 = state;
    // The method has no window of its own, so it reaches the guard flag through frmMain. Only the
    // main tree reports to onItemChanged, hence only there is the flag needed.
    if (frmMain && item->treeWidget() == frmMain->vstTree) {
        const bool was = frmMain->m_settingChecks;
        frmMain->m_settingChecks = true;
        item->setCheckState(0, shownCheckState(state));
        frmMain->m_settingChecks = was;
    } else {
        item->setCheckState(0, shownCheckState(state));
    }
}

void TfrmMain::onItemChanged(QTreeWidgetItem* item, int column)
{
    // The signal comes for every change of an item, including text and icon, and not just for the
    // check box. Changes made by the program are kept out by the flag.
    if (m_settingChecks || column != 0 || item->type() != DossierTreeItem::kType)
        return;
    const Qt::CheckState shown = item->checkState(0);
    const int state = shown == Qt::Checked ? csCheckedNormal
                      : shown == Qt::PartiallyChecked ? csMixedNormal
                                                      : csUncheckedNormal;
    // If the box agrees with the stored state, the signal was about something else, and passing
    // the state down would overwrite the children's own ticks.
    if (state == NodeCheck(item))
        return;
    applyUserCheck(item, state);
}

// A check box the user clicks: the nodes below take its state, and each node above
// becomes checked, unchecked or mixed by its children.
void TfrmMain::applyUserCheck(QTreeWidgetItem* item, int state)
{
    // Each box set below raises the item signal again. The flag stays on for the whole walk, or
    // every child would start a walk of its own.
    const bool was = m_settingChecks;
    m_settingChecks = true;
    auto setOne = [](QTreeWidgetItem* i, int s) {
        static_cast<DossierTreeItem*>(i)->checkState6 = s;
        i->setCheckState(0, shownCheckState(s));
    };
    setOne(item, state);
    // The subtree is walked with an explicit stack instead of recursion. The order does not
    // matter, as every node below receives the same state.
    QList<QTreeWidgetItem*> stack;
    for (int i = 0; i < item->childCount(); ++i)
        stack << item->child(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem* c = stack.takeLast();
        setOne(c, state);
        for (int i = 0; i < c->childCount(); ++i)
            stack << c->child(i);
    }
    // Goes from the nearest parent to the top, because each level is judged by its children, which
    // must already have their final state. One child checked and one unchecked make the parent
    // mixed; a single mixed child is enough for the same; all checked make it checked.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
        bool anyChecked = false, anyUnchecked = false, anyMixed = false;
        for (int i = 0; i < p->childCount(); ++i) {
            const Qt::CheckState s = shownCheckState(NodeCheck(p->child(i)));
            anyChecked |= s == Qt::Checked;
            anyUnchecked |= s == Qt::Unchecked;
            anyMixed |= s == Qt::PartiallyChecked;
        }
        const int s = anyMixed || (anyChecked && anyUnchecked) ? csMixedNormal
                      : anyChecked                             ? csCheckedNormal
                                                               : csUncheckedNormal;
        setOne(p, s);
    }
    m_settingChecks = was;
}

// Counts full check marks and csMixedPressed, but not the ordinary mixed state. A chapter with one
// of its two documents ticked adds 1 in all; with both ticked the chapter turns checked itself and
// the sum is 3. Before the main window exists the answer is 0.
int CountCheckedNodes()
{
    if (!frmMain)
        return 0;
    int count = 0;
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it) {
        const int s = TfrmMain::NodeCheck(*it);
        if (s == csCheckedNormal || s == csMixedPressed)
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------- focus and update mode

QTreeWidgetItem* TfrmMain::FocusedNode() const
{
    return vstTree->currentItem();
}

void TfrmMain::FocusNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    {
        // The tree reports the new current item while setCurrentItem is still running, so the flag
        // has to cover just that call. It marks the move as the program's own, and
        // onCurrentItemChanged then does not send the focus back.
        QScopedValueRollback<bool> byCode(m_focusByCode, true);
        vstTree->setCurrentItem(item);
    }
    vstTree->scrollToItem(item);
}

void TfrmMain::FocusFirstNode()
{
    // In an empty tree this passes null, which FocusNode ignores.
    FocusNode(vstTree->topLevelItem(0));
}

QTreeWidgetItem* TfrmMain::FindNode(const QString& id) const
{
    // An empty id would match a node whose record has no ID, so it finds nothing. Otherwise the
    // first match in tree order is returned; the search goes through the whole tree each time.
    if (id.isEmpty())
        return nullptr;
    for (QTreeWidgetItemIterator it(vstTree); *it; ++it) {
        const DossierTreeNode* rec = NodeRecord(*it);
        if (rec && rec->ID == id)
            return *it;
    }
    return nullptr;
}

void TfrmMain::BeginTreeUpdate()
{
    // Calls may be nested: only the outermost one switches painting off, and only its matching
    // EndTreeUpdate switches it on again. Every way out of a caller has to reach that end, or the
    // tree stays frozen.
    if (m_treeUpdating++ == 0)
        vstTree->setUpdatesEnabled(false);
}

void TfrmMain::EndTreeUpdate()
{
    // An end without a beginning is ignored, so the counter cannot become negative and swallow a
    // later update.
    if (m_treeUpdating > 0 && --m_treeUpdating == 0) {
        vstTree->setUpdatesEnabled(true);
        vstTree->viewport()->update();
    }
}

void TfrmMain::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // A loader rebuilding the tree leaves no node to save, nor does the way back to the
    // paper on screen.
    if (m_rebuildingTree || m_returningToPaper)
        return;
    // vstTreeFocusChanging is asked for the program's moves too, but its refusal only turns back a
    // move made by the user.
    const bool byUser = !m_focusByCode;
    if (!vstTreeFocusChanging(previous, current) && byUser && previous) {
        // The pane still shows the old paper (the box took the click that would have
        // loaded the new node; a key move loads nothing), and the user must see in the
        // tree which paper the typing goes into. A move made by the program is always
        // followed by its own load.
        returnToShownPaper(previous);
        return;
    }
    // During a tree update the change of focus is a side effect, so it does not count as a
    // selection change.
    if (m_treeUpdating == 0)
        vstTreeChange();
}

void TfrmMain::returnToShownPaper(QTreeWidgetItem* shown)
{
    const DossierTreeNode* rec = NodeRecord(shown);
    if (!rec)
        return;
    // The id is copied because the deferred step runs later, when the item may have been deleted
    // by a reload; the pointer must not be used there.
    const QString id = rec->ID;
    {
        QScopedValueRollback<bool> back(m_returningToPaper, true);
        vstTree->setCurrentItem(shown);
    }
    // A mouse press selects the row it hit once the focus has moved: the paper's row is
    // selected again when the press is over.
    QTimer::singleShot(0, this, [this, id] {
        // The world may have moved on before the timer fires. The row is selected again only if
        // the node still exists, is still the current one and its paper is still the loaded one.
        QTreeWidgetItem* item = FindNode(id);
        if (!item || item != vstTree->currentItem() || LoadedNodeId != id)
            return;
        QScopedValueRollback<bool> back(m_returningToPaper, true);
        vstTree->setCurrentItem(item);
        vstTree->scrollToItem(item);
    });
}

void TfrmMain::vstTreeChange()
{
    // Any change of selection ends a running batch. LoadDossierTree calls this directly, because
    // the signal is ignored while it rebuilds the tree.
    TreeBatchMode = false;
}

void TfrmMain::pnlTreeButtonClick()
{
    if (panels->count() < 2)
        return;
    // Measured before anything is hidden, since hiding the controls changes the sizes the splitter
    // reports.
    const int total = splitWidth();
    // Only a real split is worth coming back to: beside a chapter the work area is hidden
    // and the tree has the whole width, which would leave no room for the next paper.
    if (!m_treeFolded)
        rememberTreeSplit();
    // The split has to be remembered before this flip, because rememberTreeSplit does nothing for
    // a folded tree.
    m_treeFolded = !m_treeFolded;
    // Folded, the tree pane keeps only its restore button, as a strip at the edge.
    for (QWidget* w : {static_cast<QWidget*>(m_treeCaption), static_cast<QWidget*>(tbTreeControls),
                       static_cast<QWidget*>(vstTree), static_cast<QWidget*>(btnTreePrint)})
        if (w)
            w->setVisible(!m_treeFolded);
    m_treeFoldButton->setText(m_treeFolded ? QStringLiteral("»") : QStringLiteral("«"));
    // The splitter keeps a pane at its minimum: let the pane's minimum follow at once.
    pnlTree->layout()->activate();
    if (m_treeFolded) {
        const int strip = m_treeFoldButton->sizeHint().width();
        // Beside a chapter the work area is hidden: the strip stays a strip at the edge
        // instead of a bare button in the middle of the window.
        pnlTree->setMaximumWidth(strip);
        // The strip takes only the button's width and the work area the rest: with a total of 1000
        // and a button of 24 the sizes are 24 and 976.
        panels->setSizes({strip, std::max(0, total - strip)});
    } else {
        // The limit set by folding has to be lifted first, or the pane could not grow beyond the
        // strip whatever width it is given.
        pnlTree->setMaximumWidth(QWIDGETSIZE_MAX);
        // The splitter takes the pane's new maximum before it is given its width.
        QCoreApplication::sendPostedEvents(panels, QEvent::LayoutRequest);
        restoreTreeSplit(total);
    }
}

int TfrmMain::splitWidth() const
{
    // With the work area hidden the sizes cover the tree alone.
    if (panels->isVisible())
        return panels->width() - panels->handleWidth();
    // A splitter that is not visible yet may not have its final width, so the sum of the pane
    // sizes is used. With fewer than two panes the result is 0, which restoreTreeSplit answers
    // with its default share.
    const QList<int> sizes = panels->sizes();
    return sizes.size() < 2 ? 0 : sizes[0] + sizes[1];
}

void TfrmMain::rememberTreeSplit()
{
    // The sizes say nothing about the user's choice while the tree is a strip or the work area is
    // hidden, so the earlier value is kept.
    if (m_treeFolded || pnlWork->isHidden())
        return;
    const QList<int> sizes = panels->sizes();
    if (sizes.size() >= 2 && sizes[0] > 0 && sizes[1] > 0)
        m_treeSplitPos = sizes[0];
}

void TfrmMain::restoreTreeSplit(int total)
{
    // Without a known width only the proportion counts: QSplitter spreads the sizes over the space
    // it really has.
    if (total <= 0) {
        panels->setSizes({300, 700});
        return;
    }
    int pos = m_treeSplitPos;
    // A remembered width that would squeeze the work area away (a window made smaller
    // since) gives way to the usual share.
    if (pos <= 0 || pos > total - kMinimumWorkWidth)
        pos = std::min(300, total / 3);
    // With nothing remembered, a total of 1200 gives 300 and 900, and a total of 600 gives 200 and
    // 400. The two sizes always add up to the total.
    panels->setSizes({pos, total - pos});
}

void TfrmMain::keepWorkAreaInView(bool wasHidden)
{
    if (m_treeFolded || pnlWork->isHidden())
        return;
    const QList<int> sizes = panels->sizes();
    if (sizes.size() < 2)
        return;
    // While the work area was hidden the tree had the whole width, and what the splitter
    // would hand back to the work area now is no split the user made.
    if (!wasHidden && sizes[1] > 0)
        return;
    // Reached when the work area was hidden until now or has no width; a split the user can
    // already see is left alone.
    restoreTreeSplit(splitWidth());
}

// ---------------------------------------------------------------- loaders

void TfrmMain::LoadDossierTree()
{
    // Painting and the handling of focus changes are both off while the items are replaced, since
    // clearing the tree moves the current item. Both are restored on the error path as well as at
    // the end.
    BeginTreeUpdate();
    m_rebuildingTree = true;
    vstTree->clear();
    try {
        const QString folder = CurrentDossierFolder;
        // The attachment marker of a row: the TYPE of the first attachment row of its ID.
        QHash<QString, QString> links;
        // A dossier without an attachment table is normal; it simply leaves every node without a
        // marker. The table is read before the tree so that each row can look up its marker at
        // once.
        Tdm::PointTable(dm->tblKapcsol, folder + QStringLiteral("/kapcsol.dbf"));
        if (DbfTable::tableExists(dm->tblKapcsol->tableName())) {
            dm->tblKapcsol->open();
            for (dm->tblKapcsol->first(); !dm->tblKapcsol->eof(); dm->tblKapcsol->next()) {
                const QString id = dm->tblKapcsol->fieldByName(QStringLiteral("ID")).asString();
                if (!links.contains(id))
                    links.insert(id, FieldCut(dm->tblKapcsol->fieldByName(QStringLiteral("TYPE"))
                                                  .asString(), 1));
            }
        }
        DbfTable* t = dm->tblTree;
        Tdm::OpenTable(t, folder + QStringLiteral("/tree.dbf"));
        TreeNester nester(vstTree);
        // The items are filled with signals held back, as setting their flags and states must not
        // look like clicks.
        m_settingChecks = true;
        for (t->first(); !t->eof(); t->next()) {
            if (hiddenRow(t))
                continue;
            auto* item = new DossierTreeItem;
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            DossierTreeNode& r = item->rec;
            r.ID = text(t, "ID", 5);
            r.TYPE = text(t, "TYPE", 1);
            r.LEVEL = number(t, "LEVEL");
            r.SHORT = text(t, "SHORT", 15);
            r.TEXT = text(t, "TEXT", 200);
            r.NAME = text(t, "NAME", 100);
            r.SHEET = number(t, "SHEET");
            r.STATUS = text(t, "STATUS", 1);
            r.CHECKED = text(t, "CHECKED", 1);
            r.USER = text(t, "USER", 2);
            r.DATETIME = text(t, "DATETIME", 19);
            r.READONLY = text(t, "READONLY", 1);
            r.ZOOM = number(t, "ZOOM");
            // A zoom of 0, stored or read from a table without that column, would be no usable
            // scale, so it becomes 100.
            if (r.ZOOM == 0)
                r.ZOOM = 100;
            r.HEADLINE = text(t, "HEADLINE", 20);
            r.PAGEORIENT = text(t, "PAGEORIENT", 1);
            r.PAGE_FROW = number(t, "PAGE_FROW");
            r.LAST_COL = text(t, "LAST_COL", 1);
            r.LINK = links.value(r.ID);
            // The item must be in the tree before the marker is passed upwards, because only then
            // does it have a parent.
            nester.place(item, r.LEVEL);
            if (!r.LINK.isEmpty()) {
                // The marker climbs three parents from level 4, two from level 3 and one from
                // other levels, and stops early at the top. Chapters thus show that something
                // below them has an attachment. Where several nodes below have one, the last in
                // file order leaves its value.
                const int up = r.LEVEL == 4 ? 3 : r.LEVEL == 3 ? 2 : 1;
                QTreeWidgetItem* p = item->parent();
                for (int i = 0; i < up && p; ++i, p = p->parent())
                    if (DossierTreeNode* pr = NodeRecord(p))
                        pr->LINK = r.LINK;
            }
            // One stored flag stands for two states: "1" is a full check mark on a document but
            // the mixed state on a type "0" folder. A reload therefore shows a marked folder as
            // partly ticked, and it does not count as ticked by itself.
            if (r.CHECKED == QLatin1String("1"))
                item->checkState6 = r.TYPE.trimmed() == QLatin1String("0") ? csMixedNormal
                                                                         : csCheckedNormal;
            else
                item->checkState6 = csUncheckedNormal;
        }
        t->close();
        m_settingChecks = false;
        // The nodes are drawn in a second pass, because a folder receives its marker only when
        // rows further down are read, and its icon depends on it.
        for (QTreeWidgetItemIterator it(vstTree); *it; ++it)
            showNodeLook(*it);
    } catch (const std::exception& e) {
        // The flag, the table and the update counter are put back before the message box opens, so
        // the window can repaint and react behind it.
        m_settingChecks = false;
        if (dm->tblTree->active())
            dm->tblTree->close();
        m_rebuildingTree = false;
        EndTreeUpdate();
        Dialogs::error(QString::fromUtf8(e.what()));
        return;
    }
    // The rebuilding flag is still on here, so onCurrentItemChanged stays silent and the change of
    // selection is carried out by the direct call.
    if (QTreeWidgetItem* first = vstTree->topLevelItem(0)) {
        vstTree->setCurrentItem(first);
        first->setSelected(true);
        // Focusing the first node changes the selection, which ends a batch as any
        // selection change does; the new tree has no node to save.
        vstTreeChange();
    }
    m_rebuildingTree = false;
    EndTreeUpdate();
}

void LoadTemplateTreeInto(QTreeWidget* tree)
{
    // Fills whichever tree it is given and leaves the reporting of errors to the caller. Unlike
    // the dossier tree it has neither icons nor check states, so a single pass is enough.
    tree->setUpdatesEnabled(false);
    tree->clear();
    DbfTable* t = dm->tblTreeOrig;
    try {
        Tdm::OpenTable(t, QStringLiteral("Data\\treeorig.dbf"));
        TreeNester nester(tree);
        for (t->first(); !t->eof(); t->next()) {
            if (hiddenRow(t))
                continue;
            auto* item = new TemplateTreeItem;
            TemplateTreeNode& r = item->rec;
            r.ID = text(t, "ID", 5);
            r.LEVEL = number(t, "LEVEL");
            r.TEXT = text(t, "TEXT", 200);
            r.SHEET = number(t, "SHEET");
            r.ROW = number(t, "ROW");
            item->setText(0, r.TEXT);
            nester.place(item, r.LEVEL);
        }
        t->close();
    } catch (...) {
        if (t->active())
            t->close();
        tree->setUpdatesEnabled(true);
        // The table is closed and painting is on again before the error is passed on, so a caller
        // that only shows a message is left with a working tree.
        throw;
    }
    if (QTreeWidgetItem* first = tree->topLevelItem(0)) {
        tree->setCurrentItem(first);
        first->setSelected(true);
    }
    tree->setUpdatesEnabled(true);
}

void TfrmMain::LoadTemplateTree()
{
    // The tree is found by its object name, so renaming that widget would make this method do
    // nothing, without a message. The same happens while the template window does not exist.
    QTreeWidget* tree = frmTreeOrig ? frmTreeOrig->findChild<QTreeWidget*>(QStringLiteral("vstTreeOrig"))
                                    : nullptr;
    if (!tree)
        return;
    try {
        LoadTemplateTreeInto(tree);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::ShowCheckedNodesOnly()
{
    TreeBatchMode = true;
    BeginTreeUpdate();
    QTreeWidgetItem* item = vstTree->topLevelItem(0);
    while (item) {
        // Unchecked nodes and those in csMixedPressed go together with everything below them.
        // Ordinary mixed chapters stay, as they lead to the ticked documents. Only the items in
        // the tree are deleted, not rows of a table.
        const int s = NodeCheck(item);
        if (s == csUncheckedNormal || s == csMixedPressed) {
            // Go on with the node after the whole subtree.
            QTreeWidgetItem* next = nullptr;
            // Looks for the next sibling, and if there is none, for the next sibling of the
            // nearest ancestor that has one. If A holds A1 and A2 and is followed by B, removing
            // A1 goes on with A2, and removing A2 climbs to A and goes on with B. Null ends the
            // walk.
            for (QTreeWidgetItem* up = item; up && !next; up = up->parent()) {
                QTreeWidgetItem* parent = up->parent();
                const int idx = parent ? parent->indexOfChild(up) : vstTree->indexOfTopLevelItem(up);
                const int count = parent ? parent->childCount() : vstTree->topLevelItemCount();
                if (idx + 1 < count)
                    next = parent ? parent->child(idx + 1) : vstTree->topLevelItem(idx + 1);
            }
            // The successor has to be found first: deleting takes the item out of its parent and
            // destroys its children, after which its place in the tree is lost.
            delete item;
            item = next;
        } else {
            // A kept node is followed by the next one in tree order, its first child if it has
            // one. The iterator is made anew for each step, so none is alive while an item is
            // deleted.
            QTreeWidgetItemIterator it(item);
            ++it;
            item = *it;
        }
    }
    EndTreeUpdate();
    TreeBatchMode = false;
}
