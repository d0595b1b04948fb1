// The online part of the start-up that keeps the installation current.
#include "uMain.h"

#include "core/AppPaths.h"
#include "core/UpdatePackages.h"
#include "core/uDM.h"
#include "platform/ftp/FtpClient.h"
#include "platform/shell/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

const QString kTryAgain =
    QStringLiteral("\r\n\r\nA program a következő indításkor újra megpróbálja.");

// One step of the online part: its error is told and the next step runs.
template <typename F>
void onlineStep(QWidget* parent, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), parent);
    }
}

void tell(QWidget* parent, const QString& error)
{
    if (!error.isEmpty())
        Dialogs::error(error, parent);
}

void tellAll(QWidget* parent, const QStringList& errors)
{
    if (!errors.isEmpty())
        Dialogs::error(errors.join(QStringLiteral("\r\n")), parent);
}

// Fetches, unpacks and migrates one package; its marker appears only when all of that
// went well. False when the package phase has to stop here, so that the packages after
// it never arrive before it.
bool applyPackage(QWidget* parent, FtpClient& ftp, const UpdatePackage& p)
{
    const PackageFetchResult fetched =
        ApplyUpdatePackage(ftp, UpdatePackageServerFolder(p.yearFolder), p.name);
    switch (fetched.outcome) {
    case PackageFetch::AlreadyApplied:
    case PackageFetch::NotOnServer:
        return true;
    case PackageFetch::Failed:
        Dialogs::error(fetched.error + kTryAgain, parent);
        return false;
    case PackageFetch::Unpacked:
        break;
    }
    QStringList errors;
    try {
        errors = MigrateDossiers(p.migration);
    } catch (const std::exception& e) {
        errors << QString::fromUtf8(e.what());
    }
    if (!errors.isEmpty()) {
        DiscardUpdatePackage(p.name);
        Dialogs::error(QStringLiteral("A(z) %1 frissítőcsomag változásai nem kerültek át minden "
                                      "dossziéba:\r\n\r\n")
                               .arg(p.name) +
                           errors.join(QStringLiteral("\r\n")) + kTryAgain,
                       parent);
        return false;
    }
    if (!CommitUpdatePackage(p.name)) {
        DiscardUpdatePackage(p.name);
        Dialogs::error(QStringLiteral("A(z) %1 frissítőcsomag jelölője nem írható a Data "
                                      "mappába.")
                               .arg(p.name) +
                           kTryAgain,
                       parent);
        return false;
    }
    return true;
}

void closePackageTables()
{
    for (DbfTable* t : {dm->tblSave, dm->tblKapcsol, dm->tblTree, dm->tblTreeInsert})
        if (t->active())
            t->close();
}

} // namespace

void TfrmMain::ApplyUpdatePackages(FtpClient& ftp)
{
    auto splash = [this](int position) {
        if (progKestro)
            progKestro->setValue(position);
    };

    // The outside analysis tool, at every online start, and the previous edition's data.
    onlineStep(this, [&] { tell(this, ApplyOutsideToolPackage(ftp)); });
    onlineStep(this, [&] { tell(this, CarryOverPreviousToolData()); });

    // The update packages in their order, each migration right after its own package.
    const QList<UpdatePackage>& list = UpdatePackageList();
    bool stopped = false;
    bool closeTables = false;
    for (int i = 0; i < list.size(); ++i) {
        if (i == kPackagesBeforeSampleClientName)
            onlineStep(this, [] { RestoreSampleClientName(); });
        if (list[i].name == kFirstPackageClosingTables)
            closeTables = true;
        if (!stopped) {
            bool applied = false;
            onlineStep(this, [&] { applied = applyPackage(this, ftp, list[i]); });
            // Also after an unexpected error: no marker, and nothing after it this time.
            if (!applied) {
                DiscardUpdatePackage(list[i].name);
                stopped = true;
            }
        }
        if (closeTables) {
            onlineStep(this, [] { closePackageTables(); });
            QCoreApplication::processEvents();
        }
    }

    // Help and news.
    onlineStep(this, [&] {
        ftp.changeRemoteDir(QStringLiteral("/"));
        ftp.changeRemoteDir(ServiceHelpFolder());
        RefreshServerFile(ftp, QStringLiteral("Kestro26.chm"), QStringLiteral("Data\\Kestro26.chm"));
    });
    splash(10);
    NewsDocumentUpdated = false;
    onlineStep(this, [&] {
        NewsDocumentUpdated = RefreshServerFile(ftp, QStringLiteral("ujdonsag.doc"),
                                                QStringLiteral("Data\\ujdonságok.doc"));
    });
    splash(15);
    splash(20);

    // The controller template, the sample controller and the ledger notes.
    onlineStep(this, [&] {
        RefreshServerFile(ftp, QStringLiteral("orig_sema.7z"), QStringLiteral("Data\\Save\\orig_sema.7z"));
        RefreshServerFile(ftp, QStringLiteral("demo.zs"), QStringLiteral("Data\\Save\\demo.zs"));
        RefreshServerFile(ftp, QStringLiteral("xml_ujdonsagok.doc"),
                          QStringLiteral("Data\\xml_ujdonsagok.doc"));
    });

    // The progress table, and the one-time conversion of old attachment rows.
    const QString progress = AppPaths::path(QStringLiteral("Data\\progress.dbf"));
    onlineStep(this, [&] {
        if (!QFileInfo::exists(progress) && ftp.isConnected())
            ftp.download(QStringLiteral("progress.dbf"), progress);
    });
    onlineStep(this, [&] {
        if (QFileInfo::exists(progress))
            AttachmentNodeSync();
    });
    splash(23);

    onlineStep(this, [&] { tellAll(this, ApplyEveryStartTreeCaptions()); });
    splash(24);
}
