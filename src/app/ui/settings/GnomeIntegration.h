#pragma once

#include "app/platform/GnomeShellExtensions.h"

#include <string>

namespace kestrune {

// What the settings and the coverage sheet show of the GNOME Shell extension, decided without
// widgets.
struct GnomeIntegrationView {
    // Nothing shows off GNOME, nor before the shell has said anything of the extension.
    bool shown = false;
    // "Not installed", "Installed, off", "On", "Out of date" or "Error".
    std::string state;
    // What goes unrecorded without it, and what to do where that is not obvious; empty when on.
    std::string detail;
    // The "Turn On GNOME Integration" button.
    bool offersTurnOn = false;

    bool operator==(const GnomeIntegrationView&) const = default;
};

GnomeIntegrationView gnomeIntegrationView(const GnomeShellReading& reading);

} // namespace kestrune
