#pragma once

#include "core/journal/Journal.h"
#include "core/platform/Date.h"

namespace kestrune {

// A small, fixed sample history for previews and demonstrations; nothing in the capture path uses
// it.
namespace Demo {

// Four snapshots before `now` (an application installed, two updated, a developer folder grown, a
// launch daemon added), the events their comparison makes, and one baseline, "A fresh start", of
// the first snapshot. Reads and writes nothing. Two calls with the same `now` differ only in the
// random snapshot and baseline identifiers and what derives from them.
Journal journal(Date now);

} // namespace Demo

} // namespace kestrune
