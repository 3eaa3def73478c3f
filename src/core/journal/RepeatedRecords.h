#pragma once

#include "core/journal/Snapshot.h"

namespace kestrune {

// Consecutive snapshots repeat most of their applications, background items, measurement records
// and file lists. Lets `snapshot` hold the very records of `previous` that equal its own, its file
// lists the names of the earlier lists of the same files whatever their sizes, and its folders the
// file lists of its own storage reports, so that memory holds each repeated record once. No value
// changes.
void shareRepeatedRecords(const Snapshot& previous, Snapshot& snapshot);

} // namespace kestrune
