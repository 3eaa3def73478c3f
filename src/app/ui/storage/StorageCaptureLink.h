#pragma once

#include "core/journal/Journal.h"

#include <optional>

namespace kestrune {

class AppModel;

// The journal's event of the capture at `date`: one stamped with that very time, else the one
// nearest it within half a day; none when no event lies that near.
const Event* captureEventAt(const Journal& journal, Date date);

// Selects that event in the timeline; nothing when there is none.
void openCaptureAt(AppModel& model, Date date);

} // namespace kestrune
