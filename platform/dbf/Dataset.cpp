/*
 * Gives a cursor, an edit buffer and field access over the records of a store. m_view lists the
 * record numbers of the visible rows in display order; m_cur is the record the cursor stands on,
 * and m_pos is its remembered place in m_view. The view is built when first needed and again when
 * the store's generation differs from m_viewGeneration. edit() or append() fills m_buffer, the
 * fields change it, and post() writes it to the store or cancel() drops it. Moves first settle a
 * pending edit through checkBrowseMode().
 */
#include "platform/dbf/Dataset.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFilter.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/RecordStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::~Dataset() = default;

// ---------------------------------------------------------------- open state

void Dataset::open()
{
    // There is no store to open at this level: a dataset becomes active when attachStore() is
    // given one.
    throw DbfError(QStringLiteral("Ez az adathalmaz önállóan nem nyitható meg"), objectLabel());
}

// A pending edit is cancelled, not posted. beforeClose runs while the store is still attached, so
// it can read rows, and if it throws the dataset stays open.
void Dataset::close()
{
    if (!active())
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    if (beforeClose)
        beforeClose(*this);
    detachStore();
}

void Dataset::setActive(bool on)
{
    if (on)
        open();
    else
        close();
}

void Dataset::setReadOnly(bool on)
{
    m_readOnly = on;
}

// Names the dataset in error messages: the file while a store is attached, otherwise the object
// name.
QString Dataset::objectLabel() const
{
    return m_store ? m_store->fileName() : objectName();
}

// Lookup fields stand after the stored ones in m_fields, so this count is also the index of the
// first lookup field; lookupValue() relies on that. A closed dataset has no store to ask and works
// it out from its own lists.
int Dataset::storedFieldCount() const
{
    return m_store ? int(m_store->fields().size()) : int(m_fields.size() - m_lookups.size());
}

// Stored fields come first, in the store's order, then the lookup fields in the order of
// m_lookups. Lookup fields are created anew each time, so a pointer to one must not be kept across
// a reopening or addLookupField().
void Dataset::buildFields()
{
    const QList<FieldDef>& defs = m_store->fields();
    std::vector<std::unique_ptr<DbfField>> fields;
    // keep field objects (and what callers attached to them) when the layout is unchanged
    auto reuse = [&](int i, const FieldDef& def) -> std::unique_ptr<DbfField> {
        // The field at the same position must have the same name and type. Its definition is still
        // replaced, since the length or the decimals may have changed. Moving it out leaves a null
        // in m_fields, hence the null test.
        if (i < int(m_fields.size()) && m_fields[i] && !m_fields[i]->m_lookup
            && m_fields[i]->m_def.name == def.name && m_fields[i]->m_def.type == def.type) {
            m_fields[i]->m_def = def;
            return std::move(m_fields[i]);
        }
        return std::make_unique<DbfField>(this, i, def);
    };
    for (int i = 0; i < defs.size(); ++i)
        fields.push_back(reuse(i, defs[i]));
    for (size_t k = 0; k < m_lookups.size(); ++k) {
        FieldDef def;
        def.name = m_lookups[k].name.toUpper();
        def.type = FieldType::Character;
        def.length = m_lookups[k].length;
        auto f = std::make_unique<DbfField>(this, int(fields.size()), def);
        f->m_lookup = true;
        fields.push_back(std::move(f));
    }
    m_fields = std::move(fields);
    for (auto& f : m_fields) {
        // Hooks are stored by upper-case name and put back here, because a newly made field object
        // has none.
        const QString key = f->fieldName().toUpper();
        if (m_validateHooks.contains(key))
            f->onValidate = m_validateHooks.value(key);
        if (m_changeHooks.contains(key))
            f->onChange = m_changeHooks.value(key);
    }
}

// Fields are built before the view, and the view before any signal or hook, so a listener finds
// the dataset ready with the cursor on its first row. afterOpen runs before afterScroll.
void Dataset::attachStore(std::shared_ptr<RecordStore> store)
{
    m_store = std::move(store);
    buildFields();
    m_state = State::Browse;
    m_cur = -1;
    m_pos = -1;
    m_modified = false;
    invalidateView();
    // Binding the filter or reading the first rows can throw. The store is then released and the
    // state set back, so that a failed opening does not leave a dataset that claims to be active.
    try {
        if (m_filtered && m_filter)
            m_filter->bind(*m_store, objectLabel());
        // One row is enough to place the cursor; a view that grows on demand leaves the rest of
        // the file for later.
        growView(1);
    } catch (...) {
        m_store.reset();
        m_state = State::Inactive;
        throw;
    }
    if (!m_view.empty()) {
        m_pos = 0;
        m_cur = m_view[0];
    }
    m_bof = true;
    m_eof = m_view.empty();
    emitState();
    emitRows();
    if (afterOpen)
        afterOpen(*this);
    if (afterScroll)
        afterScroll(*this);
}

// The field objects and the filter are kept, so hooks and lookup definitions are still there at
// the next opening. Everything that holds record numbers is reset, since those numbers mean
// nothing in another store.
void Dataset::detachStore()
{
    m_store.reset();
    m_state = State::Inactive;
    // A closed dataset holds no row view: clear() would keep the capacity, millions of rows
    // after a large query.
    std::vector<int>().swap(m_view);
    m_viewValid = false;
    m_cur = -1;
    m_pos = -1;
    m_eof = m_bof = true;
    m_buffer.clear();
    m_memoEdits.clear();
    m_lookupCache.clear();
    m_lookupCacheFields.clear();
    emitState();
    emitRows();
}

void Dataset::checkActive() const
{
    if (!active())
        throw DbfError(QStringLiteral("A művelet zárt táblán nem végezhető el"), objectLabel());
}

void Dataset::checkWritable() const
{
    if (m_readOnly || !m_store || !m_store->writable())
        throw DbfError(QStringLiteral("A tábla csak olvasható, nem módosítható"), objectLabel());
}

// The same conditions as checkActive() and checkWritable() together, as an answer instead of an
// exception.
bool Dataset::canModify() const
{
    return active() && !m_readOnly && m_store && m_store->writable();
}

// ---------------------------------------------------------------- view

void Dataset::invalidateView()
{
    m_viewValid = false;
}

bool Dataset::recordVisible(const char* record) const
{
    // The first byte of a dBase record is its deletion flag, '*' for deleted. It is tested before
    // the filter, so a deleted row stays hidden whatever the filter says.
    if (record[0] == '*')
        return false;
    return !(m_filtered && m_filter) || m_filter->matches(record);
}

QByteArray Dataset::orderKeyOf(const char*) const
{
    // An empty key for every record makes the keys before and after a write equal, so post() sees
    // no move in the order.
    return QByteArray();
}

void Dataset::orderRows(std::vector<int>&) const {}

void Dataset::collectRows(std::vector<int>& rows) const
{
    const int n = m_store->count();
    rows.reserve(n);
    if (m_filtered && m_filter) {
        for (int r = 0; r < n; ++r)
            if (recordVisible(m_store->record(r)))
                rows.push_back(r);
    } else {
        for (int r = 0; r < n; ++r) // the deleted flag alone: very wide rows are not read whole
            if (!m_store->isDeleted(r))
                rows.push_back(r);
    }
    // Ordering comes after the filter, so only the rows that are kept have to be sorted.
    orderRows(rows);
}

// Every reader of m_view goes through here first. The view is rebuilt after invalidateView(), or
// when the store's generation shows that records changed without the view being adjusted.
void Dataset::ensureView() const
{
    if (!m_store)
        return;
    if (m_viewValid && m_viewGeneration == m_store->generation())
        return;
    // The filter may still be bound to an earlier store, or to none if it was set while the
    // dataset was closed.
    if (m_filtered && m_filter && !m_filter->boundTo(m_store.get()))
        m_filter->bind(*m_store, objectLabel());
    m_view.clear();
    if (viewGrowsOnDemand()) {
        // nothing is read now: the rows are found as positions are asked for
        m_scanned = 0;
        m_viewComplete = m_store->count() == 0;
    } else {
        collectRows(m_view);
        m_viewComplete = true;
    }
    m_viewValid = true;
    m_viewGeneration = m_store->generation();
    // Tells apart two views built at the same store generation, for instance before and after a
    // filter change. The lookup cache and the read-ahead window compare it. m_pos is dropped
    // because the rows may now stand elsewhere; currentPosition() finds m_cur again.
    ++m_viewBuilds;
    m_pos = -1;
}

const std::vector<int>& Dataset::visibleRows() const
{
    // No view can reach this size, so growView() runs to the last record. On a large file this is
    // the costly call that most moves avoid.
    growView(std::numeric_limits<size_t>::max());
    return m_view;
}

// Tells whether the view has at least this many rows, reading further if needed. To learn whether
// position p exists, ask for p + 1.
bool Dataset::growView(size_t rows) const
{
    ensureView();
    if (m_view.size() >= rows || m_viewComplete)
        return m_view.size() >= rows;
    // a stretch of records at a time: the file is read forward in large
    // blocks, and a reader right behind finds its rows still in the cache
    constexpr int kStretch = 256;
    const int n = m_store->count();
    const bool filtered = m_filtered && m_filter;
    // m_scanned is the first record not yet looked at. A stretch is finished even when the wanted
    // row turns up early, so the view may hold more rows than asked for. Records are taken in
    // rising order, which keeps a growing view sorted by record number.
    while (m_view.size() < rows && m_scanned < n) {
        const int end = std::min(n, m_scanned + kStretch);
        for (int r = m_scanned; r < end; ++r)
            if (filtered ? recordVisible(m_store->record(r)) : !m_store->isDeleted(r))
                m_view.push_back(r);
        m_scanned = end;
    }
    m_viewComplete = m_scanned >= n;
    return m_view.size() >= rows;
}

// Fetches the records at and after a position before they are read one by one. The position must
// lie inside the view. The window covers m_aheadBatch positions and ends just before m_aheadEnd.
void Dataset::readAheadFrom(int position) const
{
    const bool sameView = m_aheadGeneration == m_viewGeneration && m_aheadBuild == m_viewBuilds;
    if (sameView && position < m_aheadEnd && position >= m_aheadEnd - m_aheadBatch)
        return;
    constexpr int kFirstBatch = 64;
    // a short walk (a few rows after a search) reads little; a whole scan soon reads in large batches
    m_aheadBatch = sameView && position == m_aheadEnd ? std::min(m_aheadBatch * 2, 1 << 22) : kFirstBatch;
    const int n = int(std::min<size_t>(size_t(m_aheadBatch), m_view.size() - size_t(position)));
    const int taken = m_store->readAhead(m_view.data() + position, n);
    // The store may take fewer rows than offered, and the window then covers just those. At least
    // one is counted, so the window still moves forward when nothing was taken.
    m_aheadEnd = position + std::max(taken, 1);
    m_aheadBatch = std::max(taken, 1);
    m_aheadGeneration = m_viewGeneration;
    m_aheadBuild = m_viewBuilds;
}

void Dataset::scanThrough(int recno) const
{
    ensureView();
    // Asking for one row more moves the scan on by at least one stretch, so the loop ends once the
    // record has been passed or the file is finished.
    while (!m_viewComplete && m_scanned <= recno)
        growView(m_view.size() + 1);
}

// m_cur is the truth and m_pos a remembered answer, used only while the view still holds m_cur at
// that place. Returns -1 for an empty view; after that test the view has a row, so size() - 1
// cannot wrap around.
int Dataset::currentPosition() const
{
    if (!m_store)
        return -1;
    if (!growView(1))
        return -1;
    if (m_pos >= 0 && m_pos < int(m_view.size()) && m_view[m_pos] == m_cur)
        return m_pos;
    if (m_cur >= 0 && viewGrowsOnDemand()) {
        // record order: the view is sorted, and read far enough to hold the row
        scanThrough(m_cur);
        // In a view of records 2, 5, 9, if 5 disappears the search gives index 1, where 9 now
        // stands. If 9 was the lost one, the index is past the end and the last row is taken.
        const auto it = std::lower_bound(m_view.begin(), m_view.end(), m_cur);
        size_t at = size_t(it - m_view.begin());
        if (it == m_view.end() || *it != m_cur)
            growView(at + 1); // the row left the view: the cursor stands on the row after it
        m_pos = int(std::min(at, m_view.size() - 1));
        return m_pos;
    }
    if (m_cur >= 0) {
        // A view ordered by keys is not sorted by record number, so the row has to be searched for
        // from the start.
        const auto it = std::find(m_view.begin(), m_view.end(), m_cur);
        if (it != m_view.end()) {
            m_pos = int(it - m_view.begin());
            return m_pos;
        }
        if (naturalOrder()) {
            // the row left the view: the cursor stands on the row after it
            const auto after = std::upper_bound(m_view.begin(), m_view.end(), m_cur);
            m_pos = after == m_view.end() ? int(m_view.size()) - 1 : int(after - m_view.begin());
            return m_pos;
        }
    }
    // In a key order the place of a vanished row is not known here. The old position is kept
    // within bounds, and after a rebuild, where it is -1, the first row is taken.
    m_pos = std::clamp(m_pos, 0, int(m_view.size()) - 1);
    return m_pos;
}

void Dataset::setCurrentPosition(int pos)
{
    // Sets both halves of the cursor together. A position outside the view leaves no current
    // record, and nothing is signalled.
    m_pos = pos;
    m_cur = pos >= 0 && pos < int(m_view.size()) ? m_view[pos] : -1;
}

void Dataset::moveToPosition(int position)
{
    ensureView();
    setCurrentPosition(position);
    m_bof = m_eof = false;
    scrolled();
}

// ---------------------------------------------------------------- navigation

void Dataset::checkBrowseMode()
{
    // A changed row is posted and an untouched one is cancelled, so leaving a new row without
    // filling it in adds no record. If the post throws, the calling method ends before the cursor
    // moves.
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void Dataset::scrolled()
{
    // The signal is held back while controls are disabled, but the hook runs in either case.
    emitCurrent();
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::first()
{
    checkBrowseMode();
    growView(1);
    setCurrentPosition(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    scrolled();
}

void Dataset::last()
{
    checkBrowseMode();
    // The last row is known only when the whole file has been scanned.
    visibleRows();
    setCurrentPosition(int(m_view.size()) - 1);
    m_bof = m_view.empty();
    m_eof = true;
    scrolled();
}

void Dataset::next()
{
    checkBrowseMode();
    const int pos = currentPosition();
    // Position pos + 1 exists when the view has pos + 2 rows. At the last row the cursor stays
    // where it is and only m_eof is set, which is what ends a "while not eof" loop; no scroll is
    // reported.
    if (pos >= 0 && growView(size_t(pos) + 2)) {
        // In natural order the records are read forward anyway; in another order neighbouring rows
        // may lie far apart in the file.
        if (!naturalOrder())
            readAheadFrom(pos + 1);
        setCurrentPosition(pos + 1);
        m_eof = m_bof = false;
        scrolled();
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    checkBrowseMode();
    const int pos = currentPosition();
    if (pos > 0) {
        setCurrentPosition(pos - 1);
        m_eof = m_bof = false;
        scrolled();
    } else {
        m_bof = true;
    }
}

// Returns the signed number of rows really moved. From position 3 of 5 rows a distance of 4 stops
// at position 4, returns 1 and sets m_eof; a distance of 1 reaches the same row without setting
// it.
int Dataset::moveBy(int distance)
{
    checkBrowseMode();
    const int pos = currentPosition();
    if (pos < 0) {
        m_eof = m_bof = true;
        return 0;
    }
    if (distance > 0)
        growView(size_t(pos) + size_t(distance) + 1);
    // Added in 64 bits so that a very large distance cannot overflow before it is clamped.
    const int target = int(std::clamp<qint64>(qint64(pos) + distance, 0, qint64(m_view.size()) - 1));
    const int moved = target - pos;
    if (moved != 0) {
        setCurrentPosition(target);
        scrolled();
    }
    m_eof = distance > 0 && moved < distance;
    m_bof = distance < 0 && moved > distance;
    return moved;
}

bool Dataset::eof() const
{
    if (!active())
        return true;
    // The stored flag can be out of date when the rows have disappeared since the last move, so an
    // empty view also counts as the end. While a row is being inserted the view is not asked.
    return m_eof || (m_state == State::Browse && !growView(1));
}

bool Dataset::bof() const
{
    if (!active())
        return true;
    return m_bof || (m_state == State::Browse && !growView(1));
}

bool Dataset::isEmpty() const
{
    // A new row being filled in counts as content even when no record is visible yet.
    return !active() || (!growView(1) && m_state != State::Insert);
}

int Dataset::recordCount() const
{
    // Needs the complete view, so on a view that grows on demand it scans the rest of the file.
    return active() ? int(visibleRows().size()) : 0;
}

int Dataset::recNo() const
{
    // A position in the view counted from 1, not the record's number in the file. An empty view
    // gives 0, because currentPosition() is -1.
    if (!active() || m_state == State::Insert)
        return 0;
    return currentPosition() + 1;
}

void Dataset::setRecNo(int recNo)
{
    checkBrowseMode();
    // A number past the end is not refused: with 3 rows, 99 goes to the third and 0 to the first.
    // Only an empty view leaves the cursor alone.
    if (!growView(size_t(std::max(recNo, 1))) && m_view.empty())
        return;
    moveToPosition(std::clamp(recNo, 1, int(m_view.size())) - 1);
}

Dataset::Bookmark Dataset::bookmark() const
{
    // The bookmark is the record number in the store, so it stays usable when the order or the
    // filter changes.
    return active() ? m_cur : -1;
}

bool Dataset::bookmarkValid(Bookmark b) const
{
    if (!active() || b < 0 || b >= m_store->count())
        return false;
    // A record that was deleted or filtered out since the bookmark was taken is no longer a valid
    // target.
    return recordVisible(m_store->record(b));
}

void Dataset::gotoBookmark(Bookmark b)
{
    checkBrowseMode();
    if (!bookmarkValid(b))
        throw DbfError(QStringLiteral("A rekord nem található"), objectLabel());
    m_cur = b;
    // The place in the view is not searched for now; currentPosition() works it out when it is
    // first needed.
    m_pos = -1;
    m_eof = m_bof = false;
    scrolled();
}

// ---------------------------------------------------------------- fields

DbfField& Dataset::field(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw DbfError(QStringLiteral("A(z) %1. mező nem létezik").arg(index), objectLabel());
    return *m_fields[index];
}

DbfField* Dataset::findField(const QString& name) const
{
    // Stored fields stand first, so a stored field wins over a lookup field of the same name.
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

DbfField& Dataset::fieldByName(const QString& name) const
{
    if (DbfField* f = findField(name))
        return *f;
    throw DbfError(QStringLiteral("A(z) '%1' mező nem található").arg(name), objectLabel());
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields)
        names << f->fieldName();
    return names;
}

QList<FieldDef> Dataset::fieldDefs() const
{
    // The stored layout only: lookup fields are not in it, and a closed dataset returns an empty
    // list.
    return m_store ? m_store->fields() : QList<FieldDef>();
}

void Dataset::addLookupField(const LookupFieldDef& def)
{
    // Key fields of the two datasets are paired by their place in the lists, so both must have the
    // same, non-zero length.
    if (def.keyFields.size() != def.lookupKeyFields.size() || def.keyFields.isEmpty())
        throw DbfError(QStringLiteral("A(z) %1 kereső mező kulcsmezői nem párosíthatók").arg(def.name), objectLabel());
    m_lookups.push_back(def);
    // An open dataset rebuilds its whole field list. A closed one has no store to build from and
    // just adds the field at the end, where the next attachStore() will put it again.
    if (active()) {
        buildFields();
        emitRows();
    } else {
        FieldDef fd;
        fd.name = def.name.toUpper();
        fd.length = def.length;
        auto f = std::make_unique<DbfField>(this, int(m_fields.size()), fd);
        f->m_lookup = true;
        m_fields.push_back(std::move(f));
    }
}

void Dataset::setFieldValidate(const QString& fieldName, FieldHook hook)
{
    // Remembered by name as well as set on the field, so a hook may be given before the field
    // exists and is not lost when buildFields() makes a new object.
    m_validateHooks.insert(fieldName.toUpper(), hook);
    if (DbfField* f = findField(fieldName))
        f->onValidate = hook;
}

void Dataset::setFieldChange(const QString& fieldName, FieldHook hook)
{
    m_changeHooks.insert(fieldName.toUpper(), hook);
    if (DbfField* f = findField(fieldName))
        f->onChange = hook;
}

int Dataset::currentRecord() const
{
    return active() ? m_cur : -1;
}

// The row the fields read from: the edit buffer during an edit or insert, otherwise the stored
// record. Null when the cursor stands on no record, which callers must test.
const char* Dataset::currentBuffer() const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.constData();
    if (!m_store || m_cur < 0 || m_cur >= m_store->count())
        return nullptr;
    return m_store->record(m_cur);
}

char* Dataset::editBuffer()
{
    // Meant for use after checkEditing(). Outside an edit the buffer may be empty or still hold
    // the row last posted.
    return m_buffer.data();
}

void Dataset::checkEditing(const DbfField& f) const
{
    // A lookup field has no bytes in the record; its value comes from the other dataset.
    if (f.isLookup())
        throw DbfError(QStringLiteral("A(z) '%1' mező nem módosítható").arg(f.fieldName()), objectLabel());
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbfError(QStringLiteral("A tábla nincs szerkesztő vagy beszúró állapotban"), objectLabel());
}

QString Dataset::memoText(int fieldIndex) const
{
    // A changed memo waits in m_memoEdits until post(). The record itself holds only the number of
    // the memo's block, so the buffer cannot show the new text.
    if ((m_state == State::Edit || m_state == State::Insert) && m_memoEdits.contains(fieldIndex))
        return m_memoEdits.value(fieldIndex);
    const char* rec = currentBuffer();
    if (!rec || !m_store)
        return QString();
    const FieldDef& def = m_store->fields()[fieldIndex];
    return m_store->memo(FieldCodec::memoBlock(rec + m_store->fieldOffset(fieldIndex), def.length));
}

void Dataset::setMemoText(int fieldIndex, const QString& text)
{
    // Only sets the text aside; the row is marked as changed by fieldChanged().
    m_memoEdits.insert(fieldIndex, text);
}

void Dataset::fieldChanged(DbfField&)
{
    // This flag decides in checkBrowseMode() whether leaving the row posts it or throws it away.
    m_modified = true;
    emitCurrent();
}

// current must be true only when record is currentBuffer(), since memoText() then reads that row
// and its unsaved memos, not the pointer passed in. An invalid QVariant means the field has no
// value.
QVariant Dataset::valueOf(const char* record, int fieldIndex, bool current) const
{
    if (!record || !m_store)
        return QVariant();
    const DbfField& f = *m_fields[fieldIndex];
    if (f.isLookup())
        return lookupValue(f, record);
    const FieldDef& def = m_store->fields()[fieldIndex];
    if (def.type == FieldType::Memo) {
        QString text;
        if (current)
            text = memoText(fieldIndex);
        else
            text = m_store->memo(FieldCodec::memoBlock(record + m_store->fieldOffset(fieldIndex), def.length));
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return FieldCodec::value(def, record + m_store->fieldOffset(fieldIndex));
}

QString Dataset::textOf(const char* record, int fieldIndex, bool current) const
{
    const QVariant v = valueOf(record, fieldIndex, current);
    if (!v.isValid())
        return QString();
    const DbfField& f = *m_fields[fieldIndex];
    switch (f.type()) {
    case FieldType::Numeric:
    case FieldType::Float:
        return FieldCodec::numberText(v.toDouble(), f.decimals());
    case FieldType::Date:
        return v.toDate().toString(DbfFormats::dateFormat());
    case FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QVariant Dataset::lookupValue(const DbfField& f, const char* record) const
{
    // The place among the lookup fields is the field's index less the number of stored fields:
    // with 10 stored fields, index 11 uses m_lookups[1].
    const LookupFieldDef& def = m_lookups[f.index() - storedFieldCount()];
    Dataset* other = def.lookupDataset;
    if (!other || !other->active() || !record)
        return QVariant();
    QVariantList keys;
    for (const QString& k : def.keyFields) {
        DbfField* kf = findField(k);
        if (!kf || kf->isLookup())
            return QVariant();
        // Comparing the pointers tells whether this is the row under the cursor, so that an
        // unsaved memo in it is taken into account.
        keys << textOf(record, kf->index(), record == currentBuffer());
    }
    QVariant v = other->lookup(def.lookupKeyFields, keys, def.resultField);
    if (!v.isValid())
        return QVariant();
    QString text = v.toString();
    if (def.length > 0 && text.size() > def.length)
        text.truncate(def.length);
    // Spaces are removed after the cut, because the cut can leave one at the end: "Nagy Anna" at
    // length 5 becomes "Nagy " and then "Nagy".
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Finds the first visible row whose key fields have the given texts, without moving the cursor. A
// closed dataset or lists of different length give an invalid value, while an unknown field
// throws.
QVariant Dataset::lookup(const QStringList& keyFields, const QVariantList& keyValues,
                         const QString& resultField) const
{
    if (!active() || keyFields.size() != keyValues.size())
        return QVariant();
    std::vector<int> idx;
    for (const QString& k : keyFields) {
        DbfField* f = findField(k);
        if (!f || f->isLookup())
            throw DbfError(QStringLiteral("A(z) '%1' mező nem található").arg(k), objectLabel());
        idx.push_back(f->index());
    }
    DbfField& result = fieldByName(resultField);
    // Must come before the cache test: it brings the view and its generation up to date, and the
    // cache is judged against them.
    visibleRows();
    // one hash per field list, rebuilt when the rows changed: grids ask for every row
    const QString cacheFields = keyFields.join(QLatin1Char(';')).toUpper();
    if (m_lookupCacheFields != cacheFields || m_lookupCacheGeneration != m_viewGeneration
        || m_lookupCacheBuild != m_viewBuilds) {
        m_lookupCache.clear();
        for (int r : m_view) {
            QString key;
            for (int i : idx)
                key += textOf(m_store->record(r), i, false) + QChar(0x1F);
            // The first row in view order wins when several share a key.
            if (!m_lookupCache.contains(key))
                m_lookupCache.insert(key, r);
        }
        m_lookupCacheFields = cacheFields;
        m_lookupCacheGeneration = m_viewGeneration;
        m_lookupCacheBuild = m_viewBuilds;
    }
    QString key;
    // The given values must read as textOf() writes the fields, since the comparison is between
    // texts. Trailing spaces do not count.
    for (const QVariant& v : keyValues) {
        QString s = v.toString();
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        key += s + QChar(0x1F);
    }
    const auto it = m_lookupCache.constFind(key);
    if (it == m_lookupCache.constEnd())
        return QVariant();
    return valueOf(m_store->record(*it), result.index(), false);
}

QVariant Dataset::valueAt(int position, int fieldIndex) const
{
    if (!active())
        return QVariant();
    if (position < 0 || !growView(size_t(position) + 1))
        return QVariant();
    const auto& rows = m_view;
    // The row being edited is shown from the buffer, with its unsaved values. An insert must not
    // do this: m_cur then still names the row the cursor stood on before, which has its own
    // values.
    if (rows[position] == m_cur && (m_state == State::Edit))
        return valueOf(currentBuffer(), fieldIndex, true);
    return valueOf(m_store->record(rows[position]), fieldIndex, false);
}

QString Dataset::displayText(int position, int fieldIndex) const
{
    if (!active())
        return QString();
    if (position < 0 || !growView(size_t(position) + 1))
        return QString();
    const auto& rows = m_view;
    if (rows[position] == m_cur && m_state == State::Edit)
        return textOf(currentBuffer(), fieldIndex, true);
    return textOf(m_store->record(rows[position]), fieldIndex, false);
}

// ---------------------------------------------------------------- editing

void Dataset::edit()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // There is nothing to edit in an empty view, so a new row is started instead.
    if (!growView(1)) {
        append();
        return;
    }
    checkWritable();
    if (beforeEdit)
        beforeEdit(*this);
    currentPosition();
    const char* rec = currentBuffer();
    if (!rec)
        throw DbfError(QStringLiteral("Nincs aktuális rekord"), objectLabel());
    // A copy of the record, so the store stays untouched until post() and cancel() has nothing to
    // undo there.
    m_buffer = QByteArray(rec, m_store->recordLength());
    m_memoEdits.clear();
    // post() writes back to this record.
    m_editRecord = m_cur;
    m_modified = false;
    m_state = State::Edit;
    emitState();
}

void Dataset::append()
{
    checkBrowseMode();
    checkWritable();
    if (beforeInsert)
        beforeInsert(*this);
    // After a post the buffer still has the right size and is used again, with every field blanked
    // below; otherwise a new blank record is taken.
    if (m_buffer.size() != m_store->recordLength())
        m_buffer = m_store->blankRecord();
    // A space in the flag byte marks the record as not deleted.
    m_buffer[0] = ' ';
    for (int i = 0; i < m_store->fields().size(); ++i)
        FieldCodec::putBlank(m_store->fields()[i], m_buffer.data() + m_store->fieldOffset(i));
    m_memoEdits.clear();
    // No record exists yet. m_cur is left alone, so a cancelled insert returns to the row it
    // started from.
    m_editRecord = -1;
    m_modified = false;
    // Set before onNewRecord runs, because checkEditing() would refuse the default values it
    // writes. m_modified was cleared earlier, so values set through fieldChanged() count as
    // changes.
    m_state = State::Insert;
    try {
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        m_state = State::Browse;
        m_buffer.clear();
        emitState();
        throw;
    }
    emitState();
    emitCurrent();
    if (afterInsert)
        afterInsert(*this);
}

void Dataset::insert()
{
    // A new record goes to the end of the file in either case, so there is no separate insertion
    // at the cursor.
    append();
}

void Dataset::post()
{
    checkActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Sent before beforePost, so that hook sees whatever the receivers still write into the row.
    emit updateRecord();
    if (beforePost)
        beforePost(*this); // a refusal leaves the row in Edit/Insert with its values
    // Must be read before the store is written, since the write moves its generation on. A view
    // that was already out of date is not patched but left to be rebuilt.
    const bool viewFresh = m_viewValid && m_viewGeneration == m_store->generation();
    // Tells whether the row's new place can be found from its record number or key. If not,
    // m_viewGeneration is left behind and the next ensureView() builds the view again.
    const bool follows = naturalOrder() || orderFollowsChanges();
    int recno;
    if (m_state == State::Insert) {
        recno = m_store->append(m_buffer, m_memoEdits);
        if (viewFresh && follows) {
            // a growing view not read to the end finds the row when it gets there
            const char* rec = m_store->record(recno);
            if (m_viewComplete && recordVisible(rec))
                m_pos = putIntoView(recno, orderKeyOf(rec));
            m_viewGeneration = m_store->generation();
        }
    } else {
        recno = m_editRecord;
        // The old bytes are copied before they are overwritten; they give the row's former
        // visibility and key.
        const QByteArray before(m_store->record(recno), m_store->recordLength());
        m_store->write(recno, m_buffer, m_memoEdits);
        if (viewFresh) {
            const char* after = m_store->record(recno);
            const bool wasVisible = recordVisible(before.constData());
            const bool visible = recordVisible(after);
            const QByteArray keyBefore = orderKeyOf(before.constData());
            const QByteArray keyAfter = orderKeyOf(after);
            // the view stays right unless the row moved in the order or the filter
            if (wasVisible == visible && keyBefore == keyAfter) {
                m_viewGeneration = m_store->generation();
            } else if (!m_viewComplete && recno >= m_scanned) {
                m_viewGeneration = m_store->generation(); // not looked at yet: it is read as it stands now
            } else if (follows) {
                // The row is taken out by its old key before it is put in by the new one, so it is
                // never listed twice.
                if (wasVisible)
                    dropFromView(recno, keyBefore);
                m_pos = visible ? putIntoView(recno, keyAfter) : -1;
                m_viewGeneration = m_store->generation();
            }
        }
    }
    // The cursor follows the posted record even if the filter now hides it. A remembered position
    // that does not hold this record is dropped.
    m_cur = recno;
    if (!(m_pos >= 0 && m_pos < int(m_view.size()) && m_view[m_pos] == recno))
        m_pos = -1;
    m_state = State::Browse;
    m_memoEdits.clear(); // the buffer keeps its memory for the next append
    m_modified = false;
    m_eof = m_bof = false;
    emitState();
    emitRows();
    emitCurrent();
    if (afterPost)
        afterPost(*this);
}

// Binary search for the place of a record in the view's order. With keys A, B, B from records 4,
// 2, 7, a B from record 5 gets slot 2, between records 2 and 7.
size_t Dataset::orderedSlot(int recno, const QByteArray& key) const
{
    if (naturalOrder())
        return size_t(std::lower_bound(m_view.begin(), m_view.end(), recno) - m_view.begin());
    const bool desc = orderDescending();
    // rows before the slot: key before this key, or the same key and an earlier record
    size_t lo = 0, hi = m_view.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int other = m_view[mid];
        const QByteArray k = orderKeyOf(m_store->record(other));
        int c = std::memcmp(k.constData(), key.constData(), size_t(std::min(k.size(), key.size())));
        // When one key is the beginning of the other, the shorter comes first.
        if (c == 0)
            c = k.size() < key.size() ? -1 : (k.size() > key.size() ? 1 : 0);
        // Only the key comparison is turned round; equal keys stay in rising record order in both
        // directions.
        if (desc)
            c = -c;
        if (c < 0 || (c == 0 && other < recno))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void Dataset::dropFromView(int recno, const QByteArray& key)
{
    size_t at = orderedSlot(recno, key);
    // The store already holds the new bytes while the view still lists the row at its old place.
    // If the binary search meets the row itself, it compares the new key and can go astray, so the
    // slot is checked before anything is erased.
    if (at >= m_view.size() || m_view[at] != recno) {
        // not where its key says: look for it
        const auto it = std::find(m_view.begin(), m_view.end(), recno);
        if (it == m_view.end())
            return;
        at = size_t(it - m_view.begin());
    }
    m_view.erase(m_view.begin() + qsizetype(at));
}

int Dataset::putIntoView(int recno, const QByteArray& key)
{
    // An appended record has the highest number, so in natural order it goes to the end without a
    // search.
    if (naturalOrder() && (m_view.empty() || m_view.back() < recno)) {
        m_view.push_back(recno);
        return int(m_view.size()) - 1;
    }
    const size_t at = orderedSlot(recno, key);
    m_view.insert(m_view.begin() + qsizetype(at), recno);
    return int(at);
}

void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // The hook still sees the edit state and the values about to be lost. m_cur was not changed by
    // the edit, so the cursor needs no restoring.
    if (beforeCancel)
        beforeCancel(*this);
    m_state = State::Browse;
    m_buffer.clear();
    m_memoEdits.clear();
    m_modified = false;
    emitState();
    emitCurrent();
    if (afterCancel)
        afterCancel(*this);
}

void Dataset::deleteRecord()
{
    checkActive();
    // A row being inserted is not in the store yet, so dropping it is all there is to delete.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    const int pos = currentPosition();
    if (pos < 0)
        throw DbfError(QStringLiteral("A művelet üres táblán nem végezhető el"), objectLabel());
    checkWritable();
    if (beforeDelete)
        beforeDelete(*this);
    // Unsaved changes are dropped directly, so the cancel hooks do not run for a delete.
    if (m_state == State::Edit) {
        m_state = State::Browse;
        m_buffer.clear();
        m_memoEdits.clear();
        m_modified = false;
    }
    const bool viewFresh = m_viewValid && m_viewGeneration == m_store->generation();
    // The record is only flagged and keeps its number, so the other record numbers in the view
    // stay right.
    m_store->setDeleted(m_cur, true);
    if (viewFresh) {
        m_view.erase(m_view.begin() + pos);
        m_viewGeneration = m_store->generation();
    }
    growView(size_t(pos) + 1); // the row after it, when the view grows as it goes
    const int n = int(m_view.size());
    // The cursor lands on the row that moved into the gap. Deleting position 1 of 5 leaves it at
    // 1; deleting position 4 leaves 4 rows, so it goes back to 3 and m_eof is set.
    setCurrentPosition(n == 0 ? -1 : std::min(pos, n - 1));
    m_eof = n == 0 || pos >= n;
    m_bof = n == 0;
    emitState();
    emitRows();
    if (afterDelete)
        afterDelete(*this);
    scrolled();
}

// ---------------------------------------------------------------- filter

void Dataset::setFilter(const QString& expression)
{
    // The new filter is parsed and bound before the old one is replaced, so an expression that
    // throws leaves the dataset as it was. Blank text removes the filter.
    std::unique_ptr<DbfFilter> parsed;
    if (!expression.trimmed().isEmpty())
        parsed = std::make_unique<DbfFilter>(expression);
    if (m_filtered && active() && parsed)
        parsed->bind(*m_store, objectLabel());
    m_filter = std::move(parsed);
    m_filterText = expression;
    if (m_filtered && active()) {
        // The store's generation did not change, so without this the old view would still be taken
        // as valid.
        invalidateView();
        first();
        emitRows();
    }
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    // Bound before the flag changes, so a failure leaves filtering off.
    if (on && active() && m_filter)
        m_filter->bind(*m_store, objectLabel());
    m_filtered = on;
    if (active()) {
        invalidateView();
        first();
        emitRows();
    }
}

// ---------------------------------------------------------------- searching

bool Dataset::matchRow(int recno, const std::vector<int>& fieldIdx, const QVariantList& values,
                       LocateOptions options) const
{
    // Every listed field must match; the first that does not ends the test. Values are compared by
    // the field's type, so a number is matched by value and not by how it is written.
    const char* rec = m_store->record(recno);
    for (size_t i = 0; i < fieldIdx.size(); ++i) {
        const DbfField& f = *m_fields[fieldIdx[i]];
        const QVariant& want = values[int(i)];
        switch (f.type()) {
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Integer: {
            const QVariant have = valueOf(rec, f.index(), false);
            // A blank search value finds only rows where the number is missing, not rows with 0.
            if (!want.isValid() || want.toString().trimmed().isEmpty()) {
                if (have.isValid())
                    return false;
                break;
            }
            double w = 0;
            if (!FieldCodec::parseNumber(want.toString(), &w) || !have.isValid() || have.toDouble() != w)
                return false;
            break;
        }
        case FieldType::Date: {
            const QVariant have = valueOf(rec, f.index(), false);
            // A field without a value gives a null date, and two null dates are equal, so
            // searching for a null QDate finds those rows.
            const QDate w = want.typeId() == QMetaType::QDate ? want.toDate() : FieldCodec::parseDate(want.toString());
            if (have.toDate() != w)
                return false;
            break;
        }
        case FieldType::Logical: {
            bool w = false;
            if (want.typeId() == QMetaType::Bool)
                w = want.toBool();
            else if (!FieldCodec::parseBoolean(want.toString(), &w))
                return false;
            const QVariant have = valueOf(rec, f.index(), false);
            // A logical field without a value matches neither true nor false.
            if (!have.isValid() || have.toBool() != w)
                return false;
            break;
        }
        default: {
            QString have = textOf(rec, f.index(), false);
            QString w = want.toString();
            // Trailing spaces in the search value are ignored. With PartialKey "Kov" finds
            // "Kovács"; without it the whole text must be equal.
            while (w.endsWith(QLatin1Char(' ')))
                w.chop(1);
            const Qt::CaseSensitivity cs = options.testFlag(LocateOption::CaseInsensitive)
                ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (options.testFlag(LocateOption::PartialKey) ? !have.startsWith(w, cs)
                                                            : have.compare(w, cs) != 0)
                return false;
        }
        }
    }
    return true;
}

// Searches from the first row, not from the cursor. When nothing matches the cursor stays where it
// was and no scroll is reported, though a pending edit has already been posted or cancelled.
bool Dataset::locate(const QStringList& fields, const QVariantList& values, LocateOptions options)
{
    checkBrowseMode();
    if (fields.size() != values.size() || fields.isEmpty())
        throw DbfError(QStringLiteral("Keresés: a mezők és az értékek nem párosíthatók"), objectLabel());
    std::vector<int> idx;
    // Names are resolved once, before the scan, so an unknown field throws without reading any
    // row.
    for (const QString& name : fields)
        idx.push_back(fieldByName(name.trimmed()).index());
    // The view grows only as far as the search gets, so an early hit leaves the rest of the file
    // unread.
    for (size_t p = 0; growView(p + 1); ++p) {
        if (matchRow(m_view[p], idx, values, options)) {
            moveToPosition(int(p));
            return true;
        }
    }
    return false;
}

bool Dataset::locate(const QString& fields, const QVariant& values, LocateOptions options)
{
    // Several fields are written as "A;B" and take a list with as many values. Any other value
    // counts as a single one, and the overload above refuses counts that differ.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList list;
    if (values.typeId() == QMetaType::QVariantList)
        list = values.toList();
    else if (values.typeId() == QMetaType::QStringList)
        for (const QString& s : values.toStringList())
            list << s;
    else
        list << values;
    return locate(names, list, options);
}

// ---------------------------------------------------------------- controls

void Dataset::disableControls()
{
    // Calls may be nested: each needs its own enableControls(), and the signals return with the
    // last one. Hooks are not held back.
    ++m_disableCount;
}

void Dataset::enableControls()
{
    // All three signals are sent because nothing records which were held back. A call without a
    // matching disable does nothing.
    if (m_disableCount > 0 && --m_disableCount == 0) {
        emit stateChanged();
        emit rowsChanged();
        emit currentChanged();
    }
}

void Dataset::emitRows()
{
    if (m_disableCount == 0)
        emit rowsChanged();
}

void Dataset::emitState()
{
    if (m_disableCount == 0)
        emit stateChanged();
}

void Dataset::emitCurrent()
{
    if (m_disableCount == 0)
        emit currentChanged();
}
