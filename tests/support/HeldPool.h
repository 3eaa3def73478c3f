#pragma once

#include "support/Gate.h"

#include <QThreadPool>

namespace kestrune {

// Holds every thread of `pool` at `gate` until the gate is released: work started meanwhile waits
// behind them, so that a test changes things before that work runs.
inline void holdThreads(QThreadPool& pool, Gate& gate) {
    gate.hold();
    for (int thread = 0; thread < pool.maxThreadCount(); ++thread) {
        pool.start([&gate] { gate.pass(); });
    }
    gate.waitForArrivals(pool.maxThreadCount());
}

} // namespace kestrune
