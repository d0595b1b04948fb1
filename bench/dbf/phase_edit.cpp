// Edit phase: rewrites rows already in the file one post at a time, the way a
// window saves a changed row (edit, set a field, post), spread over the table
// so the rows come from everywhere in the file.
#include "BenchPhase.h"

#include "platform/dbf/DbfTable.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

const bool registered = registerBenchPhase("edit", [](const BenchTable& t) {
    DbfTable table;
    table.setTableName(t.path);
    table.open();
    const int edits = std::min(t.rows, 20000);
    // a stride that is prime to the row count visits rows all over the file
    const int stride = 7919;
    benchResetPeakRss();
    // the best of a few passes: the machine is shared, one pass alone is noisy
    double best = 0;
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < edits; ++i) {
            table.setRecNo(int((qint64(pass * edits + i) * stride) % t.rows) + 1);
            table.edit();
            table.fieldByName(QStringLiteral("SZOVEG")).setAsString(QStringLiteral("javítva %1").arg(i));
            table.post();
        }
        const double s = clock.nsecsElapsed() / 1e9;
        best = best == 0 ? s : std::min(best, s);
    }
    BenchLine line;
    line.phase = QStringLiteral("edit + post, per row (best of 5)");
    line.count = edits;
    line.seconds = best;
    line.peakRssMb = benchPeakRssMb();
    return QList<BenchLine>{line};
});

} // namespace
