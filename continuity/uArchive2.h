#pragma once
// The e-archive: a finished dossier's documents collected into the client's "eArchive"
// folder, then packed with the auditor's password into a time-stamped folder beside a
// PDF register that names the archive, gives its SHA-512 digest and lists its documents.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <stdexcept>

class DbGrid;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TextControl;

// The file routines of the e-archive window. Masks are Windows masks ("*.*" is every
// name) matched whatever the letter case.
namespace EArchiveFiles {

// Raised by CopyFilesByMask when its source folder is missing; what() is the message
// shown to the user (UTF-8).
class MissingFolderError : public std::runtime_error
{
public:
    explicit MissingFolderError(const QString& folder);
    QString message() const { return QString::fromUtf8(what()); }
};

bool MatchesMask(const QString& name, const QString& mask);

// Copies every entry of source matching the mask to the same name in target, replacing
// what is there; entries that cannot be copied (folders) are passed over. The bar counts
// the entries. Creates target (one level) when missing.
void CopyFilesByMask(const QString& source, const QString& target, const QString& mask,
                     QProgressBar* bar);
// Deletes every entry of folder matching the mask; each failure is told and passed over.
void DeleteFilesByMask(const QString& folder, const QString& mask);
// Deletes the plain files of a folder (sub-folders and hidden files stay).
void DeleteFolderFiles(const QString& folder);
// Names of the sub-folders matching the mask (withFolders) and of the non-folder entries
// matching it (withFiles), sorted by name.
QStringList ListFolder(const QString& folder, const QString& mask, bool withFolders,
                       bool withFiles);
// The sub-folder matching the mask with the latest change time (the later listed on a
// tie), as a full path; empty when there is none.
QString NewestSubfolder(const QString& folder, const QString& mask);
// Asks for the archive's password; false when cancelled or left empty (the latter told).
bool AskArchivePassword(QString& password);

} // namespace EArchiveFiles

class TfrmEArchive : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEArchive(QWidget* parent = nullptr);

    QLabel* ghDossziek = nullptr;
    DbGrid* grdOpen = nullptr;
    QPushButton* btnAthelyez = nullptr;
    QPushButton* btnArchivalas = nullptr;
    QPushButton* btnKilepes = nullptr;
    QPushButton* btnE = nullptr;
    QPushButton* btnA = nullptr;
    QToolButton* sbtnUgras = nullptr;
    QTabWidget* pgInfoPage = nullptr;
    TextControl* txNews = nullptr;
    TextControl* txeArchive = nullptr;
    QGroupBox* gbAthelyezes = nullptr;
    QProgressBar* pgAthelyezes = nullptr;

    void FormShow();
    void btnAthelyezClick();
    void btnArchivalasClick();
    void btnKilepesClick();
    void grdOpenCellClick();
    void btnEClick();
    void btnAClick();
    void sbtnUgrasClick();

    // The window state of the selected register row.
    struct DossierState
    {
        QString id, from, to, methodCode, balanceDate, clientName;
        QString dossierFolder, documentsFolder, eArchiveFolder;
    };
    const DossierState& state() const { return m_state; }
    // The archive folder of the last successful archiving run.
    QString lastArchiveFolder() const { return m_lastArchiveFolder; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool readSelectedRow();
    void rememberSelectedRow();
    void setWorking(bool working);
    void prepare();
    QString archive(const QString& password, const QDateTime& when);
    void renameTextDocuments(const DossierState& row);
    void renameAttachmentCopies(const DossierState& row);
    void openFolder(const QString& folder);

    DossierState m_state;
    QString m_auditorChamberId;
    QString m_lastArchiveFolder;
};

extern TfrmEArchive* frmEArchive;
