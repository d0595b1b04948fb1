#pragma once
#include <QAbstractTableModel>
#include <QPointer>

class Dataset;

// A data source (dsrXxx): a table model over a dataset that grids follow.
// Rows are the dataset's visible rows in its current order and filter; the
// columns are its fields (lookups included). Edits go through the dataset's
// edit/post, so its hooks apply. currentRow() follows the cursor and
// setCurrentRow() moves it.
class DbfDataSource : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DbfDataSource(QObject* parent = nullptr);
    explicit DbfDataSource(Dataset* dataset, QObject* parent = nullptr);

    void setDataset(Dataset* dataset); // nullptr: bound to nothing
    Dataset* dataset() const { return m_dataset; }

    int currentRow() const; // -1 when the dataset is closed or empty
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves to the row, edits, sets the field as text and posts; false when a
    // hook refused (the dataset keeps its Edit state) or the value was rejected.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);
    void datasetStateChanged();

private:
    void reset();
    void followCursor();

    QPointer<Dataset> m_dataset;
    int m_rows = 0;
    int m_columns = 0;
    int m_lastRow = -1;
};
