/*
 * Presents a Dataset cursor to Qt views as a table model and passes cell edits back through it.
 * Row and column counts are cached by reset(), and rowCount(), columnCount() and data() work from
 * those copies, while cell text is read from the dataset on demand. Dataset signals drive
 * everything: row changes reset the model, cursor changes go to followCursor(). Model rows are
 * 0-based and recNo() is 1-based, so both directions shift by one.
 */
#include "platform/dbf/DbfDataSource.h"

#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"

namespace {

// Picks the fields whose separator is swapped both ways: stored 12.5 is shown as 12,5, and a typed
// 12,5 goes back as 12.5.
bool isDecimal(const DbfField& f)
{
    return f.type() == FieldType::Numeric || f.type() == FieldType::Float;
}

} // namespace

DbfDataSource::DbfDataSource(QObject* parent) : QAbstractTableModel(parent) {}

DbfDataSource::DbfDataSource(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent)
{
    setDataset(dataset);
}

void DbfDataSource::setDataset(Dataset* dataset)
{
    // Without this, the previous dataset's signals would still reset this model.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (m_dataset) {
        connect(m_dataset, &Dataset::rowsChanged, this, &DbfDataSource::reset);
        connect(m_dataset, &Dataset::currentChanged, this, &DbfDataSource::followCursor);
        connect(m_dataset, &Dataset::stateChanged, this, [this] {
            // Opening or closing alters the counts and needs a full reset; a plain Edit or Post
            // with equal counts skips it, so views keep their selection and scroll position.
            if (!m_dataset || m_dataset->recordCount() != m_rows || m_dataset->fieldCount() != m_columns)
                reset();
            emit datasetStateChanged();
        });
        // The QPointer is already null when destroyed() arrives, so reset() falls to 0 rows and 0
        // columns.
        connect(m_dataset, &QObject::destroyed, this, &DbfDataSource::reset);
    }
    reset();
}

void DbfDataSource::reset()
{
    beginResetModel();
    m_rows = m_dataset && m_dataset->active() ? m_dataset->recordCount() : 0;
    m_columns = m_dataset && m_dataset->active() ? m_dataset->fieldCount() : 0;
    endResetModel();
    followCursor();
}

void DbfDataSource::followCursor()
{
    const int row = currentRow();
    // Repaints the whole row even if the cursor stayed put, since currentChanged also reports a
    // changed field.
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, std::max(m_columns - 1, 0)));
    // Field edits on the same row do not announce a row change.
    if (row != m_lastRow) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

int DbfDataSource::currentRow() const
{
    if (!m_dataset || !m_dataset->active())
        return -1;
    // An empty dataset has recNo() 0, which gives -1.
    return m_dataset->recNo() - 1;
}

void DbfDataSource::setCurrentRow(int row)
{
    if (!m_dataset || !m_dataset->active() || row < 0 || row >= m_dataset->recordCount())
        return;
    if (row != currentRow())
        m_dataset->setRecNo(row + 1);
}

int DbfDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DbfDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DbfDataSource::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    QString text = m_dataset->displayText(index.row(), index.column());
    // Amounts read with the Hungarian decimal comma on screen; the field's own text, as
    // tables, SQL texts and files hold it, keeps its point.
    if (isDecimal(m_dataset->field(index.column())))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QVariant DbfDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataset)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < m_dataset->fieldCount() ? QVariant(m_dataset->field(section).fieldName()) : QVariant();
    return section + 1;
}

Qt::ItemFlags DbfDataSource::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_dataset && index.isValid() && index.column() < m_dataset->fieldCount() && m_dataset->canModify()
        && !m_dataset->field(index.column()).isLookup())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DbfDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_dataset || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        // The dataset edits only its current row, so the cursor must move before edit().
        setCurrentRow(index.row());
        m_dataset->edit();
        DbfField& field = m_dataset->field(index.column());
        QString text = value.toString();
        // A number is typed as it is shown, with a decimal comma.
        if (isDecimal(field))
            text.replace(QLatin1Char(','), QLatin1Char('.'));
        field.setAsString(text);
    } catch (const DbfAbort&) {
        return false;
    } catch (const DbfError&) {
        // Drops the rejected value and leaves Edit, unlike a hook's refusal above.
        m_dataset->cancel();
        return false;
    }
    try {
        m_dataset->post();
    } catch (const DbfAbort&) {
        return false; // the row stays in Edit with the typed value
    }
    return true;
}
