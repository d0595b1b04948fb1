// Recalculation in dependency order: formulas are sorted so that every formula comes
// after the formulas it reads (Kahn's algorithm, no recursion, so long chains cannot
// exhaust the stack). Formulas left over sit on a cycle or read one: they get #CIRC!.
//
// The graph built for a full calculation is kept. While only constants change, the
// next calculation follows it from the changed cells to the formulas that read them,
// directly or through other formulas, and computes just those: typing a number into a
// large book, or a caller writing many cells with automatic calculation on, then costs
// what the change reaches instead of the whole book.
#include "platform/sheet/Evaluator.h"
#include "platform/sheet/Workbook.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <climits>
#include <deque>

namespace {

// Sheet above the 44 bits of a cell key (rows up to 2^24, columns up to 2^20).
constexpr int kSheetShift = 44;
quint64 globalKey(int sheet, int row, int col)
{
    return (quint64(quint32(sheet)) << kSheetShift) | CellRef::key(row, col);
}

constexpr int kBucketRows = 64;       // rows per bucket of the range lookup
constexpr int kMaxBucketsPerRange = 256; // a taller range is checked one by one
constexpr size_t kMaxTracked = 100000; // beyond this many changes a full pass is cheaper

// The references whose cells' values the formula reads. ROW(C5) and COLUMN(C5) read
// only the address, so a formula asking for its own row is no cycle.
template <typename F>
void valueReferences(const FormulaNode& node, F&& f)
{
    if (node.kind == FormulaNode::Ref || node.kind == FormulaNode::Range) {
        f(node);
        return;
    }
    if (node.kind == FormulaNode::Call
        && (node.text == QLatin1String("ROW") || node.text == QLatin1String("COLUMN")))
        return;
    for (const auto& a : node.args)
        valueReferences(a, f);
}

} // namespace

struct Workbook::DepIndex
{
    struct Item
    {
        int sheet;
        int row;
        int col;
    };
    struct RangeRef
    {
        int sheet, row1, col1, row2, col2;
        int formula;
    };

    std::vector<Item> items;                   // the formula cells
    std::vector<std::vector<int>> dependants;  // formula -> formulas that read it
    std::vector<std::pair<quint64, int>> cellReaders; // sorted: cell -> formula reading it alone
    std::vector<RangeRef> ranges;
    std::vector<std::pair<quint64, int>> rangeBuckets; // sorted: (sheet, bucket) -> range
    std::vector<int> tallRanges;

    static quint64 bucketKey(int sheet, int bucket)
    {
        return (quint64(quint32(sheet)) << 32) | quint32(bucket);
    }

    // Calls f for every formula that reads the cell through one of its references.
    template <typename F>
    void readersOf(int sheet, int row, int col, F&& f) const
    {
        const quint64 key = globalKey(sheet, row, col);
        auto it = std::lower_bound(cellReaders.begin(), cellReaders.end(), std::make_pair(key, INT_MIN));
        for (; it != cellReaders.end() && it->first == key; ++it)
            f(it->second);
        auto inside = [&](const RangeRef& r) {
            return r.sheet == sheet && row >= r.row1 && row <= r.row2 && col >= r.col1 && col <= r.col2;
        };
        const quint64 bucket = bucketKey(sheet, (row - 1) / kBucketRows);
        auto b = std::lower_bound(rangeBuckets.begin(), rangeBuckets.end(), std::make_pair(bucket, INT_MIN));
        for (; b != rangeBuckets.end() && b->first == bucket; ++b)
            if (inside(ranges[size_t(b->second)]))
                f(ranges[size_t(b->second)].formula);
        for (int i : tallRanges)
            if (inside(ranges[size_t(i)]))
                f(ranges[size_t(i)].formula);
    }
};

void Workbook::touch()
{
    static std::atomic<quint64> counter{0};
    m_revision = ++counter;
}

void Workbook::noteValueChange(int sheetNo, int row, int col, bool wasFormula)
{
    touch();
    if (wasFormula) {
        noteFormulasChanged();
        return;
    }
    if (m_formulasChanged)
        return;
    if (m_changed.size() >= kMaxTracked) {
        noteFormulasChanged();
        return;
    }
    m_changed.push_back(globalKey(sheetNo, row, col));
}

void Workbook::noteFormulasChanged()
{
    touch();
    m_formulasChanged = true;
    m_changed.clear();
    m_changed.shrink_to_fit();
}

std::shared_ptr<const Workbook::DepIndex> Workbook::buildIndex() const
{
    auto ix = std::make_shared<DepIndex>();
    QHash<quint64, int> index;
    for (int s = 1; s <= sheetCount(); ++s) {
        for (const auto& [key, cell] : m_sheets[size_t(s - 1)].cells) {
            if (!cell.isFormula())
                continue;
            const int row = CellRef::rowOf(key), col = CellRef::colOf(key);
            index.insert(globalKey(s, row, col), int(ix->items.size()));
            ix->items.push_back({s, row, col});
        }
    }
    ix->dependants.resize(ix->items.size());
    for (size_t i = 0; i < ix->items.size(); ++i) {
        const auto& it = ix->items[i];
        const Cell* cell = m_sheets[size_t(it.sheet - 1)].find(it.row, it.col);
        const Evaluator ev(*this, it.sheet, it.row, it.col);
        valueReferences(*cell->formula, [&](const FormulaNode& ref) {
            const int s = ev.targetSheet(ref);
            if (s == 0)
                return;
            auto link = [&](int row, int col) {
                const auto found = index.constFind(globalKey(s, row, col));
                if (found != index.constEnd())
                    ix->dependants[size_t(*found)].push_back(int(i));
            };
            if (ref.kind == FormulaNode::Ref) {
                ix->cellReaders.emplace_back(globalKey(s, ref.a.row, ref.a.col), int(i));
                link(ref.a.row, ref.a.col);
                return;
            }
            const int r = int(ix->ranges.size());
            ix->ranges.push_back({s, ref.a.row, ref.a.col, ref.b.row, ref.b.col, int(i)});
            const int first = (ref.a.row - 1) / kBucketRows, last = (ref.b.row - 1) / kBucketRows;
            if (last - first >= kMaxBucketsPerRange)
                ix->tallRanges.push_back(r);
            else
                for (int b = first; b <= last; ++b)
                    ix->rangeBuckets.emplace_back(DepIndex::bucketKey(s, b), r);

            const Sheet& sh = m_sheets[size_t(s - 1)];
            auto c = sh.cells.lower_bound(CellRef::key(ref.a.row, ref.a.col));
            const quint64 lastKey = CellRef::key(ref.b.row, ref.b.col);
            while (c != sh.cells.end() && c->first <= lastKey) {
                const int row = CellRef::rowOf(c->first), col = CellRef::colOf(c->first);
                if (col < ref.a.col) {
                    c = sh.cells.lower_bound(CellRef::key(row, ref.a.col));
                    continue;
                }
                if (col > ref.b.col) {
                    c = sh.cells.lower_bound(CellRef::key(row + 1, ref.a.col));
                    continue;
                }
                if (c->second.isFormula())
                    link(row, col);
                ++c;
            }
        });
    }
    std::sort(ix->cellReaders.begin(), ix->cellReaders.end());
    std::sort(ix->rangeBuckets.begin(), ix->rangeBuckets.end());
    return ix;
}

namespace {

// Computes the formulas in `order` (indices into the index's items) so that each comes
// after the ones it reads among them; what is left sits on a cycle.
template <typename Items, typename CellOf>
void evaluateInOrder(const Workbook& book, const Items& items,
                     const std::vector<std::vector<int>>& dependants, const std::vector<int>& order,
                     const std::vector<char>* member, CellOf&& cellOf)
{
    std::vector<int> pending(items.size(), 0);
    for (int i : order)
        for (int d : dependants[size_t(i)])
            if (!member || (*member)[size_t(d)])
                ++pending[size_t(d)];
    std::deque<int> ready;
    for (int i : order)
        if (pending[size_t(i)] == 0)
            ready.push_back(i);
    std::vector<char> done(items.size(), 0);
    while (!ready.empty()) {
        const int i = ready.front();
        ready.pop_front();
        const auto& it = items[size_t(i)];
        Cell* cell = cellOf(i);
        if (!cell->keepsValue) {
            Evaluator ev(book, it.sheet, it.row, it.col);
            Value v = ev.evaluate(*cell->formula);
            if (v.isEmpty())
                v = Value::num(0); // a formula reading an empty cell shows 0
            cell->value = std::move(v);
        }
        done[size_t(i)] = 1;
        for (int d : dependants[size_t(i)])
            if ((!member || (*member)[size_t(d)]) && --pending[size_t(d)] == 0)
                ready.push_back(d);
    }
    for (int i : order)
        if (!done[size_t(i)] && !cellOf(i)->keepsValue)
            cellOf(i)->value = Value::err(ErrorCode::Circular);
}

} // namespace

void Workbook::recalc()
{
    const auto ix = buildIndex();
    std::vector<Cell*> cells;
    cells.reserve(ix->items.size());
    for (const auto& it : ix->items)
        cells.push_back(m_sheets[size_t(it.sheet - 1)].find(it.row, it.col));
    std::vector<int> all(ix->items.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    evaluateInOrder(*this, ix->items, ix->dependants, all, nullptr,
                    [&](int i) { return cells[size_t(i)]; });
    m_deps.index = ix;
    m_changed.clear();
    m_formulasChanged = false;
    touch();
}

void Workbook::recalcChanged()
{
    if (m_formulasChanged || !m_deps.index) {
        recalc();
        return;
    }
    if (m_changed.empty())
        return;
    const DepIndex& ix = *m_deps.index;
    std::sort(m_changed.begin(), m_changed.end());
    m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());

    std::vector<char> affected(ix.items.size(), 0);
    std::vector<int> order, stack;
    auto mark = [&](int f) {
        if (!affected[size_t(f)]) {
            affected[size_t(f)] = 1;
            stack.push_back(f);
        }
    };
    for (const quint64 key : m_changed)
    {
        const quint64 cellKey = key & ((quint64(1) << kSheetShift) - 1);
        ix.readersOf(int(key >> kSheetShift), CellRef::rowOf(cellKey), CellRef::colOf(cellKey), mark);
    }
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        order.push_back(f);
        for (int d : ix.dependants[size_t(f)])
            mark(d);
    }
    evaluateInOrder(*this, ix.items, ix.dependants, order, &affected, [&](int i) {
        const auto& it = ix.items[size_t(i)];
        return m_sheets[size_t(it.sheet - 1)].find(it.row, it.col);
    });
    m_changed.clear();
    touch();
}
