#pragma once

#include "core/journal/Snapshot.h"

#include <cstdint>

namespace kestrune::bench {

// Builds large, plausible snapshots for benchmarks, as a capture of a busy computer records them:
// applications with their measured bundle sizes, launch agents and daemons with definition
// fingerprints, storage roots with their child-folder reports and direct files, free space, the
// operating system, Homebrew formulae and scan timings. The same options and step always give the
// same snapshot.
struct SnapshotGenerator {
    struct Options {
        int applications = 300;
        int backgroundItems = 200;
        int storageRoots = 12;
        int childrenPerRoot = 40;
        // About this many folders inside each child folder, listed with their sizes in its
        // measurement's breakdown, as the storage scanner records them; none when 0.
        int childBreakdownEntries = 0;
        // Regular files lying directly in each storage root, each listed with its size in the
        // root's report and folder.
        int directFilesPerRoot = 0;
        // No Homebrew report at all when 0.
        int formulae = 40;
        std::uint64_t seed = 1;
        // Seconds since 2001 of the first snapshot.
        double timestamp = 700'000'000;
        // Seconds between consecutive snapshots.
        double interval = 1800;
        // About this share of the applications, background items, child folders, direct files
        // and formulae differs between consecutive snapshots.
        double changeFraction = 0.1;
        // Besides those, about this share of the application bundles, child folders and direct
        // files is measured again at each capture, as a busy computer is: a bundle gets a size
        // drawn afresh, a child folder one a little off the last (below the comparison's
        // thresholds) and new sizes of the folders inside it, a file grows or shrinks by as much
        // as files measure, and the capture's own timings are new. 1 changes every stored size
        // at every capture, so that no size record is shared between snapshots.
        double storageChurn = 0;
    };

    // The first snapshot of a series.
    static Snapshot initial(const Options& options);

    // The snapshot after `previous` (`step` counts from 1, and seeds the changes), `interval`
    // seconds later. About `changeFraction` of the items change: applications are updated,
    // removed or joined by a new one; background items are redefined, get a new program, are
    // removed or joined by a new one; child folders grow or shrink by more than the comparison's
    // child threshold; direct files grow; formulae are upgraded. Only what changed is measured
    // again, besides the `storageChurn` share of application bundles, child folders and files,
    // and free space moves against the storage roots.
    static Snapshot next(const Snapshot& previous, const Options& options, std::uint64_t step);
};

} // namespace kestrune::bench
