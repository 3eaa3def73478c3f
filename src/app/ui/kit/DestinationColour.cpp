/*
 * Maps destination tints to the theme colours of the same names.
 */
#include "app/ui/kit/DestinationColour.h"

namespace kestrune {

Adaptive colourOf(DestinationTint tint) {
    // There is no default case, so a compiler can warn of a tint left out; such a value ends at
    // the accent.
    switch (tint) {
    case DestinationTint::accent:
        return Theme::accent;
    case DestinationTint::activity:
        return Theme::activity;
    case DestinationTint::applications:
        return Theme::applications;
    case DestinationTint::storage:
        return Theme::storage;
    case DestinationTint::background:
        return Theme::background;
    case DestinationTint::networking:
        return Theme::networking;
    }
    return Theme::accent;
}

} // namespace kestrune
