#include "platform/shell/ProgramLocale.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace ProgramLocale {

void install()
{
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
}

namespace {

// The size, kind and date columns of the file list written again in the default locale;
// the sort stays the file model's own, on the real sizes and times.
class HungarianFileColumns final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() >= 1 && index.column() <= 3) {
            const QModelIndex source = mapToSource(index);
            // Qt's Hungarian texts leave a folder's kind in English.
            if (index.column() == 2)
                return files->isDir(source) ? QStringLiteral("Mappa")
                                            : QIdentityProxyModel::data(index, role);
            if (index.column() == 3) {
                const QDateTime when = files->lastModified(source);
                return when.isValid() ? QLocale().toString(when, QStringLiteral("yyyy.MM.dd. H:mm"))
                                      : QString();
            }
            return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void localiseFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new HungarianFileColumns(&dialog));
}

} // namespace ProgramLocale
