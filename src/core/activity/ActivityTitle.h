#pragma once

#include "core/platform/ShownName.h"

#include <string>

namespace kestrune {

struct SystemActivity;

// SystemActivity::title() with the device names in it in `names`' form.
std::string activityTitle(const SystemActivity& record, NameForm names);

} // namespace kestrune
