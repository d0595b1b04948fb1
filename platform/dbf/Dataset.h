#pragma once
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTypes.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class RecordStore;
class DbfFilter;

using DatasetHook = std::function<void(Dataset&)>;

// The cursor shared by tables and query results, shaped like Delphi's TDataSet:
// a current row in the current order and filter, fields by name, the
// Browse/Edit/Insert state machine and the hooks a data store attaches.
//
// A hook refuses by throwing DbfAbort (dbfAbort()): the operation is called
// off and the dataset keeps its state (Edit/Insert with the typed values).
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = int; // physical record number, -1 for none

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // ---- open state
    virtual void open();
    virtual void close();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool on);
    State state() const { return m_state; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // ---- navigation (rows in the current order, filter applied, deleted rows hidden)
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns the distance actually moved
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const;  // rows visible in the current order and filter
    int recNo() const;        // 1-based position of the current row, 0 when none
    void setRecNo(int recNo); // moves to the 1-based position
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b); // DbfError when the row is gone

    // ---- fields
    int fieldCount() const { return int(m_fields.size()); }
    DbfField& field(int index) const;
    DbfField& fieldByName(const QString& name) const; // DbfError when absent
    DbfField* findField(const QString& name) const;   // case-insensitive, nullptr when absent
    QStringList fieldNames() const;
    QList<FieldDef> fieldDefs() const; // stored columns only (no lookups)

    // Adds a lookup field (before open or while open); it stays over close and open.
    void addLookupField(const LookupFieldDef& def);
    // Field hooks kept by name over close and open (fields are rebuilt at open
    // when the file's layout differs); also settable on an open field directly.
    void setFieldValidate(const QString& fieldName, FieldHook hook);
    void setFieldChange(const QString& fieldName, FieldHook hook);

    // ---- editing
    void edit();
    void append();
    void insert(); // dBase has no physical insert: the row is added at the end
    void post();   // writes to the file at once
    void cancel();
    void deleteRecord();
    bool modified() const { return m_modified; }
    bool canModify() const;

    // ---- filter: "FIELD = 'v' or FIELD <> 'w'", and/or/not, parentheses,
    // = <> < > <= >=. Text compared with trailing blanks ignored. The filter
    // stays on the component (over close and open) until it is changed.
    void setFilter(const QString& expression); // DbfError on a syntax error
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // ---- searching
    // Moves to the first row (in the current order) whose fields equal the
    // values; fields separated by ';'. Returns false and stays put when none.
    bool locate(const QString& fields, const QVariant& values, LocateOptions options = {});
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});
    // Value of resultField in the first row matching, without moving; null when none.
    QVariant lookup(const QStringList& keyFields, const QVariantList& keyValues,
                    const QString& resultField) const;

    // ---- reading any visible row without moving (for grids)
    QString displayText(int position, int fieldIndex) const; // position 0-based
    QVariant valueAt(int position, int fieldIndex) const;

    // ---- control updates (data-aware widgets stop following while disabled)
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- hooks
    DatasetHook afterOpen, beforeClose;
    DatasetHook beforeEdit, beforeInsert, afterInsert, onNewRecord;
    DatasetHook beforePost, afterPost, beforeCancel, afterCancel;
    DatasetHook beforeDelete, afterDelete, afterScroll;

signals:
    void stateChanged();  // open, close, edit, insert, post, cancel
    void rowsChanged();   // the visible rows changed (order, filter, post, delete)
    void currentChanged(); // the cursor moved or a field of the current row changed
    // Emitted by post() before beforePost: bound widgets write what the user typed.
    void updateRecord();

protected:
    friend class DbfField;

    // The store behind the cursor, set by a subclass when it opens.
    void attachStore(std::shared_ptr<RecordStore> store);
    void detachStore();
    RecordStore* store() const { return m_store.get(); }
    // Order of the visible rows: subclasses sort; the base keeps record order.
    virtual void orderRows(std::vector<int>& rows) const;
    // The visible rows in their order: the store's visible rows, ordered. A
    // cursor over chosen rows of a store (a query result) lists its own.
    virtual void collectRows(std::vector<int>& rows) const;
    // Called before the cursor writes a row; subclasses refuse (read-only results).
    virtual void checkWritable() const;
    virtual QString objectLabel() const; // file name for messages

    void invalidateView();
    void ensureView() const;
    bool recordVisible(const char* record) const;
    // Sort key of a record in the current order; empty in record order.
    virtual QByteArray orderKeyOf(const char* record) const;
    virtual bool naturalOrder() const { return true; }
    // An ordered view the cursor may keep up to date itself when a row is
    // added or changed (binary search by orderKeyOf, ties in record order)
    // instead of sorting the rows again.
    virtual bool orderFollowsChanges() const { return false; }
    // A view in record order that a cursor may find as it goes instead of
    // looking at every row first: it then holds the visible rows of the
    // records read so far and grows when a position beyond them is asked for.
    virtual bool viewGrowsOnDemand() const { return false; }
    virtual bool orderDescending() const { return false; }
    const std::vector<int>& visibleRows() const; // rebuilt when stale, always whole
    void moveToPosition(int position);           // 0-based in visibleRows()
    int currentPosition() const;                 // -1 when none
    void setEof(bool on) { m_eof = on; }

    // field access for DbfField
    const char* currentBuffer() const;
    char* editBuffer();
    int currentRecord() const;
    QString memoText(int fieldIndex) const;
    void setMemoText(int fieldIndex, const QString& text);
    QVariant lookupValue(const DbfField& f, const char* record) const;
    QVariant valueOf(const char* record, int fieldIndex, bool current) const;
    QString textOf(const char* record, int fieldIndex, bool current) const;
    void checkEditing(const DbfField& f) const;
    void fieldChanged(DbfField& f);

    void checkActive() const;

private:
    void buildFields();
    void checkBrowseMode();
    void scrolled();
    void setCurrentPosition(int pos);
    void resyncAfterChange(int recno);
    // The view (fresh) holds at least rows rows, reading on when it grows on demand.
    bool growView(size_t rows) const;
    // A growing view has looked at every record up to and including recno.
    void scanThrough(int recno) const;
    // A reader walking an ordered view forward: the store reads the next
    // rows of the view together (batches double from a few rows).
    void readAheadFrom(int position) const;
    // Where a row with this key goes in the ordered view (the view is fresh).
    size_t orderedSlot(int recno, const QByteArray& key) const;
    // Takes a row out of the fresh view (its key as it was) / puts it in.
    void dropFromView(int recno, const QByteArray& key);
    int putIntoView(int recno, const QByteArray& key); // returns its position
    bool matchRow(int recno, const std::vector<int>& fieldIdx, const QVariantList& values,
                  LocateOptions options) const;
    void emitRows();
    void emitState();
    void emitCurrent();
    int storedFieldCount() const;

    State m_state = State::Inactive;
    bool m_readOnly = false;
    std::shared_ptr<RecordStore> m_store;
    std::vector<std::unique_ptr<DbfField>> m_fields;
    std::vector<LookupFieldDef> m_lookups;
    QHash<QString, FieldHook> m_validateHooks;
    QHash<QString, FieldHook> m_changeHooks;
    // key -> record of the latest lookup() field list, for lookup fields
    mutable QString m_lookupCacheFields;
    mutable quint64 m_lookupCacheGeneration = 0;
    mutable quint64 m_lookupCacheBuild = 0;
    mutable quint64 m_viewBuilds = 0;
    mutable QHash<QString, int> m_lookupCache;

    // the visible rows, rebuilt lazily when the store or the order changed
    mutable std::vector<int> m_view;
    mutable bool m_viewValid = false;
    mutable quint64 m_viewGeneration = 0;
    mutable int m_pos = -1; // position of m_cur in m_view, -1 unknown
    mutable bool m_viewComplete = true; // false: a growing view has records left to look at
    mutable int m_scanned = 0;          // records a growing view has looked at
    mutable int m_aheadEnd = -1;        // view positions read ahead end here
    mutable int m_aheadBatch = 0;
    mutable quint64 m_aheadGeneration = 0;
    mutable quint64 m_aheadBuild = 0;
    int m_cur = -1;         // physical record under the cursor
    bool m_eof = true;
    bool m_bof = true;

    QByteArray m_buffer; // edit buffer (Edit/Insert)
    QHash<int, QString> m_memoEdits;
    int m_editRecord = -1;
    bool m_modified = false;
    int m_disableCount = 0;

    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<DbfFilter> m_filter;
};
