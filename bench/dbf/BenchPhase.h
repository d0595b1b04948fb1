#pragma once
// Phases other parts of the engine add to bench_dbf: a file named
// bench/dbf/phase_<name>.cpp is built into bench_dbf and registers itself:
//
//   static const bool registered = registerBenchPhase("local SQL", [](const BenchTable& t) { ... });
//
// Each phase gets the generated table (rows already written, tag built) and
// returns the lines it wants printed; benchLap() and the peak-memory helpers
// measure it the way the built-in phases are measured.
#include <QList>
#include <QString>
#include <functional>

struct BenchTable
{
    QString layout;    // "fokarton" or "ledger"
    QString path;      // the .dbf with every row
    QString indexFile; // its catalogue
    QString tag;       // the tag on BIZONYSZAM
    int rows = 0;
    QString folder;    // scratch space for the phase
};

struct BenchLine
{
    QString phase;
    double count = 0;    // rows (or keys, statements) done
    double seconds = 0;
    double peakRssMb = 0;
    QString peer;        // empty: no peer
    double peerCount = 0;
    double peerSeconds = 0;
    double peerRssMb = 0;
    QString aim;         // printed beside the figures
};

using BenchPhase = std::function<QList<BenchLine>(const BenchTable&)>;
bool registerBenchPhase(const char* name, BenchPhase phase);

// Peak resident memory of this process since the last reset, in MB.
void benchResetPeakRss();
double benchPeakRssMb();
