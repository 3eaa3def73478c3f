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
    // Folders inside each child folder, on average, in its measurement's breakdown.
    int childBreakdownEntries = 16;
    int directFilesPerRoot = 300;
    int events = 10000;
    int baselines = 5;
    // One capture after the others finds this many packages upgraded (an `apt upgrade`): one
    // dpkg event each, all at the same time.
    int packageUpgrades = 400;
    // Consecutive captures differ a little: a few applications and background items changed, a
    // few child folders resized, files growing.
    double changeFraction = 0.01;
    // Besides those, this share of the stored application, folder and file sizes is measured
    // again at each capture (see SnapshotGenerator::Options::storageChurn): 1 is a journal in
    // which every storage value changes at every capture.
    double storageChurn = 0;
};

// The snapshot that follows `previous` in the journal's series, number `index` of it (from 1), 30
// minutes later. Deterministic.
Snapshot generatedSnapshot(const JournalShape& shape, const Snapshot& previous, int index);

// A journal of `shape.snapshots` generated snapshots, `shape.events` events of the kinds a
// capture makes (application updates with their sizes, folder changes with their breakdowns,
// background changes, free-space changes, gaps), then `shape.packageUpgrades` package events of one
// capture, and `shape.baselines` baselines.
Journal generatedJournal(const JournalShape& shape = {});

} // namespace kestrune::bench
