#pragma once

#include "core/journal/Journal.h"

namespace kestrune::bench {

// The size of a generated journal. The defaults are a journal at full retention whose snapshots
// carry everything a capture of a busy computer records.
struct JournalShape {
    int snapshots = 720;
    int applications = 300;
    int backgroundItems = 150;
    int storageRoots = 12;
    int childrenPerRoot = 40;
    int directFilesPerRoot = 300;
    int events = 10000;
    int baselines = 5;
};

// Snapshot number `index` of a series 30 minutes apart. Consecutive snapshots differ a little:
// a few applications are updated, folders grow, free space shrinks. Deterministic except for the
// random snapshot identifier.
Snapshot generatedSnapshot(const JournalShape& shape, int index);

// A journal of `shape.snapshots` generated snapshots, `shape.events` events of the kinds a
// capture makes (application updates with their sizes, folder changes with their breakdowns,
// background changes, free-space changes, gaps) and `shape.baselines` baselines.
Journal generatedJournal(const JournalShape& shape = {});

} // namespace kestrune::bench
