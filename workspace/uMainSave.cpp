// Writing a working paper back into the dossier when its node is left.
#include "uMain.h"
#include "KeptEdits.h"
#include "QuietPanes.h"

#include "core/Formats.h"
#include "core/uDM.h"
#include "platform/dbf/DbfField.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString dayText(const QDateTime& dt)
{
    return dt.date().toString(QStringLiteral("yyyy.MM.dd"));
}

struct Signers
{
    QString auditor;    // KV_NEV
    QString coworker;   // KO_NEV
};

Signers readSigners()
{
    DbfTable* c = dm->tblCeg;
    Tdm::OpenTable(c, QStringLiteral("Data\\ceg.dbf"));
    c->first();
    Signers s;
    s.auditor = c->fieldByName(QStringLiteral("KV_NEV")).asString().trimmed();
    s.coworker = c->fieldByName(QStringLiteral("KO_NEV")).asString().trimmed();
    c->close();
    return s;
}

// The "Készítette: " line of the current signer; empty for a user kind with no signer.
QString signerLine(const Signers& s)
{
    const std::optional<QString> name = CurrentSignerName(s.auditor, s.coworker);
    return name ? QStringLiteral("Készítette: ") + *name : QString();
}

// The date line of a text: the first "Dátum: " that a "yyyy.mm.dd" date follows. A
// "Dátum: " with anything else after it is a label of the text, not the date line.
void replaceDateLine(TextControl* word)
{
    static const QRegularExpression dated(
        QStringLiteral("^Dátum: \\d{4}\\.\\d{2}\\.\\d{2}$"));
    const QString label = QStringLiteral("Dátum: ");
    int from = 0;
    while (true) {
        const int pos = word->FindText(label, from, TextControl::FindNoMessage);
        if (pos < 0)
            return;
        word->setSelStart(pos);
        word->setSelLength(17);
        if (dated.match(word->SelText()).hasMatch()) {
            word->setSelText(label + dayText(CurrentDate));
            return;
        }
        from = pos + label.size();
    }
}

bool isWorkbook(const QString& type)
{
    return type == QLatin1String("5") || type == QLatin1String("6");
}

} // namespace

bool TfrmMain::vstTreeFocusChanging(QTreeWidgetItem* oldNode, QTreeWidgetItem* newNode)
{
    Q_UNUSED(newNode);
    pnlExcel->SetShowGridLines(false);
    if (TreeBatchMode || !oldNode)
        return true;
    const DossierTreeNode* rec = NodeRecord(oldNode);
    if (!rec)
        return true;
    const DossierTreeNode node = *rec;
    const QString type = node.TYPE.trimmed();

    // Only the document that was loaded for this very node is written, into the folder it
    // came from; a node reached without a load (keyboard moves) has nothing in the panes.
    const bool paneDocument = m_pane.writable && !node.ID.isEmpty() &&
                              node.ID == m_pane.node.ID && node.ID == LoadedNodeId;
    const QString folder = paneDocument ? m_pane.folder : CurrentDossierFolder;
    // The user was told that this document could not be written and was brought back to
    // it. Leaving it again with nothing typed since lets it go without another attempt:
    // what it holds waits in its side copy for the next open, and a file that stays
    // unwritable must not keep the user on one paper.
    const bool letGo = paneDocument && m_pane.keptAside && !m_pane.unsaved;
    bool written = true;

    try {
        if (type == QLatin1String("1") || type == QLatin1String("8")) {
            setZoomMaximum(1000);
            btnPrintPreview->setEnabled(true);
        } else if (isWorkbook(type) || type == QLatin1String("9")) {
            setZoomMaximum(400);
            btnPrintPreview->setEnabled(false);
        } else {
            btnPrintPreview->setEnabled(true);
        }
        if (isWorkbook(type))
            pnlExcel->EndCellEditing();
        // This is the save of the pane's document; a failure is reported here and the
        // document is not tried again when the next one is loaded.
        if (paneDocument)
            m_pane.unsaved = false;

        bool edited = false;
        bool saved = !letGo;
        if (type == QLatin1String("1")) {
            btnElozoEvbol->setProperty("imageIndex", 56);
            btnUndo->setEnabled(false);
            if (paneDocument && !letGo && TextModified) {
                edited = true;
                written = false;
                m_pane.keptAside = false;
                saved = written = saveText(m_pane.node, folder);
            }
        } else if (isWorkbook(type)) {
            SheetEditCount = 0;
            btnUndo->setEnabled(false);
            if (paneDocument && !letGo) {
                edited = SheetModified;
                written = false;
                // An unedited book that cannot be rewritten loses nothing: the dossier
                // still holds what the pane was loaded from.
                m_pane.keptAside = !edited;
                saved = written = saveWorkbook(m_pane.node, folder, edited);
                m_pane.keptAside = m_pane.keptAside && !written;
            }
        }
        // A leave whose document did not reach the dossier stamps nothing.
        if (saved)
            stampTreeRow(oldNode, node.ID, folder, paneDocument, edited);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
    return written;
}

bool TfrmMain::saveText(const DossierTreeNode& node, const QString& folder)
{
    {
        QuietPanes quiet(m_paneEventsQuiet);
        replaceDateLine(pnlWord);
    }
    return writeThroughSideCopy(
        folder + QLatin1Char('/') + node.NAME.trimmed(), QStringLiteral("dokumentum"),
        [this](const QString& file) { pnlWord->SaveDocument(file, WordDocumentFormat); },
        nullptr);
}

bool TfrmMain::writeThroughSideCopy(const QString& path, const QString& kindText,
                                    const std::function<void(const QString&)>& write,
                                    const std::function<void(const QString&)>& verify)
{
    // The document is written whole into a side copy first and, once it is known to be
    // whole, takes the place of the dossier's file in one step. When that last step
    // fails, the side copy stays: the dossier keeps its last good file and the edits wait
    // for the next open of the node.
    auto writeSide = [&](const QString& side) {
        try {
            QDir().mkpath(QFileInfo(side).absolutePath());
            write(side);
            if (verify)
                verify(side);
            return true;
        } catch (const std::exception&) {
            QFile::remove(side);
            return false;
        }
    };
    QString side = KeptEdits::besideFile(path);
    bool kept = writeSide(side);
    if (kept && KeptEdits::commit(side, path)) {
        KeptEdits::discard(path);   // an older side copy holds less than the file now
        FailedWorkbookSaves.remove(path);
        m_pane.keptAside = false;
        return true;
    }
    if (!kept) {
        side = KeptEdits::rescueFile(path);
        kept = writeSide(side);
    }
    m_pane.keptAside = kept;
    FailedWorkbookSaves.insert(path);
    const QString name = QFileInfo(path).fileName();
    QString text = QStringLiteral("A(z) \"%1\" %2 mentése nem sikerült, a fájl nem írható:\r\n\r\n%3"
                                  "\r\n\r\nA dossziéban a %2 utoljára mentett változata maradt meg.")
                       .arg(name, kindText, QDir::toNativeSeparators(path));
    if (kept)
        text += QStringLiteral("\r\n\r\nAz Ön módosításai megmaradtak ebben a fájlban:\r\n\r\n%1"
                               "\r\n\r\nA dokumentum következő megnyitásakor a program "
                               "felajánlja a betöltésüket.")
                    .arg(QDir::toNativeSeparators(side));
    else
        text += QStringLiteral("\r\n\r\nA módosításokat sehová sem sikerült menteni. "
                               "Ellenőrizze a mappa írási jogát és a szabad helyet!");
    Dialogs::error(text, this);
    return false;
}

QString TfrmMain::offerKeptEdits(const QString& dossierFile, const QString& kindText)
{
    const QString kept = KeptEdits::existing(dossierFile);
    if (kept.isEmpty())
        return QString();
    const QString name = QFileInfo(dossierFile).fileName();
    const auto answer = Dialogs::message(
        QStringLiteral("Figyelem"),
        QStringLiteral("A(z) \"%1\" %2 legutóbbi mentése nem sikerült, de a módosítások "
                       "megmaradtak ebben a fájlban:\r\n\r\n%3\r\n\r\nBetölti a megőrzött "
                       "változatot ?\r\n\r\n(Nem: a dossziéban utoljára mentett változat "
                       "töltődik be, a megőrzött változat megmarad.)")
            .arg(name, kindText, QDir::toNativeSeparators(kept)),
        Dialogs::Icon::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, this);
    return answer == QMessageBox::Yes ? kept : QString();
}

void TfrmMain::updateWorkbookHeaderLines()
{
    const Signers signers = readSigners();
    const QString signer = signerLine(signers);
    // The header is the program's own: it is kept up to date in a protected book too.
    const bool protection = pnlExcel->EnableProtection();
    pnlExcel->SetEnableProtection(false);
    for (int col = 1; col <= 6; ++col) {
        const QString top = pnlExcel->CellText(1, col).trimmed();
        if (top.startsWith(QStringLiteral("Ügyfél neve:")))
            pnlExcel->SetCellText(1, col, QStringLiteral("Ügyfél neve: ") + CurrentClientName);
        else if (top.startsWith(QStringLiteral("Dátum:")))
            pnlExcel->SetCellText(1, col, QStringLiteral("Dátum: ") + dayText(CurrentDate));
        const QString second = pnlExcel->CellText(2, col).trimmed();
        if (second.startsWith(QStringLiteral("Fordulónap:")))
            pnlExcel->SetCellText(2, col, QStringLiteral("Fordulónap: ") + CurrentBalanceDate);
        else if (second.startsWith(QStringLiteral("Készítette:")) && !signer.isEmpty())
            pnlExcel->SetCellText(2, col, signer);
    }
    pnlExcel->SetEnableProtection(protection);
}

bool TfrmMain::saveWorkbook(const DossierTreeNode& node, const QString& folder, bool edited)
{
    const QString path = folder + QLatin1Char('/') + node.NAME.trimmed();
    const short vts = SheetBook::kTypeVts;
    CurrentWorkbookFileType = 12;
    if (!edited) {
        // Unedited, the book goes back as it is, in one atomic write.
        try {
            pnlExcel->WriteWorkbook(path, vts);
        } catch (...) {
            FailedWorkbookSaves.insert(path);
            throw;
        }
        return true;
    }
    {
        QuietPanes quiet(m_paneEventsQuiet);
        updateWorkbookHeaderLines();
    }
    WorkbookSaveFailed = false;
    // The side copy must read back whole before it may take the dossier file's place.
    const bool saved = writeThroughSideCopy(
        path, QStringLiteral("munkafüzet"),
        [this, vts](const QString& file) { pnlExcel->WriteWorkbook(file, vts); },
        [](const QString& file) {
            SheetBook check;
            short type = SheetBook::kTypeVts;
            check.ReadWorkbook(file, type);
        });
    WorkbookSaveFailed = !saved;
    return saved;
}

bool TfrmMain::flushPendingPane()
{
    if (!m_pane.writable || !m_pane.unsaved || LoadedNodeId != m_pane.node.ID)
        return true;
    m_pane.unsaved = false;
    const DossierTreeNode node = m_pane.node;
    const QString folder = m_pane.folder;
    const QString type = node.TYPE.trimmed();
    bool saved = false;
    if (type == QLatin1String("1")) {
        saved = saveText(node, folder);
    } else if (isWorkbook(type)) {
        pnlExcel->EndCellEditing();
        saved = saveWorkbook(node, folder, true);
    } else {
        return true;
    }
    if (!saved)
        return false;
    // The node may belong to a tree that was rebuilt or replaced meanwhile: its row is
    // found by ID, its record only while the tree still shows that dossier.
    QTreeWidgetItem* item = folder == CurrentDossierFolder ? FindNode(node.ID) : nullptr;
    stampTreeRow(item, node.ID, folder, true, true);
    return true;
}

bool TfrmMain::ReleasePaneDocument()
{
    // A cell still being typed in is part of the edit.
    try {
        if (m_pane.writable && isWorkbook(m_pane.node.TYPE.trimmed()))
            pnlExcel->EndCellEditing();
        if (!flushPendingPane())
            return false;
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return false;
    }
    forgetPaneDocument();
    LoadedNodeId.clear();
    LoadedNodeType = QStringLiteral("0");
    m_loadedFolder.clear();
    TextModified = false;
    SheetModified = false;
    return true;
}

void TfrmMain::stampTreeRow(QTreeWidgetItem* item, const QString& id, const QString& folder,
                            bool paneDocument, bool edited)
{
    DossierTreeNode* rec = NodeRecord(item);
    const int zoom = paneDocument || !rec ? trkZoom->value() : rec->ZOOM;
    DbfTable* t = dm->tblTree;
    Tdm::OpenTable(t, folder + QStringLiteral("/tree.dbf"));
    try {
        for (t->first(); !t->eof(); t->next()) {
            if (t->fieldByName(QStringLiteral("ID")).asString().trimmed() != id.trimmed())
                continue;
            t->edit();
            if (edited) {
                DbfField& status = t->fieldByName(QStringLiteral("STATUS"));
                if (status.asString().trimmed().isEmpty())
                    status.setAsString(QStringLiteral("1"));
                const QString mem = rec ? rec->STATUS.trimmed() : QString();
                if (rec && (mem.isEmpty() || mem == QLatin1String("8")))
                    rec->STATUS = QStringLiteral("1");
            }
            // USER goes back as it was read.
            if (rec)
                t->fieldByName(QStringLiteral("USER")).setAsString(rec->USER);
            t->fieldByName(QStringLiteral("DATETIME"))
                .setAsString(Formats::RecordStamp(Formats::now()));
            t->fieldByName(QStringLiteral("ZOOM")).setAsInteger(zoom);
            if (rec)
                rec->ZOOM = zoom;
            t->post();
            break;
        }
    } catch (...) {
        if (t->state() != Dataset::State::Browse)
            t->cancel();
        t->close();
        throw;
    }
    t->close();
    if (item)
        RefreshNode(item);
}
