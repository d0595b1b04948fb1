/*
 * Presents a DBF file as a dataset whose row order comes from an index tag. A tag here is only a
 * definition (fields and options), so the order is computed in memory from the records. Opening
 * reads the tags from the catalogue files, turns the selected one into key parts and then attaches
 * the file as the store. Building the view and the keyed searches both make byte keys through
 * appendKey(), which is why binary search agrees with the sort. The key parts, key length,
 * descending and unique flags must change together, and the view must be invalidated afterwards.
 * The static functions work on whole files by path.
 */
#include "platform/dbf/DbfTable.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/IndexCatalogue.h"
#include "platform/dbf/TableImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

DbfTable::DbfTable(QObject* parent) : Dataset(parent) {}

// Closing has to happen here: once the Dataset destructor runs, m_file and this class's close()
// are out of reach.
DbfTable::~DbfTable()
{
    close();
}

QString DbfTable::objectLabel() const
{
    return m_tableName.isEmpty() ? objectName() : m_tableName;
}

namespace {
// Guards settings that open() acts on; changed under an open table, they would no longer describe
// the file and tags in use.
void requireClosed(const DbfTable& t, const char* what)
{
    if (t.active())
        throw DbfError(QStringLiteral("Nyitott táblán %1 nem módosítható").arg(QString::fromUtf8(what)), t.tableName());
}
} // namespace

void DbfTable::setTableName(const QString& fullPath)
{
    requireClosed(*this, "a fájlnév");
    m_tableName = fullPath;
}

// Replaces the whole list, while addIndexFile() extends it. The first file is special: the given
// definitions repair only that one, and regenerateIndexes() writes only to it.
void DbfTable::setIndexFile(const QString& fullPath)
{
    requireClosed(*this, "az indexfájlok listája");
    m_indexFiles = QStringList{fullPath};
}

void DbfTable::addIndexFile(const QString& fullPath)
{
    requireClosed(*this, "az indexfájlok listája");
    // A file listed twice would put its tags into m_tags twice.
    if (!m_indexFiles.contains(fullPath))
        m_indexFiles << fullPath;
}

void DbfTable::clearIndexFiles()
{
    requireClosed(*this, "az indexfájlok listája");
    m_indexFiles.clear();
}

void DbfTable::setExclusive(bool on)
{
    requireClosed(*this, "a kizárólagos megnyitás");
    m_exclusive = on;
}

// Allowed on an open table too, but m_tags stays as it is until the next open() or
// regenerateIndexes().
void DbfTable::setIndexDefs(const QList<IndexDef>& defs)
{
    m_givenDefs = defs;
}

void DbfTable::registerIndexDefs(const QString& indexFileName, const QList<IndexDef>& defs)
{
    IndexCatalogue::registerDefaults(indexFileName, defs);
}

// Files set explicitly win. The default path is used only when a tag name or definitions were
// given, so a table without either gets an empty list and loadTags() reads nothing.
QStringList DbfTable::catalogueFiles() const
{
    if (!m_indexFiles.isEmpty())
        return m_indexFiles;
    if (!m_indexName.isEmpty() || !m_givenDefs.isEmpty())
        return {IndexCatalogue::defaultPathFor(m_tableName)};
    return {};
}

// An open table answers from the tags it loaded. A closed one reads the catalogues anew without
// repairing them, skips those that cannot be read, and falls back on the given definitions only if
// no tag was found.
QList<IndexDef> DbfTable::indexDefs() const
{
    if (active())
        return m_tags;
    QList<IndexDef> tags;
    const QStringList files = catalogueFiles();
    for (const QString& f : files)
        if (const auto read = IndexCatalogue::read(f))
            tags += *read;
    return tags.isEmpty() ? m_givenDefs : tags;
}

// ---------------------------------------------------------------- keys

std::vector<DbfTable::KeyPart> DbfTable::keyPartsFor(const RecordStore& store, const QStringList& fields,
                                                     bool caseInsensitive, const QString& file)
{
    // The parts follow the order of the field names, and that order decides the significance in
    // the comparison. Callers that only want to check a tag use the exceptions and drop the
    // result.
    std::vector<KeyPart> parts;
    for (const QString& name : fields) {
        const int i = store.fieldIndex(name);
        if (i < 0)
            throw DbfError(QStringLiteral("A(z) %1 indexkulcs-mező nem található").arg(name), file);
        const FieldDef& def = store.fields()[i];
        // A memo field holds just a reference to its text in the record, so its bytes say nothing
        // about the order.
        if (def.type == FieldType::Memo)
            throw DbfError(QStringLiteral("Memómező nem lehet indexkulcs része (%1)").arg(name), file);
        KeyPart p;
        p.offset = store.fieldOffset(i);
        p.fieldLength = def.length;
        p.type = def.type;
        p.caseInsensitive = caseInsensitive;
        // This is the width in the key, not in the record: a Numeric field of 12 characters takes
        // 8 bytes as a double, while a Character field of 12 keeps its 12. A tag on both has keys
        // of 20 bytes.
        switch (def.type) {
        case FieldType::Numeric:
        case FieldType::Float: p.length = 8; break;
        case FieldType::Integer: p.length = 4; break;
        default: p.length = def.length;
        }
        parts.push_back(p);
    }
    return parts;
}

namespace {
// Big-endian bytes that compare like the numbers; an empty field sorts first.
void putSortableDouble(char* out, double v, bool null)
{
    quint64 bits = null ? 0 : std::bit_cast<quint64>(v);
    // Setting the sign bit puts positive numbers above negative ones, and inverting all bits of a
    // negative reverses their order. So -2.0 (C000...) becomes 3FFF..., -1.0 (BFF0...) becomes
    // 400F... and 1.0 (3FF0...) becomes BFF0..., which rise as plain bytes.
    if (!null)
        bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
    // Filled from the last byte backwards, so the most significant byte comes first and memcmp
    // meets it first.
    for (int i = 7; i >= 0; --i, bits >>= 8)
        out[i] = char(bits & 0xFF);
}

// Flipping the sign bit is enough for two's complement: -1 becomes 7FFFFFFF, 0 becomes 80000000
// and 5 becomes 80000005. There is no separate empty value as there is for doubles.
void putSortableInt(char* out, qint32 v)
{
    quint32 bits = quint32(v) ^ 0x80000000u;
    for (int i = 3; i >= 0; --i, bits >>= 8)
        out[i] = char(bits & 0xFF);
}

// A key part keeps the field's width but not its definition, which FieldCodec::number() asks for,
// so a minimal one is made here.
FieldDef numericDef(int length)
{
    FieldDef d;
    d.type = FieldType::Numeric;
    d.length = length;
    return d;
}
} // namespace

// Adds to whatever is in out, so callers reusing a buffer must clear it first. The record must
// have the layout the parts were made from. Keys from the same parts all have the same length,
// which lets the callers compare them with memcmp.
void DbfTable::appendKey(QByteArray& out, const std::vector<KeyPart>& parts, const char* record)
{
    for (const KeyPart& p : parts) {
        const char* src = record + p.offset;
        const qsizetype at = out.size();
        out.resize(at + p.length);
        char* dst = out.data() + at;
        switch (p.type) {
        case FieldType::Numeric:
        case FieldType::Float: {
            const bool null = FieldCodec::isBlank(src, p.fieldLength);
            putSortableDouble(dst, null ? 0 : FieldCodec::number(numericDef(p.fieldLength), src), null);
            break;
        }
        case FieldType::Integer: {
            qint32 v;
            // Copied rather than read through a pointer, because a field can start at an offset
            // that is not aligned for an int.
            std::memcpy(&v, src, 4);
            putSortableInt(dst, v);
            break;
        }
        default:
            // Case is folded byte by byte, so the key keeps the field's width. The order of text
            // is that of its code page bytes.
            if (p.caseInsensitive)
                for (int i = 0; i < p.length; ++i)
                    dst[i] = char(Cp1250::upper(static_cast<unsigned char>(src[i])));
            else
                std::memcpy(dst, src, p.length);
        }
    }
}

// Gives an empty key when no tag is selected.
QByteArray DbfTable::orderKeyOf(const char* record) const
{
    QByteArray key;
    if (!m_keyParts.empty())
        appendKey(key, m_keyParts, record);
    return key;
}

namespace {
#pragma pack(push, 1)
// Packing keeps an entry at 12 bytes; aligning the 64-bit head would normally pad it to 16.
struct SortEntry
{
    quint64 head; // the key's first eight bytes, big-endian: compares like the bytes
    qint32 recno;
};
#pragma pack(pop)

// A key shorter than eight bytes is filled with zeros on the right: the integer key 80 00 00 05
// gives 8000000500000000. Keys in one sort have equal lengths, so the filling never decides a
// comparison.
quint64 keyHead(const char* key, int length)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | (i < length ? static_cast<unsigned char>(key[i]) : 0u);
    return v;
}
} // namespace

// Without a tag the base class gathers the rows; with one, sortRows() picks the visible records
// and orders them in the same pass.
void DbfTable::collectRows(std::vector<int>& rows) const
{
    if (m_keyParts.empty()) {
        Dataset::collectRows(rows);
        return;
    }
    sortRows(rows, true);
}

// Only reorders the rows it is given; unlike collectRows() it does not test whether they are
// visible.
void DbfTable::orderRows(std::vector<int>& rows) const
{
    if (!m_keyParts.empty())
        sortRows(rows, false);
}

// The ordered view in one pass over the file (deleted flag, filter and key
// from one read of each record). The head of each key sorts as a number
// beside the record number; the rest of the key, kept by record number, only
// settles ties: about 12 bytes plus the key's tail per row while it sorts.
void DbfTable::sortRows(std::vector<int>& rows, bool collect) const
{
    const RecordStore* s = store();
    const int n = s->count();
    const int len = m_keyLength;
    // A table written in the order of its tag (a result table filled in index order)
    // needs no sort: one pass finds that out, holding two keys instead of one per row.
    if (collect && !m_descending && !m_unique) {
        // Descending and unique tags are left out of this shortcut because it accepts only rising
        // keys and would keep duplicates.
        QByteArray previous, key;
        bool ordered = true;
        rows.clear();
        rows.reserve(size_t(n));
        for (int r = 0; r < n && ordered; ++r) {
            const char* rec = s->record(r);
            if (!recordVisible(rec))
                continue;
            key.clear();
            appendKey(key, m_keyParts, rec);
            // Equal keys pass, since file order is also how the full sort settles ties. Keys A, B,
            // B, C are accepted as they stand; A, C, B stops at the third, and the rows gathered
            // so far are dropped for the full sort.
            if (!rows.empty() && std::memcmp(previous.constData(), key.constData(), size_t(len)) > 0)
                ordered = false;
            else
                rows.push_back(r);
            // Swapping keeps both buffers in use and avoids copying the key for each record.
            previous.swap(key);
        }
        if (ordered)
            return;
        rows.clear();
    }
    // Up to eight key bytes fit in the head and need no tail; a key of 20 bytes leaves 12.
    const int tail = std::max(0, len - 8);
    std::vector<SortEntry> entries;
    entries.reserve(collect ? size_t(n) : rows.size());
    // Sized by the record count, not by the rows to sort, because a tail is found by its record
    // number. The sort can then move the entries without moving the tails. The memory is not
    // initialised, so only rows passed through take() may be compared.
    std::unique_ptr<char[]> tails(tail > 0 ? new char[size_t(n) * size_t(tail)] : nullptr);
    QByteArray key;
    key.reserve(len);
    auto take = [&](int r, const char* rec) {
        key.clear();
        appendKey(key, m_keyParts, rec);
        entries.push_back({keyHead(key.constData(), len), r});
        if (tail > 0)
            std::memcpy(tails.get() + qsizetype(r) * tail, key.constData() + 8, size_t(tail));
    };
    if (collect) {
        for (int r = 0; r < n; ++r) {
            const char* rec = s->record(r);
            if (recordVisible(rec))
                take(r, rec);
        }
    } else {
        for (int r : rows)
            take(r, s->record(r));
    }
    const char* t = tails.get();
    // Heads that differ settle the order without touching the tails. With no tail, equal heads
    // mean equal keys.
    auto compareKeys = [&](const SortEntry& a, const SortEntry& b) {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        return tail > 0 ? std::memcmp(t + qsizetype(a.recno) * tail, t + qsizetype(b.recno) * tail, size_t(tail)) : 0;
    };
    const bool desc = m_descending;
    // The record number makes the order complete, so std::sort gives the same result each time
    // although it is not stable. Descending turns only the keys round: equal keys still run by
    // rising record number, so the first of them is the lowest.
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
        const int c = compareKeys(a, b);
        if (c != 0)
            return desc ? c > 0 : c < 0;
        return a.recno < b.recno;
    });
    size_t kept = entries.size();
    if (m_unique && !entries.empty()) {
        // a unique tag shows only the first row of each key value
        kept = 1;
        // Compacts in place, comparing with the last entry kept. For keys 5, 5, 7 the second is
        // skipped and the third moves to slot 1, leaving kept at 2. Equal keys are neighbours
        // after the sort, so one pass finds them all.
        for (size_t i = 1; i < entries.size(); ++i)
            if (compareKeys(entries[i], entries[kept - 1]) != 0)
                entries[kept++] = entries[i];
    }
    // Frees the tails before the row list grows, to hold down the peak memory. compareKeys() must
    // not be called after this, as it still points into them.
    tails.reset();
    rows.resize(kept);
    for (size_t i = 0; i < kept; ++i)
        rows[i] = entries[i].recno;
}

// ---------------------------------------------------------------- open

void DbfTable::loadTags()
{
    // In open(), m_file must already be set when this runs, because the repair below asks it
    // whether writing is possible. The tags of several files are joined in the order of the files.
    m_tags.clear();
    m_tagsFile.clear();
    const QStringList files = catalogueFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString& f = files[i];
        auto tags = IndexCatalogue::read(f);
        if (!tags) {
            // a missing or damaged catalogue is rebuilt from the definitions we know
            QList<IndexDef> repair = IndexCatalogue::defaultsFor(f);
            // The definitions given to this table count as belonging to the first catalogue only;
            // the others are repaired from the registered defaults.
            if (i == 0)
                repair = IndexCatalogue::merged(repair, m_givenDefs);
            // With nothing known about the file it adds no tags. That becomes an error only when a
            // tag name is to be selected.
            if (repair.isEmpty())
                continue;
            // On a table that cannot be written, the repaired definitions serve in memory and the
            // catalogue stays as it was.
            if (m_file && m_file->writable() && !readOnly())
                IndexCatalogue::write(f, repair);
            tags = repair;
        }
        if (m_tagsFile.isEmpty())
            m_tagsFile = f;
        m_tags += *tags;
    }
}

// Works on the attached store, so it suits only an open table; open() does the same against the
// file before attaching it. The order is reset first: a blank name means record order, and a
// failed lookup leaves no half-changed key behind.
void DbfTable::selectTag()
{
    m_keyParts.clear();
    m_keyLength = 0;
    m_descending = m_unique = false;
    if (m_indexName.trimmed().isEmpty())
        return;
    const IndexDef* tag = nullptr;
    for (const IndexDef& t : m_tags)
        if (t.name.compare(m_indexName.trimmed(), Qt::CaseInsensitive) == 0)
            tag = &t;
    if (!tag) {
        const QStringList files = catalogueFiles();
        if (m_tags.isEmpty())
            throw DbfError(QStringLiteral("Az indexfájl hiányzik vagy sérült: %1").arg(files.join(QStringLiteral(", "))),
                           m_tableName);
        throw DbfError(QStringLiteral("A(z) '%1' indexcímke nem található").arg(m_indexName), m_tableName);
    }
    m_keyParts = keyPartsFor(*store(), tag->fields, tag->options.testFlag(IndexDef::CaseInsensitive), m_tableName);
    // The sum is the exact length appendKey() produces for a record; sortRows() relies on it when
    // it compares and splits keys.
    for (const KeyPart& p : m_keyParts)
        m_keyLength += p.length;
    m_descending = tag->options.testFlag(IndexDef::Descending);
    m_unique = tag->options.testFlag(IndexDef::Unique);
}

void DbfTable::open()
{
    if (active())
        return;
    if (m_tableName.isEmpty())
        throw DbfError(QStringLiteral("Nincs megadva a tábla neve"));
    std::shared_ptr<DbfFile> file = DbfFile::acquire(m_tableName, m_exclusive, !readOnly());
    // Set before the tags are loaded, since loadTags() consults m_file before it writes a repaired
    // catalogue.
    m_file = file;
    try {
        loadTags();
        m_keyParts.clear();
        if (!m_indexName.trimmed().isEmpty()) {
            // resolve against the file's layout before the cursor goes live
            const IndexDef* tag = nullptr;
            for (const IndexDef& t : m_tags)
                if (t.name.compare(m_indexName.trimmed(), Qt::CaseInsensitive) == 0)
                    tag = &t;
            if (!tag) {
                if (m_tags.isEmpty())
                    throw DbfError(QStringLiteral("Az indexfájl hiányzik vagy sérült: %1")
                                       .arg(catalogueFiles().join(QStringLiteral(", "))),
                                   m_tableName);
                throw DbfError(QStringLiteral("A(z) '%1' indexcímke nem található").arg(m_indexName), m_tableName);
            }
            m_keyParts = keyPartsFor(*file, tag->fields, tag->options.testFlag(IndexDef::CaseInsensitive), m_tableName);
            m_keyLength = 0;
            for (const KeyPart& p : m_keyParts)
                m_keyLength += p.length;
            m_descending = tag->options.testFlag(IndexDef::Descending);
            m_unique = tag->options.testFlag(IndexDef::Unique);
        }
        attachStore(file);
    } catch (...) {
        // Lets go of the file, so a failed open does not keep it in use and another attempt starts
        // afresh.
        m_file.reset();
        m_keyParts.clear();
        throw;
    }
}

// The base class closes first, while the file behind its store is still held here. m_indexName
// stays, so opening again selects the same tag.
void DbfTable::close()
{
    Dataset::close();
    m_file.reset();
    m_tags.clear();
    m_keyParts.clear();
}

void DbfTable::checkWritable() const
{
    if (!readOnly() && m_file)
        m_file->takeUpWriting(); // opened read-only, made writable since
    Dataset::checkWritable();
}

// On a closed table the name is only stored, and open() finds out whether the tag exists. On an
// open one the tag is resolved at once.
void DbfTable::setIndexName(const QString& tag)
{
    if (!active()) {
        m_indexName = tag;
        return;
    }
    // A pending edit is saved while the old order still holds.
    if (state() == State::Edit || state() == State::Insert)
        post();
    const QString old = m_indexName;
    m_indexName = tag;
    try {
        selectTag();
    } catch (...) {
        // selectTag() has already cleared the key parts when it throws, so the old tag is resolved
        // again to put the previous order back before the error goes on.
        m_indexName = old;
        selectTag();
        throw;
    }
    // The row list was sorted by the old key; it is dropped before the signals so that listeners
    // see the new order.
    invalidateView();
    emit rowsChanged();
    emit currentChanged();
}

// The first byte of a DBF record is its deletion mark. With no current record the answer is false.
bool DbfTable::isDeleted() const
{
    const char* rec = currentBuffer();
    return rec && rec[0] == '*';
}

// ---------------------------------------------------------------- keyed search

QByteArray DbfTable::searchKey(const QVariantList& values, int* length) const
{
    if (m_keyParts.empty())
        throw DbfError(QStringLiteral("Nincs aktív index"), m_tableName);
    // Fewer values than key fields are allowed and match the leading fields; a longer list has no
    // fields to go to.
    if (values.isEmpty() || values.size() > int(m_keyParts.size()))
        throw DbfError(QStringLiteral("A kulcsértékek száma hibás"), m_tableName);
    // a record image holding the values, then its key cut to the fields given
    const RecordStore* s = store();
    QByteArray rec = s->blankRecord();
    // The key parts carry offsets but no names, so the fields come from the tag definition again.
    const QStringList tagFields = [&] {
        for (const IndexDef& t : m_tags)
            if (t.name.compare(m_indexName.trimmed(), Qt::CaseInsensitive) == 0)
                return t.fields;
        return QStringList();
    }();
    int len = 0;
    for (int i = 0; i < values.size(); ++i) {
        const int fi = s->fieldIndex(tagFields[i]);
        const FieldDef& def = s->fields()[fi];
        char* p = rec.data() + s->fieldOffset(fi);
        const QVariant& v = values[i];
        switch (def.type) {
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Integer: {
            double d = 0;
            // An empty value is searched for as a blank field. For Numeric and Float that has its
            // own key, below that of zero.
            if (v.isValid() && !v.toString().trimmed().isEmpty()) {
                if (!FieldCodec::parseNumber(v.toString(), &d))
                    throw DbfError(QStringLiteral("'%1' nem érvényes szám").arg(v.toString()), m_tableName);
                FieldCodec::putNumber(def, p, d, m_tableName);
            } else {
                FieldCodec::putBlank(def, p);
            }
            break;
        }
        case FieldType::Date:
            FieldCodec::putDate(p, v.typeId() == QMetaType::QDate ? v.toDate() : FieldCodec::parseDate(v.toString()));
            break;
        case FieldType::Logical: {
            bool b = false;
            if (v.typeId() == QMetaType::Bool)
                FieldCodec::putBoolean(p, v.toBool());
            else if (FieldCodec::parseBoolean(v.toString(), &b))
                FieldCodec::putBoolean(p, b);
            break;
        }
        default:
            FieldCodec::putText(def, p, v.toString());
        }
        // Counted in whole fields: with a tag on a Character field of 10 and a Numeric one, a
        // single value gives 10 of the 18 key bytes. A short text therefore does not match longer
        // texts that merely begin with it.
        len += m_keyParts[i].length;
    }
    QByteArray key;
    // Going through appendKey() gives the values the same case folding and number encoding as the
    // rows.
    appendKey(key, m_keyParts, rec.constData());
    *length = len;
    return key.left(len);
}

// Finds the first position whose key, cut to length, does not come before the one sought; the row
// count means there is none. For rows 10, 20, 20, 30 a search for 20 gives 1, for 25 gives 3 and
// for 35 gives 4. It needs the visible rows in the order of the current tag.
int DbfTable::lowerBound(const QByteArray& key, int length) const
{
    const std::vector<int>& rows = visibleRows();
    const RecordStore* s = store();
    int lo = 0, hi = int(rows.size());
    QByteArray k;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        k.clear();
        appendKey(k, m_keyParts, s->record(rows[mid]));
        int c = std::memcmp(k.constData(), key.constData(), length);
        // In a descending view larger keys come first, so the sign is turned: for rows 30, 20, 10
        // and key 20, the row 30 counts as before it.
        if (m_descending)
            c = -c;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Stops at the first row matching the given values. A miss returns false without moving the
// cursor, though a pending edit has been posted by then.
bool DbfTable::findKey(const QVariantList& keyValues)
{
    checkActive();
    // Posting comes before the view is fetched, because the saved values can change the row's
    // place in the order.
    if (state() == State::Edit || state() == State::Insert)
        post();
    int length = 0;
    const QByteArray key = searchKey(keyValues, &length);
    const std::vector<int>& rows = visibleRows();
    const int pos = lowerBound(key, length);
    if (pos >= int(rows.size()))
        return false;
    QByteArray k;
    appendKey(k, m_keyParts, store()->record(rows[pos]));
    // lowerBound() also stops at the next larger key, so equality has to be tested separately.
    if (std::memcmp(k.constData(), key.constData(), length) != 0)
        return false;
    moveToPosition(pos);
    return true;
}

// Like findKey(), but settles for the next row in tag order: among 10, 20, 30 a search for 25
// lands on 30. Beyond the end it stays on the last row with eof set, and in an empty view it does
// nothing.
void DbfTable::findNearest(const QVariantList& keyValues)
{
    checkActive();
    if (state() == State::Edit || state() == State::Insert)
        post();
    int length = 0;
    const QByteArray key = searchKey(keyValues, &length);
    const std::vector<int>& rows = visibleRows();
    if (rows.empty())
        return;
    const int pos = lowerBound(key, length);
    if (pos >= int(rows.size())) {
        moveToPosition(int(rows.size()) - 1);
        setEof(true);
        return;
    }
    moveToPosition(pos);
}

// ---------------------------------------------------------------- batch

void DbfTable::beginBatch()
{
    checkActive();
    checkWritable();
    m_file->beginBatch();
}

void DbfTable::commitBatch()
{
    checkActive();
    // The pending edit is saved first so that it belongs to the batch being committed.
    if (state() == State::Edit || state() == State::Insert)
        post();
    m_file->commitBatch();
}

void DbfTable::rollbackBatch()
{
    checkActive();
    // The pending edit is dropped, not posted, as it belongs to what is being undone. The view is
    // then rebuilt, since the records and keys it was made from may have changed.
    cancel();
    m_file->rollbackBatch();
    invalidateView();
    first();
    emit rowsChanged();
}

// ---------------------------------------------------------------- maintenance

void DbfTable::regenerateIndexes()
{
    // Gathers the definitions from the first catalogue, the registered defaults and those given to
    // this table; a catalogue that cannot be read counts as empty.
    checkActive();
    QStringList files = catalogueFiles();
    if (files.isEmpty())
        files << IndexCatalogue::defaultPathFor(m_tableName);
    const QString first = files.first();
    QList<IndexDef> tags = IndexCatalogue::read(first).value_or(QList<IndexDef>());
    tags = IndexCatalogue::merged(IndexCatalogue::merged(tags, IndexCatalogue::defaultsFor(first)), m_givenDefs);
    // Runs before the write, so a tag naming an unknown or memo field throws and leaves the
    // catalogue untouched. The case option does not affect this check.
    for (const IndexDef& t : tags)
        keyPartsFor(*store(), t.fields, false, m_tableName); // every key field must exist
    if (!tags.isEmpty())
        IndexCatalogue::write(first, tags);
    // Tags and key are taken afresh from what was written, and only then is the view dropped, so
    // it is rebuilt with the new key.
    loadTags();
    selectTag();
    invalidateView();
    emit rowsChanged();
}

void DbfTable::pack()
{
    checkActive();
    // Tested before anything is posted, so a refusal leaves a pending edit as it was.
    if (!m_exclusive)
        throw DbfError(QStringLiteral("A tábla tömörítéséhez kizárólagos megnyitás szükséges"), m_tableName);
    if (state() == State::Edit || state() == State::Insert)
        post();
    checkWritable();
    m_file->pack();
    invalidateView();
    first();
    emit rowsChanged();
}

// Works on an open or a closed table. An open one loses its pending edit and shows the emptied
// file; a closed one is held exclusively just for this call.
void DbfTable::emptyTable()
{
    if (m_tableName.isEmpty())
        throw DbfError(QStringLiteral("Nincs megadva a tábla neve"));
    if (active()) {
        cancel();
        checkWritable();
        m_file->replaceWith(m_file->emptyImage());
        invalidateView();
        first();
        emit rowsChanged();
        return;
    }
    std::shared_ptr<DbfFile> file = DbfFile::acquire(m_tableName, true);
    file->replaceWith(file->emptyImage());
}

// ---------------------------------------------------------------- whole tables

void DbfTable::createTable(const QString& fullPath, const QList<FieldDef>& fields,
                           const QList<IndexDef>& indexes, const QString& indexFile)
{
    DbfFile::checkNotInUse(fullPath);
    TableImage image(fields, fullPath);
    // check the tags against the layout before anything is written
    MemoryStore layout(image.fields(), fullPath);
    for (const IndexDef& t : indexes) {
        if (t.name.trimmed().isEmpty() || t.fields.isEmpty())
            throw DbfError(QStringLiteral("Név vagy kulcs nélküli indexcímke"), fullPath);
        keyPartsFor(layout, t.fields, false, fullPath);
    }
    QDir().mkpath(QFileInfo(fullPath).absolutePath());
    image.save(fullPath);
    // Only a catalogue at the default path is removed when there are no tags; one named by the
    // caller is left alone.
    const QString catalogue = indexFile.isEmpty() ? IndexCatalogue::defaultPathFor(fullPath) : indexFile;
    if (!indexes.isEmpty())
        IndexCatalogue::write(catalogue, indexes);
    else if (indexFile.isEmpty() && QFileInfo::exists(catalogue))
        QFile::remove(catalogue); // a new table has no tags of the old one
}

bool DbfTable::tableExists(const QString& fullPath)
{
    return QFileInfo(fullPath).isFile();
}

void DbfTable::deleteTable(const QString& fullPath)
{
    if (!QFileInfo::exists(fullPath))
        throw DbfError(QStringLiteral("A tábla nem található"), fullPath);
    DbfFile::checkNotInUse(fullPath);
    const QString memo = TableImage::memoPathFor(fullPath);
    const QString catalogue = IndexCatalogue::defaultPathFor(fullPath);
    // The table goes first: if that fails, its memo file and catalogue are still there and it
    // stays complete.
    if (!QFile::remove(fullPath))
        throw DbfError(QStringLiteral("A tábla nem törölhető"), fullPath);
    if (QFileInfo::exists(memo))
        QFile::remove(memo);
    if (QFileInfo::exists(catalogue))
        QFile::remove(catalogue);
}

// A relative target is placed beside the source, not in the working directory, and .dbf is added
// if it has no suffix: /data/a.dbf copied to b gives /data/b.dbf.
void DbfTable::copyTable(const QString& sourcePath, const QString& target)
{
    QFileInfo targetInfo(target);
    QString targetPath = targetInfo.isRelative() ? QFileInfo(sourcePath).absoluteDir().filePath(target) : target;
    if (QFileInfo(targetPath).suffix().isEmpty())
        targetPath += QStringLiteral(".dbf");
    // Compared after the path is completed, so copying a.dbf to plain a is refused as well.
    if (DbfFile::keyFor(targetPath) == DbfFile::keyFor(sourcePath))
        throw DbfError(QStringLiteral("A tábla önmagára nem másolható"), sourcePath);
    DbfFile::checkNotInUse(targetPath);
    std::shared_ptr<DbfFile> source = DbfFile::acquire(sourcePath, false, false);
    source->writeLiveCopy(targetPath, false);
    const QString sourceCatalogue = IndexCatalogue::defaultPathFor(sourcePath);
    const QString targetCatalogue = IndexCatalogue::defaultPathFor(targetPath);
    if (QFileInfo::exists(sourceCatalogue)) {
        QFile in(sourceCatalogue);
        if (!in.open(QIODevice::ReadOnly))
            throw DbfError(QStringLiteral("Az indexfájl nem olvasható"), sourceCatalogue);
        // The catalogue can be copied as it is, because tags refer to fields by name and not to
        // record positions.
        saveFileAtomically(targetCatalogue, in.readAll());
    } else if (QFileInfo::exists(targetCatalogue)) {
        // A catalogue left from an earlier table at the target would describe fields the copy may
        // not have.
        QFile::remove(targetCatalogue);
    }
}

namespace {
// A source record in the target's layout: fields matched by name, converted
// through their values when the definitions differ.
QByteArray convertRecord(const RecordStore& src, int recno, const RecordStore& dst,
                         const std::vector<int>& map, QHash<int, QString>& memos, const QString& file)
{
    // map gives the source field for each target field, with -1 leaving the target blank. The
    // deletion mark is that of a blank record, so a caller wanting to keep it copies it itself.
    QByteArray out = dst.blankRecord();
    const char* in = src.record(recno);
    for (int i = 0; i < dst.fields().size(); ++i) {
        const FieldDef& d = dst.fields()[i];
        char* p = out.data() + dst.fieldOffset(i);
        FieldCodec::putBlank(d, p);
        const int si = map[i];
        if (si < 0)
            continue;
        const FieldDef& s = src.fields()[si];
        const char* q = in + src.fieldOffset(si);
        // Must come before the test for equal definitions: a memo reference copied as bytes would
        // point into the source's memo file. The text is handed over in memos under the target
        // field's index, for the caller to store with the record.
        if (d.type == FieldType::Memo) {
            memos.insert(i, s.type == FieldType::Memo ? src.memo(FieldCodec::memoBlock(q, s.length))
                                                      : FieldCodec::text(q, s.length));
            continue;
        }
        // Equal definitions allow a byte copy, which keeps the field exactly as it was written.
        if (s.type == d.type && s.length == d.length && s.decimals == d.decimals) {
            std::memcpy(p, q, d.length);
            continue;
        }
        // An empty source field leaves the blank already in place, instead of turning into a zero
        // or some other value.
        if (FieldCodec::isNull(s, q))
            continue;
        switch (d.type) {
        case FieldType::Character:
            FieldCodec::putText(d, p, s.type == FieldType::Memo ? src.memo(FieldCodec::memoBlock(q, s.length))
                                                               : FieldCodec::value(s, q).toString());
            break;
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Integer:
            FieldCodec::putNumber(d, p, FieldCodec::number(s, q), file);
            break;
        case FieldType::Date:
            FieldCodec::putDate(p, s.type == FieldType::Date ? FieldCodec::date(q)
                                                             : FieldCodec::parseDate(FieldCodec::text(q, s.length)));
            break;
        case FieldType::Logical:
            FieldCodec::putBoolean(p, FieldCodec::boolean(q));
            break;
        case FieldType::Memo:
            break;
        }
    }
    return out;
}
} // namespace

// Adds the source's undeleted records to the open target in the order of one field, ignoring case,
// and returns how many. Rows already in the target stay. The source's own filter and tag play no
// part.
int DbfTable::sortTableInto(DbfTable& source, DbfTable& target, const QString& fieldName)
{
    if (!target.active())
        throw DbfError(QStringLiteral("Cannot complete operation with destination table closed"), target.tableName());
    // Keeps a closed source's file in use until the function returns; src points into it.
    std::shared_ptr<DbfFile> held;
    const RecordStore* src = source.store();
    if (!source.active()) {
        held = DbfFile::acquire(source.tableName(), false, false);
        src = held.get();
    }
    if (target.state() == State::Edit || target.state() == State::Insert)
        target.post();
    target.checkWritable();
    const int fi = src->fieldIndex(fieldName);
    if (fi < 0)
        throw DbfError(QStringLiteral("A(z) '%1' mező nem található").arg(fieldName), source.tableName());
    const std::vector<KeyPart> parts = keyPartsFor(*src, {src->fields()[fi].name}, true, source.tableName());
    std::vector<int> rows;
    for (int r = 0; r < src->count(); ++r)
        if (!src->isDeleted(r))
            rows.push_back(r);
    // Indexed by record number so the comparison can look keys up directly; the places of deleted
    // records stay empty.
    std::vector<QByteArray> keyOf(src->count());
    for (int r : rows)
        appendKey(keyOf[r], parts, src->record(r));
    // A stable sort leaves records with equal keys in their file order.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keyOf[a] < keyOf[b]; });

    RecordStore* dst = target.store();
    std::vector<int> map;
    for (const FieldDef& d : dst->fields())
        map.push_back(src->fieldIndex(d.name));
    for (int r : rows) {
        QHash<int, QString> memos;
        // Records go straight into the store, past the cursor's edit states, which is why a
        // pending edit was posted above and the cursor is placed again afterwards.
        dst->append(convertRecord(*src, r, *dst, map, memos, target.tableName()), memos);
    }
    target.first();
    return int(rows.size());
}

// Rebuilds the whole table in memory with the field added at the end, holding the file exclusively
// meanwhile.
void DbfTable::addField(const QString& fullPath, const FieldDef& field)
{
    DbfFile::checkNotInUse(fullPath);
    std::shared_ptr<DbfFile> file = DbfFile::acquire(fullPath, true);
    if (file->fieldIndex(field.name.trimmed()) >= 0)
        throw DbfError(QStringLiteral("A(z) %1 mező már létezik").arg(field.name), fullPath);
    TableImage image = file->imageWithField(field);
    MemoryStore layout(image.fields(), fullPath);
    std::vector<int> map;
    for (int i = 0; i < int(file->fields().size()); ++i)
        map.push_back(i); // by position: names other programs wrote need not be unique
    // The new last field has no source, so it is blank in the existing records.
    map.push_back(-1);
    for (int r = 0; r < file->count(); ++r) {
        QHash<int, QString> memos;
        QByteArray rec = convertRecord(*file, r, layout, map, memos, fullPath);
        // Deleted records are carried over too, and convertRecord() does not copy their mark.
        rec[0] = file->record(r)[0];
        rec.resize(image.recordLength(), ' '); // slack some writers leave after the fields
        image.add(rec.constData(), memos);
    }
    // The file is replaced only after all records are converted, so an error on the way leaves it
    // unchanged.
    file->replaceWith(image);
}
