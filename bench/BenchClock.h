#pragma once
// Lap times of the benchmarks.
#include <QElapsedTimer>

// Milliseconds since the timer last started, restarting it for the next lap.
inline double ms(QElapsedTimer& timer)
{
    const double v = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return v;
}
