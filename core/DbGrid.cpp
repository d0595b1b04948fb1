/*
 * Shows a data source's rows in a read-only table and keeps the marked row and the dataset's
 * cursor in step, both ways. DbGridModel stores no cell values: it maps each column to a field
 * index and passes requests on to the source, repeating the source's resets as its own. Cursor
 * moves reach the view through followCursor; clicks and keys reach the dataset through
 * moveCursorTo, which then shows where the cursor ended up. setColumns stores the full widths and
 * fitColumns narrows them on screen only, so they come back when the grid grows.
 */
#include "DbGrid.h"

#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfDataSource.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/ExcelExport.h"

#include <QHeaderView>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>

DbGridModel::DbGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void DbGridModel::setDataSource(DbfDataSource* source)
{
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        // The source's reset is passed on in two halves, so that views let go of their indexes
        // before the rows change. The fields are resolved again between the halves because the
        // dataset may have been opened, closed or exchanged meanwhile.
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { beginResetModel(); });
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
            resolve();
            endResetModel();
        });
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& a, const QModelIndex& b) {
                    // The source's columns are dataset fields, not grid columns, so only the row
                    // range carries over and the full width is reported as changed. With no
                    // columns there would be no valid index to send.
                    if (!m_columns.isEmpty())
                        emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
                });
    }
    resolve();
    endResetModel();
}

void DbGridModel::setColumns(const QList<DbGridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolve();
    endResetModel();
}

// Rebuilds m_fieldIndex with one entry per column, in column order, as data() relies on. Names
// match whatever their case, and if a name occurs twice the later field wins. With no source or a
// closed dataset each entry is -1 and the cells stay blank, while titles still show.
void DbGridModel::resolve()
{
    m_fieldIndex.clear();
    Dataset* ds = m_source ? m_source->dataset() : nullptr;
    const QStringList names = ds && ds->active() ? ds->fieldNames() : QStringList();
    for (const DbGridColumn& c : m_columns) {
        int found = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(c.field, Qt::CaseInsensitive) == 0)
                found = i;
        m_fieldIndex << found;
    }
}

int DbGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int DbGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DbGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_source || index.column() >= m_fieldIndex.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    const int field = m_fieldIndex[index.column()];
    if (field < 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // The row number is the same in both models; only the column is translated. If the second grid
    // column shows the dataset's sixth field, cell (3, 1) is read from the source at (3, 5).
    return m_source->data(m_source->index(index.row(), field), role);
}

QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return QVariant();
}

DbGrid::DbGrid(QWidget* parent) : QTableView(parent)
{
    m_model = new DbGridModel(this);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setFixedWidth(12);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The current row stays marked when the grid loses the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

void DbGrid::setDataSource(DbfDataSource* source)
{
    if (auto* old = m_model->dataSource())
        disconnect(old, nullptr, this, nullptr);
    // The model is connected to the source before the grid is. Slots run in the order of
    // connection, so on a reset the model has its new row count before followCursor checks the row
    // against it.
    m_model->setDataSource(source);
    if (source) {
        connect(source, &DbfDataSource::currentRowChanged, this, &DbGrid::followCursor);
        connect(source, &QAbstractItemModel::modelReset, this,
                [this, source] { followCursor(source->currentRow()); });
        followCursor(source->currentRow());
    }
}

void DbGrid::setColumns(const QList<DbGridColumn>& columns)
{
    m_model->setColumns(columns);
    // The widths are those of the original screen; a title that this screen's font makes
    // wider still shows whole.
    m_widths.clear();
    for (int i = 0; i < columns.size(); ++i) {
        m_widths << std::max(columns[i].width, horizontalHeader()->sectionSizeHint(i));
        setColumnWidth(i, m_widths.last());
    }
    fitColumns();
}

void DbGrid::setFittedColumns(int count)
{
    m_fitted = count;
    // A row count change can alter what the contents need, so a reset fits the columns again. The
    // unique connection keeps a repeated call from fitting twice per reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::fitColumns,
            Qt::UniqueConnection);
    fitColumns();
}

// Example with three fitted columns of 200, 80 and 80 in a room of 300: together they need 360, so
// the later two shrink to their contents, say 50 and 60, and the first gets 300 - 110 = 190. In a
// room of 100 the remainder would be -10, and the first column is held at 40.
void DbGrid::fitColumns()
{
    const int n = std::min(m_fitted, int(m_widths.size()));
    if (n <= 0)
        return;
    int own = 0;
    for (int i = 0; i < n; ++i)
        own += m_widths[i];
    const int room = viewport()->width();
    // An empty grid has no contents to measure, so it keeps the full widths, as does a grid with
    // room enough.
    if (own <= room || m_model->rowCount() == 0) {
        for (int i = 0; i < n; ++i)
            setColumnWidth(i, m_widths[i]);
        return;
    }
    int used = 0;
    for (int i = 1; i < n; ++i) {
        const int width = std::min(m_widths[i], std::max(sizeHintForColumn(i), 24));
        setColumnWidth(i, width);
        used += width;
    }
    setColumnWidth(0, std::clamp(room - used, 40, m_widths[0]));
}

void DbGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void DbGrid::followCursor(int row)
{
    // A row outside the model, such as -1 for no current row, leaves nothing selected.
    if (row < 0 || row >= m_model->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex idx = m_model->index(row, std::max(currentIndex().column(), 0));
    // The current cell is set only when the row differs, and its column is kept, so following the
    // cursor does not throw the user back to the first column.
    if (currentIndex().row() != row)
        setCurrentIndex(idx);
    selectRow(row);
}

void DbGrid::moveCursorTo(int row)
{
    DbfDataSource* src = m_model->dataSource();
    if (!src)
        return;
    try {
        // A refused move is passed over silently and an engine error is shown. Either way the
        // source is asked for its row afterwards, so the selection returns to the record the
        // dataset is really on.
        src->setCurrentRow(row);
    } catch (const DbfAbort&) {
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
    followCursor(src->currentRow());
}

void DbGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (idx.isValid()) {
        // The cursor moves before the signal goes out, so receivers of CellClick read the dataset
        // after the move was tried. A press beside the rows does neither.
        moveCursorTo(idx.row());
        emit CellClick();
    }
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    // The base class first moves the view's current row; the dataset is then taken along. Keys
    // that leave the row unchanged do not touch the cursor.
    QTableView::keyPressEvent(event);
    const QModelIndex idx = currentIndex();
    if (idx.isValid() && m_model->dataSource() && idx.row() != m_model->dataSource()->currentRow())
        moveCursorTo(idx.row());
}

void DbGrid::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    emit KeyUp(event->key(), event->modifiers());
}

// Kinds and alignments get one entry per column, so their positions match the model's columns. A
// column whose field is not found, or any column of a closed dataset, is exported as Text.
ExcelExport::Grid ExcelGridOf(const DbGrid& grid)
{
    ExcelExport::Grid g;
    g.name = grid.objectName();
    DbGridModel* model = grid.gridModel();
    g.model = model;
    DbfDataSource* source = model->dataSource();
    Dataset* ds = source ? source->dataset() : nullptr;
    g.closed = !ds || !ds->active();
    const QList<DbGridColumn>& columns = model->columns();
    for (int c = 0; c < columns.size(); ++c) {
        g.alignments << columns[c].alignment;
        const DbfField* f = ds && ds->active() ? ds->findField(columns[c].field) : nullptr;
        ExcelExport::CellKind kind = ExcelExport::CellKind::Text;
        if (f) {
            switch (f->type()) {
            case FieldType::Numeric:
            case FieldType::Float:
            case FieldType::Integer:
                kind = ExcelExport::CellKind::Number;
                break;
            case FieldType::Date:
                kind = ExcelExport::CellKind::Date;
                break;
            case FieldType::Logical:
            case FieldType::Memo:
                kind = ExcelExport::CellKind::Plain;
                break;
            case FieldType::Character:
                break;
            }
            // Independent of the kind: a numeric field with this tag is listed here and still has
            // the kind Number.
            if (f->Tag == 9)
                g.textColumns << c;
        }
        g.kinds << kind;
    }
    return g;
}
