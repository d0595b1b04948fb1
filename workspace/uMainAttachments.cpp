// Outside files hung under a document of the dossier: copied into the dossier folder as
// "cs_" files or linked by their path, one row of "kapcsol.dbf" each. Attaching from the
// tree's popup makes a node of its own under the document; the older tab form under the
// document is kept working but not shown.
#include "uMain.h"

#include "core/TableResort.h"
#include "core/uDM.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {

const QString kChooserTitle = QStringLiteral("Válasszon a csatolmányok közül !");
// Linux file names need not carry an extension: every file is offered.
const QString kChooserFilter = QStringLiteral("Minden fájl (*)");

QString DossierFile(const QString& name)
{
    return CurrentDossierFolder + QLatin1Char('/') + name;
}

QString TreeTable()
{
    return DossierFile(QStringLiteral("tree.dbf"));
}

QString LinkTable()
{
    return DossierFile(QStringLiteral("kapcsol.dbf"));
}

QString Field(DbfTable* t, const char* name)
{
    return t->fieldByName(QString::fromLatin1(name)).asString();
}

void CloseQuietly(DbfTable* t)
{
    try {
        if (t->active())
            t->close();
    } catch (...) {
    }
}

// The name a copy takes in the dossier folder: "cs_" and the file's name, or, when an
// earlier attachment holds that name already, the first free "cs_<stem>_<n><ext>".
QString FreeCopyName(const QString& fileName)
{
    const QString first = QStringLiteral("cs_") + fileName;
    if (!QFileInfo::exists(DossierFile(first)))
        return first;
    const QFileInfo fi(fileName);
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QString stem = fileName.left(fileName.size() - ext.size());
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("cs_%1_%2%3").arg(stem).arg(n).arg(ext);
        if (!QFileInfo::exists(DossierFile(name)))
            return name;
    }
}

struct AttachmentId
{
    QString id;
    int level = 0;
};

// The ID an attachment of a document takes: the one after the document's own
// attachment rows, which follow its row in "tree.dbf". None when the document's row is
// missing, when the counter would pass 99, or when another row holds that ID already
// (a child document may start right after the document).
std::optional<AttachmentId> NextAttachmentId(const QString& documentId)
{
    DbfTable* t = dm->tblTree;
    Tdm::OpenTable(t, TreeTable());
    std::optional<AttachmentId> result;
    try {
        const QString docId = documentId.trimmed();
        const QString prefix = docId.left(3);
        QSet<QString> used;
        bool found = false, walking = false;
        QString last;
        int level = 0;
        for (t->first(); !t->eof(); t->next()) {
            const QString id = Field(t, "ID").trimmed();
            used.insert(id);
            if (!found && id == docId) {
                found = walking = true;
                last = id;
                level = t->fieldByName(QStringLiteral("LEVEL")).asInteger();
                continue;
            }
            if (walking) {
                if (id.left(3) == prefix && Field(t, "TYPE").trimmed() == QLatin1String("7"))
                    last = id;
                else
                    walking = false;
            }
        }
        t->close();
        bool numeric = false;
        const int lastNumber = last.toInt(&numeric);
        if (found && numeric && last.size() == 5 && last.mid(3, 2) != QLatin1String("99")) {
            const QString next = QStringLiteral("%1").arg(lastNumber + 1, 5, 10, QLatin1Char('0'));
            if (next.left(3) == prefix && !used.contains(next))
                result = AttachmentId{next, level + 1};
        }
    } catch (...) {
        CloseQuietly(t);
        throw;
    }
    return result;
}

void AppendTreeRow(const DossierTreeNode& a)
{
    DbfTable* t = dm->tblTree;
    Tdm::OpenTable(t, TreeTable());
    try {
        t->append();
        t->fieldByName(QStringLiteral("ID")).setAsString(a.ID);
        t->fieldByName(QStringLiteral("TYPE")).setAsString(QStringLiteral("7"));
        t->fieldByName(QStringLiteral("LEVEL")).setAsInteger(a.LEVEL);
        t->fieldByName(QStringLiteral("SHORT")).setAsString(a.SHORT);
        t->fieldByName(QStringLiteral("TEXT")).setAsString(a.TEXT);
        // Loads checked the next time, whatever the document's state now.
        t->fieldByName(QStringLiteral("CHECKED")).setAsString(QStringLiteral("1"));
        t->post();
        t->close();
    } catch (...) {
        CloseQuietly(t);
        throw;
    }
}

// Deletes the first row with the ID; true when there was one.
bool DeleteFirstRow(DbfTable* t, const QString& path, const QString& id,
                    const std::function<bool(DbfTable*)>& also = {})
{
    Tdm::OpenTable(t, path);
    bool deleted = false;
    try {
        for (t->first(); !t->eof(); t->next()) {
            if (Field(t, "ID").trimmed() == id.trimmed() && (!also || also(t))) {
                t->deleteRecord();
                deleted = true;
                break;
            }
        }
        t->close();
    } catch (...) {
        CloseQuietly(t);
        throw;
    }
    return deleted;
}

void AppendLinkRow(const QString& id, bool copy, const QString& name, const QString& path)
{
    DbfTable* k = dm->tblKapcsol;
    Tdm::OpenTable(k, LinkTable());
    try {
        k->append();
        k->fieldByName(QStringLiteral("ID")).setAsString(id);
        k->fieldByName(QStringLiteral("TYPE")).setAsString(copy ? QStringLiteral("0")
                                                                : QStringLiteral("1"));
        k->fieldByName(QStringLiteral("NAME")).setAsString(name);
        if (!copy)
            k->fieldByName(QStringLiteral("UTVONAL")).setAsString(path);
        k->post();
        k->close();
    } catch (...) {
        CloseQuietly(k);
        throw;
    }
}

struct LinkRow
{
    QString kind;   // "0" copy, "1" link
    QString name;
    QString path;
};

// The rows of "kapcsol.dbf" with an ID, in file order; with `tabsOnly` only the kinds
// that show as tabs.
QList<LinkRow> LinkRowsOf(const QString& id, bool tabsOnly)
{
    QList<LinkRow> rows;
    if (!DbfTable::tableExists(LinkTable()))
        return rows;
    DbfTable* k = dm->tblKapcsol;
    Tdm::OpenTable(k, LinkTable());
    try {
        for (k->first(); !k->eof(); k->next()) {
            if (Field(k, "ID").trimmed() != id.trimmed())
                continue;
            LinkRow r{Field(k, "TYPE").trimmed(), Field(k, "NAME").trimmed(),
                      Field(k, "UTVONAL").trimmed()};
            if (tabsOnly && r.kind != QLatin1String("0") && r.kind != QLatin1String("1"))
                continue;
            rows << r;
        }
        k->close();
    } catch (...) {
        CloseQuietly(k);
        throw;
    }
    return rows;
}

// Has the desktop open an attached file; a missing file or one nothing could open is
// told in a "Hiba" box.
void OpenLinkRow(const LinkRow& row, QWidget* parent)
{
    const bool copy = row.kind == QLatin1String("0");
    if (!copy && row.kind != QLatin1String("1"))
        return;
    const QString file = copy ? DossierFile(row.name) : row.path;
    if (row.name.isEmpty() && copy)
        return;
    if (!QFileInfo(file).isFile()) {
        Dialogs::message(
            QStringLiteral("Hiba"),
            copy ? QStringLiteral("Sajnálom, a csatolt dokumentum nem található, a megadott "
                                  "helyen...")
                 : QStringLiteral("Sajnálom, a (linkes kapcsolattal) csatolt dokumentum nem "
                                  "található, a megadott helyen..."),
            Dialogs::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, parent);
        return;
    }
    if (!DesktopApps::openFile(file))
        Dialogs::error(QStringLiteral("A(z) \"%1\" csatolt dokumentumot egyetlen telepített "
                                      "program sem tudta megnyitni.")
                           .arg(QDir::toNativeSeparators(file)),
                       parent);
}

// What a new link row points at: a plain link keeps the file where it is; a copy is
// made inside the dossier under a free name first.
struct LinkTarget
{
    QString linkName;
    QString copied; // the copy inside the dossier; empty for a plain link
};

// Empty when the copy failed; the user has been told and nothing is left behind.
std::optional<LinkTarget> PrepareLink(const QString& chosen, const QString& fileName, bool copy, QWidget* parent)
{
    LinkTarget t{QStringLiteral("cs_") + fileName, QString()};
    if (copy) {
        t.linkName = FreeCopyName(fileName);
        t.copied = DossierFile(t.linkName);
        if (!QFile::copy(chosen, t.copied)) {
            QFile::remove(t.copied);
            Dialogs::error(QStringLiteral("A(z) \"%1\" fájl nem másolható a dossziéba, a "
                                          "csatolás nem történt meg.")
                               .arg(QDir::toNativeSeparators(chosen)),
                           parent);
            return std::nullopt;
        }
    }
    return t;
}

QString TableErrorText(const std::exception& e)
{
    return QStringLiteral("A csatolások táblája nem írható:\r\n\r\n") + QString::fromUtf8(e.what());
}

} // namespace

void TfrmMain::BuildAttachmentControls()
{
    mnuCsatolTree->setProperty("tag", 3);
    Klsdokumentumcsatolsalinkeskapcsolattal1->setProperty("tag", 5);
    connect(mnuCsatolTree, &QAction::triggered, this,
            [this] { Klsdokumentumcsatolsalinkeskapcsolattal1Click(mnuCsatolTree); });
    connect(Klsdokumentumcsatolsalinkeskapcsolattal1, &QAction::triggered, this, [this] {
        Klsdokumentumcsatolsalinkeskapcsolattal1Click(Klsdokumentumcsatolsalinkeskapcsolattal1);
    });
    connect(cs_torles, &QAction::triggered, this, &TfrmMain::cs_torlesClick);
    connect(vstTree, &QTreeWidget::itemDoubleClicked, this, [this] { vstTreeDblClick(); });

    // The hidden tab form's popup: attach by copy, attach by link, and the deletions.
    QAction* first = popFulek->actions().value(0);
    mnuCsatol = new QAction(
        QStringLiteral("Külső dokumentum csatolása (áthelyezéssel a dossziéba)...."), popFulek);
    mnuCsatol->setObjectName(QStringLiteral("mnuCsatol"));
    mnuCsatol->setProperty("tag", 1);
    mnuCsatolLink = new QAction(
        QStringLiteral("Külső - nagyméretű - dokumentum csatolása (linkes kapcsolattal)...."),
        popFulek);
    mnuCsatolLink->setObjectName(QStringLiteral("mnuCsatolLink"));
    mnuCsatolLink->setProperty("tag", 2);
    popFulek->insertActions(first, {mnuCsatol, mnuCsatolLink});
    mnuCsatolTorles->setTitle(QStringLiteral("A külső dokumentum csatolásának törlése"));
    mnuCsatolTorles->menuAction()->setProperty("tag", 3);
    connect(mnuCsatol, &QAction::triggered, this, [this] { mnuCsatolClick(mnuCsatol); });
    connect(mnuCsatolLink, &QAction::triggered, this, [this] { mnuCsatolClick(mnuCsatolLink); });
    connect(mnuCsatolTorles, &QMenu::triggered, this, &TfrmMain::DeleteAttachmentMenuClick);
    connect(tsLinks, &QTabBar::tabBarClicked, this, &TfrmMain::tsLinksClick);

    // While an attachment is open outside, its document's caption shows greyed: the
    // caption's disabled colours.
    QPalette pal = lblWorkCaption->palette();
    pal.setColor(QPalette::Disabled, QPalette::Window, palette().color(QPalette::Highlight));
    pal.setColor(QPalette::Disabled, QPalette::WindowText,
                 palette().color(QPalette::Disabled, QPalette::WindowText));
    lblWorkCaption->setPalette(pal);
}

// ---------------------------------------------------------------- the tree's form

void TfrmMain::Klsdokumentumcsatolsalinkeskapcsolattal1Click(QAction* sender)
{
    QTreeWidgetItem* doc = FocusedNode();
    DossierTreeNode* docRec = NodeRecord(doc);
    if (!docRec)
        return;
    const QString docType = docRec->TYPE.trimmed();
    if (docType == QLatin1String("0") || docType == QLatin1String("7"))
        return;
    const bool copy = sender && sender->property("tag").toInt() == 3;
    const QString chosen = Dialogs::openFile(kChooserTitle, dlgCsatolasok, kChooserFilter, this);
    if (chosen.isEmpty())
        return;
    const QString fileName = QFileInfo(chosen).fileName().trimmed();
    const QString documentId = docRec->ID;

    std::optional<AttachmentId> next;
    try {
        next = NextAttachmentId(documentId);
    } catch (const std::exception& e) {
        Dialogs::error(TableErrorText(e), this);
        return;
    }
    if (!next) {
        Dialogs::warning(QStringLiteral("Ehhez a dokumentumhoz további csatolmány nem vehető "
                                        "fel: a tartalomjegyzékben nincs több szabad hely a "
                                        "csatolmányai számára."),
                         this);
        return;
    }

    // The copy first: without it there is nothing to attach.
    const std::optional<LinkTarget> target = PrepareLink(chosen, fileName, copy, this);
    if (!target)
        return;
    const QString& linkName = target->linkName;
    const QString& copied = target->copied;
    const QString shownName = linkName.mid(3);

    DossierTreeNode a;
    a.ID = next->id;
    a.TYPE = QStringLiteral("7");
    a.LEVEL = next->level;
    a.SHORT = FieldCut(shownName, 15);
    a.TEXT = FieldCut(shownName, 200);
    const int docState = NodeCheck(doc);
    a.CHECKED = (docState == csCheckedNormal || docState == csMixedNormal ||
                 docState == csMixedPressed)
                    ? QStringLiteral("1")
                    : QStringLiteral("0");
    a.LINK = QStringLiteral("*");

    bool treeRowWritten = false;
    try {
        AppendTreeRow(a);
        treeRowWritten = true;
        AppendLinkRow(a.ID, copy, linkName, QFileInfo(chosen).absoluteFilePath().trimmed());
    } catch (const std::exception& e) {
        // Neither a node without its file row nor a file nobody refers to stays behind.
        if (treeRowWritten) {
            try {
                DeleteFirstRow(dm->tblTree, TreeTable(), a.ID);
            } catch (...) {
            }
        }
        if (!copied.isEmpty())
            QFile::remove(copied);
        Dialogs::error(TableErrorText(e), this);
        return;
    }

    docRec->STATUS = QStringLiteral("1");
    docRec->LINK = QStringLiteral("*");

    // The focus visits the new node and comes back in the update mode, so that it
    // neither ends the batch nor saves or loads anything on the way.
    TreeBatchMode = true;
    BeginTreeUpdate();
    auto* item = new DossierTreeItem;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->rec = a;
    item->checkState6 = docState;
    {
        const bool was = m_settingChecks;
        m_settingChecks = true;
        doc->addChild(item);
        m_settingChecks = was;
    }
    RefreshNode(doc);
    RefreshNode(item);
    FocusNode(item);
    item->setSelected(true);
    vstTree->setFocus();
    FocusNode(doc);
    doc->setSelected(true);
    std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* n) {
        n->setExpanded(true);
        for (int i = 0; i < n->childCount(); ++i)
            expand(n->child(i));
    };
    expand(doc);
    EndTreeUpdate();

    try {
        ResortTableById(*dm->tblTree, *dm->tblTreeOut, TreeTable());
    } catch (const std::exception& e) {
        // The rows are written; only their order waits for the next rewrite.
        Dialogs::error(QStringLiteral("A tartalomjegyzék nem rendezhető át:\r\n\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
    }
    try {
        rebuildAttachmentTabs(a);
    } catch (const std::exception& e) {
        Dialogs::error(TableErrorText(e), this);
    }

    BeginTreeUpdate();
    for (QTreeWidgetItem* n = item; n; n = n->parent()) {
        if (DossierTreeNode* r = NodeRecord(n))
            r->LINK = QStringLiteral("*");
        RefreshNode(n);
    }
    FocusNode(doc);
    doc->setSelected(true);
    EndTreeUpdate();
    TreeBatchMode = false;
}

void TfrmMain::vstTreeDblClick()
{
    QTreeWidgetItem* node = FocusedNode();
    const DossierTreeNode* rec = NodeRecord(node);
    if (!rec || rec->TYPE.trimmed() != QLatin1String("7"))
        return;
    const QString id = rec->ID;

    // The document the attachment belongs to stays in view, disabled, while the file is
    // open outside.
    pnlWork->setVisible(true);
    pnlWork->setEnabled(true);
    tbCommon->setEnabled(true);
    QTreeWidgetItem* parent = node->parent();
    BeginTreeUpdate();
    if (NodeRecord(parent)) {
        TreeBatchMode = true;
        FocusNode(parent);
        parent->setSelected(true);
        TreeBatchMode = false;
        vstTreeClick();
    }
    TreeBatchMode = true;
    FocusNode(node);
    node->setSelected(true);
    EndTreeUpdate();
    pnlWork->setEnabled(false);
    tbCommon->setEnabled(false);

    QList<LinkRow> rows;
    try {
        rows = LinkRowsOf(id, false);
    } catch (const std::exception& e) {
        Dialogs::error(TableErrorText(e), this);
        return;
    }
    if (rows.isEmpty())
        return;
    ShowWorkArea();
    OpenLinkRow(rows.first(), this);
}

void TfrmMain::cs_torlesClick()
{
    QTreeWidgetItem* node = FocusedNode();
    const DossierTreeNode* rec = NodeRecord(node);
    if (!rec || rec->TYPE.trimmed() != QLatin1String("7"))
        return;
    if (Dialogs::message(QStringLiteral("Figyelem"),
                         QStringLiteral("Biztosan töröni kivánja, a kiválasztott csatolmányt ?"),
                         Dialogs::Icon::Warning, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No, this) != QMessageBox::Yes)
        return;
    const QString id = rec->ID;

    BeginTreeUpdate();
    QTreeWidgetItem* parent = node->parent();
    const int index = parent ? parent->indexOfChild(node) : vstTree->indexOfTopLevelItem(node);
    auto sibling = [&](int i) -> QTreeWidgetItem* {
        if (i < 0)
            return nullptr;
        if (parent)
            return i < parent->childCount() ? parent->child(i) : nullptr;
        return i < vstTree->topLevelItemCount() ? vstTree->topLevelItem(i) : nullptr;
    };
    QTreeWidgetItem* focus = sibling(index - 1);
    if (!focus)
        focus = sibling(index + 1);
    if (!focus)
        focus = parent;
    // The attachment node has no document to save: the focus leaves it quietly.
    TreeBatchMode = true;
    if (focus) {
        FocusNode(focus);
        focus->setSelected(true);
    }
    delete node;
    TreeBatchMode = false;
    vstTreeClick();

    try {
        DeleteFirstRow(dm->tblKapcsol, LinkTable(), id);
        DeleteFirstRow(dm->tblTree, TreeTable(), id);
        ResortTableById(*dm->tblTree, *dm->tblTreeOut, TreeTable());
        ResortTableById(*dm->tblKapcsol, *dm->tblTreeOut, LinkTable());
    } catch (const std::exception& e) {
        Dialogs::error(TableErrorText(e), this);
    }
    EndTreeUpdate();
}

// ---------------------------------------------------------------- the hidden tab form

void TfrmMain::mnuCsatolClick(QAction* sender)
{
    QTreeWidgetItem* node = FocusedNode();
    DossierTreeNode* rec = NodeRecord(node);
    if (!rec)
        return;
    const bool copy = sender && sender->property("tag").toInt() == 1;
    const QString chosen = Dialogs::openFile(kChooserTitle, dlgCsatolasok, kChooserFilter, this);
    if (chosen.isEmpty())
        return;
    const QString fileName = QFileInfo(chosen).fileName().trimmed();
    const std::optional<LinkTarget> target = PrepareLink(chosen, fileName, copy, this);
    if (!target)
        return;
    const QString& linkName = target->linkName;
    const QString& copied = target->copied;
    try {
        AppendLinkRow(rec->ID, copy, linkName, QFileInfo(chosen).absoluteFilePath().trimmed());
        rebuildAttachmentTabs(*rec);
    } catch (const std::exception& e) {
        if (!copied.isEmpty())
            QFile::remove(copied);
        Dialogs::error(TableErrorText(e), this);
        return;
    }
    const int up = rec->LEVEL == 4 ? 3 : rec->LEVEL == 3 ? 2 : 1;
    rec->LINK = QStringLiteral("*");
    RefreshNode(node);
    QTreeWidgetItem* p = node->parent();
    for (int i = 0; i < up && p; ++i, p = p->parent()) {
        if (DossierTreeNode* pr = NodeRecord(p))
            pr->LINK = QStringLiteral("*");
        RefreshNode(p);
    }
}

void TfrmMain::tsLinksClick(int index)
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (rec && index > 0) {
        try {
            const QList<LinkRow> rows = LinkRowsOf(rec->ID, true);
            if (index - 1 < rows.size())
                OpenLinkRow(rows.at(index - 1), this);
        } catch (const std::exception& e) {
            Dialogs::error(TableErrorText(e), this);
        }
    }
    tsLinks->setCurrentIndex(0);
}

void TfrmMain::DeleteAttachmentMenuClick(QAction* sender)
{
    QTreeWidgetItem* node = FocusedNode();
    DossierTreeNode* rec = NodeRecord(node);
    if (!rec || !sender)
        return;
    const int n = sender->data().toInt();
    if (n <= 0 || n >= tsLinks->count())
        return;
    // The n-th row of the node that shows as a tab.
    int seen = 0;
    try {
        DeleteFirstRow(dm->tblKapcsol, LinkTable(), rec->ID, [&](DbfTable* k) {
            const QString kind = Field(k, "TYPE").trimmed();
            if (kind != QLatin1String("0") && kind != QLatin1String("1"))
                return false;
            return ++seen == n;
        });
    } catch (const std::exception& e) {
        Dialogs::error(TableErrorText(e), this);
        return;
    }
    tsLinks->removeTab(n);
    mnuCsatolTorles->clear();
    for (int i = 1; i < tsLinks->count(); ++i) {
        QAction* a = mnuCsatolTorles->addAction(QStringLiteral(" ") + tsLinks->tabText(i).trimmed());
        a->setData(i);
    }
    tsLinks->setCurrentIndex(0);
    if (tsLinks->count() > 1)
        return;
    mnuCsatolTorles->setEnabled(false);
    rec->LINK.clear();
    RefreshNode(node);
    // An ancestor keeps its marker while a node of its own branch still has one.
    QTreeWidgetItem* ancestor = node->parent();
    for (int level = rec->LEVEL; ancestor && level > 1 && level > rec->LEVEL - 3;
         --level, ancestor = ancestor->parent()) {
        DossierTreeNode* ar = NodeRecord(ancestor);
        if (!ar)
            break;
        int marked = 0;
        QTreeWidgetItem* last = ancestor->childCount() ? ancestor->child(ancestor->childCount() - 1)
                                                       : nullptr;
        if (last) {
            QTreeWidgetItemIterator it(ancestor);
            for (++it; *it; ++it) {
                if (const DossierTreeNode* r = NodeRecord(*it))
                    if (!r->LINK.isEmpty())
                        ++marked;
                if (*it == last)
                    break;
            }
        }
        if (marked == 0) {
            ar->LINK.clear();
            RefreshNode(ancestor);
        }
    }
}
