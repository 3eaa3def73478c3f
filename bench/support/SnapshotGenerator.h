#pragma once

#include "core/journal/Snapshot.h"

#include <cstdint>

namespace kestrune::bench {

// Builds large, plausible snapshots for benchmarks: applications with measured bundle sizes,
// launch agents and daemons with definition fingerprints, storage roots with child folders and
// their child-folder reports, free space, the operating system and Homebrew formulae. The same
// options and step always give the same snapshot.
struct SnapshotGenerator {
    struct Options {
        int applications = 300;
        int backgroundItems = 200;
        int storageRoots = 12;
        int childrenPerRoot = 40;
        int formulae = 40;
        std::uint64_t seed = 1;
        // Seconds since 2001 of the first snapshot.
        double timestamp = 700'000'000;
        // Seconds between consecutive snapshots.
        double interval = 1800;
        // About this share of the applications, background items, child folders and formulae
        // differs between consecutive snapshots.
        double changeFraction = 0.1;
    };

    // The first snapshot of a series.
    static Snapshot initial(const Options& options);

    // The snapshot after `previous` (`step` counts from 1, and seeds the changes): about
    // `changeFraction` of the items installed, removed, updated, redefined or resized, sizes
    // large enough for the comparison to report them, and `interval` seconds later.
    static Snapshot next(const Snapshot& previous, const Options& options, std::uint64_t step);
};

} // namespace kestrune::bench
