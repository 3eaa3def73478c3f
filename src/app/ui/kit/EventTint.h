#pragma once

#include "app/ui/kit/Theme.h"
#include "core/journal/EventCategory.h"

namespace kestrune {

// The colour an event of `category` is tinted with in rows and inspectors.
Adaptive eventTint(EventCategory category);

} // namespace kestrune
