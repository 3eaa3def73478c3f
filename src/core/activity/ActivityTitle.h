#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/ShownName.h"

#include <string>

namespace kestrune {

struct SystemActivity;

// The title and subtitle of a record's event in `wording`'s language, with the device and network
// names in it in `names`' form. SystemActivity::title() and detailSubtitle() are the English ones
// with plain names.
std::string activityTitle(const SystemActivity& record, NameForm names, EventWording wording);
std::string activitySubtitle(const SystemActivity& record, NameForm names, EventWording wording);

} // namespace kestrune
