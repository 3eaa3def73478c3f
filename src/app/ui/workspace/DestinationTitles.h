#pragma once

#include "app/model/WorkspaceDestination.h"

#include <string>
#include <string_view>

namespace kestrune {

// A destination's title as the sidebar and the inspector show it, in the reader's language; the
// raw value stays the destination's identity.
std::string shownTitle(WorkspaceDestination destination);

// A sidebar group's title ("Your Computer", "Activity") in the reader's language.
std::string shownGroupTitle(std::string_view title);

} // namespace kestrune
