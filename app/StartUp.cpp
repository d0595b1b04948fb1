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
#include "core/Formats.h"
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
#include "platform/shell/Dialogs.h"
#include "workspace/PreviewFrm.h"
#include "workspace/uCsoportosNyomtatas.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <functional>

namespace StartUp {
namespace {

// Shows an error raised while a window object was being created; start-up goes on.
void created(QStringList& order, const QString& name, const std::function<void()>& create)
{
    try {
        create();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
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
    // The data store first: the main window's creation work needs it.
    created(order, QStringLiteral("dm"), [] {
        dm = new Tdm(qApp);
        dm->DataModuleCreate();
    });
    created(order, QStringLiteral("frmMain"), [] { frmMain = new TfrmMain; });
    QWidget* owner = frmMain;
    auto make = [&](const QString& name, const std::function<void()>& f) {
        created(order, name, f);
    };
    make(QStringLiteral("frmPreview"), [&] { frmPreview = new TfrmPreview(owner); });
    make(QStringLiteral("frmNevjegy"), [&] { frmNevjegy = new TfrmNevjegy(owner); });
    make(QStringLiteral("frmArchive"), [&] { frmArchive = new TfrmArchive(owner); });
    make(QStringLiteral("frmEArchive"), [&] { frmEArchive = new TfrmEArchive(owner); });
    make(QStringLiteral("frmCsoportosNyomtatas"),
         [&] { frmCsoportosNyomtatas = new TfrmCsoportosNyomtatas(owner); });
    make(QStringLiteral("frmExcel_in_out"),
         [&] { frmExcel_in_out = new TfrmExcel_in_out(owner); });
    make(QStringLiteral("frmExpImpProgress"),
         [&] { frmExpImpProgress = new TfrmExpImpProgress(owner); });
    make(QStringLiteral("frmExportType"), [&] { frmExportType = new TfrmExportType(owner); });
    make(QStringLiteral("frmXML"), [&] { frmXML = new TfrmXML(owner); });
    make(QStringLiteral("frmImportTipusa"),
         [&] { frmImportTipusa = new TfrmImportTipusa(owner); });
    make(QStringLiteral("frmLoading"), [&] { frmLoading = new TfrmLoading(owner); });
    make(QStringLiteral("frmMainXML"), [&] { frmMainXML = new TfrmMainXML(owner); });
    make(QStringLiteral("frmNew"), [&] { frmNew = new TfrmNew(owner); });
    make(QStringLiteral("frmExportTipusa"),
         [&] { frmExportTipusa = new TfrmExportTipusa(owner); });
    make(QStringLiteral("frmNyito"), [&] { frmNyito = new TfrmNyito(owner); });
    make(QStringLiteral("frmOpen"), [&] { frmOpen = new TfrmOpen(owner); });
    make(QStringLiteral("frmSave"), [&] { frmSave = new TfrmSave(owner); });
    make(QStringLiteral("frmTorzsek"), [&] { frmTorzsek = new TfrmTorzsek(owner); });
    make(QStringLiteral("frmTreeOrig"), [&] { frmTreeOrig = new TfrmTreeOrig(owner); });
    make(QStringLiteral("frmPartnerImport"),
         [&] { frmPartnerImport = new TfrmPartnerImport(owner); });
    make(QStringLiteral("frmXMLAdatok"), [&] { frmXMLAdatok = new TfrmXMLAdatok(owner); });
    make(QStringLiteral("frmXMLReports"), [&] { frmXMLReports = new TfrmXMLReports(owner); });
    make(QStringLiteral("frmXMLStat"), [&] { frmXMLStat = new TfrmXMLStat(owner); });
    return order;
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

bool Run()
{
    QApplication::setApplicationName(QStringLiteral("Kestro 26"));
    // What a killed restore, import or backup left is put right before any table opens.
    const QStringList settled = SettleDataFolders();
    if (!settled.isEmpty())
        Dialogs::information(settled.join(QStringLiteral("\r\n\r\n")));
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
