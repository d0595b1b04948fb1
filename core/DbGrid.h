#pragma once
// A read-only data grid over a data source: its own list of columns (field, title, width,
// alignment), whole-row selection that follows the dataset's cursor, and a click that
// moves the cursor.
#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfDataSource.h"

struct DbGridColumn
{
    QString field;
    QString title;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft;
};

class DbGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DbGridModel(QObject* parent = nullptr);
    void setDataSource(DbfDataSource* source);
    DbfDataSource* dataSource() const { return m_source; }
    void setColumns(const QList<DbGridColumn>& columns);
    const QList<DbGridColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void resolve();
    QPointer<DbfDataSource> m_source;
    QList<DbGridColumn> m_columns;
    QList<int> m_fieldIndex;   // column -> field of the dataset, -1 when absent
};

class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    void setDataSource(DbfDataSource* source);
    void setColumns(const QList<DbGridColumn>& columns);
    DbGridModel* gridModel() const { return m_model; }
    // Keeps the first `count` columns inside the grid's width: in a grid narrower than
    // their widths together, a column gets no more than its visible contents need and
    // the first column what is left (its texts cut short); the rest stay beyond, to scroll.
    void setFittedColumns(int count);

signals:
    void CellClick();
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();
    void followCursor(int row);
    void moveCursorTo(int row);
    DbGridModel* m_model = nullptr;
    QList<int> m_widths;   // the columns' own widths
    int m_fitted = 0;
};

namespace ExcelExport { struct Grid; }
// The grid as the Excel export takes it: its name, columns, alignments, the kind of each
// column's field, the text columns (fields with Tag 9) and whether its dataset is open.
ExcelExport::Grid ExcelGridOf(const DbGrid& grid);
