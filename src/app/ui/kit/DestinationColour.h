#pragma once

#include "app/model/WorkspaceDestination.h"
#include "app/ui/kit/Theme.h"

namespace kestrune {

// The theme colour of a destination tint: the sidebar's symbols, the empty states and the
// filters of the destination's views.
Adaptive colourOf(DestinationTint tint);

} // namespace kestrune
