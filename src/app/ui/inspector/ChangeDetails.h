#pragma once

#include "app/ui/inspector/DetailRow.h"

namespace kestrune {

struct Change;
struct Event;
struct Snapshot;

// The block of rows that explains one change of `event`: what the two observations recorded and
// what they can and cannot prove. One of seven row sets for the eleven cases; `latest` (absent
// when the journal has no snapshot) decides the latest-observation statuses. Rows of a folder-size
// change point into `change`, which must outlive them.
DetailRows changeDetails(const Change& change, const Event& event, const Snapshot* latest);

} // namespace kestrune
