#pragma once

#include "core/platform/ShownName.h"

#include <string>

namespace kestrune {

struct Event;

// Event::displayTitle() and displaySubtitle() with the names they are made of in `names`' form.
// A stored title or subtitle is isolated whole: the names in it cannot be told apart.
std::string displayTitle(const Event& event, NameForm names);
std::string displaySubtitle(const Event& event, NameForm names);

} // namespace kestrune
