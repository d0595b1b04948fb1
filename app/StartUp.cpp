#include "StartUp.h"

#include "chamber_report/uXMLStat.h"
#include "continuity/DataRestore.h"
#include "continuity/Unit1.h"
#include "continuity/uArchive.h"
#include "continuity/uArchive2.h"
#include "continuity/uExcelInOut.h"
#include "continuity/uExpImpProg.h"
#include "continuity/uImportType.h"
#include "continuity/uNyito.h"
#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/KnownTables.h"
#include "core/uAboutBox.h"
#include "core/uDM.h"
#include "core/uExportType.h"
#include "core/uLoading.h"
#include "core/uNew.h"
#include "core/uOpen.h"
#include "core/uSave.h"
#include "core/uTorzsek.h"
#include "core/uUgyfelImport.h"
#include "ledger/uFokarton.h"
#include "ledger/uMainXML.h"
#include "ledger/uTreeOrig.h"
#include "ledger/uXMLAdatok.h"
#include "ledger/uXMLReports.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/TableCheck.h"
#include "platform/shell/Dialogs.h"
#include "workspace/PreviewFrm.h"
#include "workspace/uCsoportosNyomtatas.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QHelpEvent>
#include <QToolTip>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

namespace StartUp {
namespace {

// What start-up created, in order, with a way to clear the global that names it, so that
// the end of the run can take it all down in the reverse order.
struct Created
{
    QPointer<QObject> object;
    std::function<void()> forget;
};
std::vector<Created>& createdObjects()
{
    static std::vector<Created> list;
    return list;
}

// Shows an error raised while a window object was being created; start-up goes on.
template <typename T>
void created(QStringList& order, const QString& name, T*& global, const std::function<T*()>& create)
{
    try {
        global = create();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
    // A constructor that threw after the object was assigned leaves it in the global.
    if (global)
        createdObjects().push_back({global, [&global] { global = nullptr; }});
    order << name;
}

class HintHidePause : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->toolTip().isEmpty())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), w->toolTip(), w, {}, kHintHidePause);
        return true;
    }
};

} // namespace

QStringList CreateWindowObjects()
{
    QStringList order;
    // The data store first: the main window's creation work needs it. It has no parent:
    // it is taken down by TearDown after the windows, never by the application object.
    created<Tdm>(order, QStringLiteral("dm"), dm, [] {
        dm = new Tdm;
        dm->DataModuleCreate();
        return dm;
    });
    created<TfrmMain>(order, QStringLiteral("frmMain"), frmMain, [] { return new TfrmMain; });
    QWidget* owner = frmMain;
#define KESTRO_WINDOW(name, cls)                                                            \
    created<cls>(order, QStringLiteral(#name), name, [owner] { return new cls(owner); });
    KESTRO_WINDOW(frmPreview, TfrmPreview)
    KESTRO_WINDOW(frmNevjegy, TfrmNevjegy)
    KESTRO_WINDOW(frmArchive, TfrmArchive)
    KESTRO_WINDOW(frmEArchive, TfrmEArchive)
    KESTRO_WINDOW(frmCsoportosNyomtatas, TfrmCsoportosNyomtatas)
    KESTRO_WINDOW(frmExcel_in_out, TfrmExcel_in_out)
    KESTRO_WINDOW(frmExpImpProgress, TfrmExpImpProgress)
    KESTRO_WINDOW(frmExportType, TfrmExportType)
    KESTRO_WINDOW(frmXML, TfrmXML)
    KESTRO_WINDOW(frmImportTipusa, TfrmImportTipusa)
    KESTRO_WINDOW(frmLoading, TfrmLoading)
    KESTRO_WINDOW(frmMainXML, TfrmMainXML)
    KESTRO_WINDOW(frmNew, TfrmNew)
    KESTRO_WINDOW(frmExportTipusa, TfrmExportTipusa)
    KESTRO_WINDOW(frmNyito, TfrmNyito)
    KESTRO_WINDOW(frmOpen, TfrmOpen)
    KESTRO_WINDOW(frmSave, TfrmSave)
    KESTRO_WINDOW(frmTorzsek, TfrmTorzsek)
    KESTRO_WINDOW(frmTreeOrig, TfrmTreeOrig)
    KESTRO_WINDOW(frmPartnerImport, TfrmPartnerImport)
    KESTRO_WINDOW(frmXMLAdatok, TfrmXMLAdatok)
    KESTRO_WINDOW(frmXMLReports, TfrmXMLReports)
    KESTRO_WINDOW(frmXMLStat, TfrmXMLStat)
#undef KESTRO_WINDOW
    return order;
}

void TearDown()
{
    // Reverse order: every window (and the views in it) goes while the data store it
    // shows still stands, and the store goes last, while the application object still
    // runs, so no signal of a closing table reaches a view or a timer after their time.
    auto& list = createdObjects();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        delete it->object.data();   // a window its owner took down is null here
        it->forget();
    }
    list.clear();
}

void InstallHintHidePause()
{
    static HintHidePause* filter = nullptr;
    if (!filter) {
        filter = new HintHidePause(qApp);
        qApp->installEventFilter(filter);
    }
}

void RebuildMasterIndexes()
{
    // Each rebuild opens the table exclusively: it fails while another program holds it.
    auto rebuild = [](DbfTable* t, const QString& file, const QString& index, const QString& tag) {
        Tdm::PointTable(t, file, index, tag);
        t->setExclusive(true);
        try {
            t->open();
            t->regenerateIndexes();
            t->close();
        } catch (...) {
            if (t->active())
                t->close();
            t->setExclusive(false);
            throw;
        }
        t->setExclusive(false);
    };
    const QString partner = QStringLiteral("Data\\partner.dbf");
    const QString partnerMdx = QStringLiteral("Data\\partner.mdx");
    rebuild(dm->tblPartner, partner, partnerMdx, QStringLiteral("PARTNER"));
    Tdm::OpenTable(dm->tblPartner, partner, partnerMdx, QStringLiteral("partner"));
    Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
    const QString save = QStringLiteral("Data\\save.dbf");
    const QString saveMdx = QStringLiteral("Data\\save.mdx");
    rebuild(dm->tblSave, save, saveMdx, QStringLiteral("SAVE_1"));
    rebuild(dm->tblSave, save, saveMdx, QStringLiteral("ID_IG"));
    dm->tblModszer->close();
    dm->tblPartner->close();
}

namespace {

const QString kDamagedTable = QStringLiteral(
    "A program nem tud elindulni, mert a(z) %1 tábla sérült vagy hiányzik:\r\n%2\r\n\r\n"
    "Tegye vissza ezt a táblát a legutóbbi biztonsági mentésből (a mentés archivuma "
    "jelszóval védett: a(z) %1 fájl kibontásában az ügyfélszolgálat segít), a program "
    "Data mappájába, a sérült fájl helyére. Utána indítsa újra a programot.");

// Another program holds the file exclusively: what is in it cannot be judged from here,
// and the open that follows names the holder's lock as it always has.
bool heldByAnother(const QString& path)
{
    // Not a plain file (a pipe would block the open): the check that follows says so.
    if (!QFileInfo(path).isFile())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

TableDamage DamagedStartTable()
{
    // Every table the program keeps at Data's root for itself (not the controller's nor
    // the ledger analysis's, which their own windows judge): one it needs must be there
    // and sound; one it makes anew when missing is judged only when it is there.
    for (const KnownTables::Table& t : KnownTables::all()) {
        if (t.atStart == KnownTables::AtStart::Unchecked)
            continue;
        const QString path = AppPaths::path(QStringLiteral("Data\\") + t.name);
        const QFileInfo info(path);
        if (t.atStart == KnownTables::AtStart::MadeAnew && !info.exists() && !info.isSymLink())
            continue;
        if (heldByAnother(path))
            continue;
        const QString problem = TableCheck::problem(path, t.fields);
        if (!problem.isEmpty())
            return {path, problem};
    }
    return {};
}

bool Run()
{
    QApplication::setApplicationName(QStringLiteral("Kestro 26"));
    // What a killed restore, import or backup left is put right before any table opens.
    const QStringList settled = SettleDataFolders();
    if (!settled.isEmpty())
        Dialogs::information(settled.join(QStringLiteral("\r\n\r\n")));
    // A table that cannot serve stops start-up before anything is built on it: one message
    // that names it and says how to put it back, instead of an error from every window
    // that reads it.
    const TableDamage damaged = DamagedStartTable();
    if (!damaged.file.isEmpty()) {
        const QString name = QFileInfo(damaged.file).fileName();
        Dialogs::errorWithDetails(kDamagedTable.arg(name, QDir::toNativeSeparators(damaged.file)),
                                  damaged.reason);
        return false;
    }
    CreateWindowObjects();
    InstallHintHidePause();
    Formats::installProgramFormats();
    try {
        RebuildMasterIndexes();
    } catch (const std::exception& e) {
        if (dm)
            dm->CloseAll();
        Dialogs::error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

} // namespace StartUp
