#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/ShownName.h"

#include <string>

namespace kestrune {

struct Event;

// The title and subtitle of an event made from differences (EventBuilder), from its first change,
// the one the event was made for, and the records the event keeps: in English as EventBuilder
// stores them, or in the user's language as windows show them. `event.changes` must not be empty.
// The title of a background item's addition keeps whatever precedes the phrase in the stored title
// (the owner's name, which the change alone does not hold); a change with neither side gives the
// stored title.
std::string changeTitle(const Event& event, NameForm names, EventWording wording);
std::string changeSubtitle(const Event& event, NameForm names, EventWording wording);

} // namespace kestrune
