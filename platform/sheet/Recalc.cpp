// Recalculation in dependency order: formulas are sorted so that every formula comes
// after the formulas it reads (Kahn's algorithm, no recursion, so long chains cannot
// exhaust the stack). Formulas left over sit on a cycle or read one: they get #CIRC!.
#include "platform/sheet/Evaluator.h"
#include "platform/sheet/Workbook.h"

#include <QHash>
#include <deque>

namespace {

struct Item
{
    int sheet;
    int row;
    int col;
    Cell* cell;
};

quint64 globalKey(int sheet, int row, int col)
{
    return (quint64(quint32(sheet)) << 40) | CellRef::key(row, col);
}

} // namespace

void Workbook::recalc()
{
    std::vector<Item> items;
    QHash<quint64, int> index;
    for (int s = 1; s <= sheetCount(); ++s) {
        for (auto& [key, cell] : m_sheets[size_t(s - 1)].cells) {
            if (!cell.isFormula())
                continue;
            const int row = CellRef::rowOf(key), col = CellRef::colOf(key);
            index.insert(globalKey(s, row, col), int(items.size()));
            items.push_back({s, row, col, &cell});
        }
    }

    std::vector<int> pending(items.size(), 0);       // precedents not yet computed
    std::vector<std::vector<int>> dependants(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        Evaluator ev(*this, it.sheet, it.row, it.col);
        Formula::forEachReference(*it.cell->formula, [&](const FormulaNode& ref) {
            const int s = ev.targetSheet(ref);
            if (s == 0)
                return;
            auto link = [&](int row, int col) {
                const auto found = index.constFind(globalKey(s, row, col));
                if (found == index.constEnd())
                    return;
                dependants[size_t(*found)].push_back(int(i));
                ++pending[i];
            };
            if (ref.kind == FormulaNode::Ref) {
                link(ref.a.row, ref.a.col);
                return;
            }
            const Sheet& sh = m_sheets[size_t(s - 1)];
            auto c = sh.cells.lower_bound(CellRef::key(ref.a.row, ref.a.col));
            const quint64 last = CellRef::key(ref.b.row, ref.b.col);
            while (c != sh.cells.end() && c->first <= last) {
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

    std::deque<int> ready;
    for (size_t i = 0; i < items.size(); ++i)
        if (pending[i] == 0)
            ready.push_back(int(i));
    std::vector<bool> done(items.size(), false);
    while (!ready.empty()) {
        const int i = ready.front();
        ready.pop_front();
        Item& it = items[size_t(i)];
        Evaluator ev(*this, it.sheet, it.row, it.col);
        Value v = ev.evaluate(*it.cell->formula);
        if (v.isEmpty())
            v = Value::num(0); // a formula reading an empty cell shows 0
        it.cell->value = std::move(v);
        done[size_t(i)] = true;
        for (int d : dependants[size_t(i)])
            if (--pending[size_t(d)] == 0)
                ready.push_back(d);
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (!done[i])
            items[i].cell->value = Value::err(ErrorCode::Circular);
}
