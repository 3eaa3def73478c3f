#include "app/ui/settings/GnomeIntegration.h"

#include "core/platform/Translate.h"

namespace kestrune {

namespace {

constexpr const char* missing =
    translatable("Without it, copies made in Wayland applications are not named by their "
                 "application, and Kestrune has no icon in the top bar.");

// What goes unrecorded without the extension, and then why it is not on.
std::string missingBecause(const char* reason) {
    return translate(missing) + " " + translate(reason);
}

enum class ExtensionState { notInstalled, off, on, outOfDate, error };

ExtensionState stateOf(const GnomeShellReading& reading) {
    // The shell's own states: 1 enabled, 2 disabled, 3 error, 4 out of date, 6 initialized,
    // 99 uninstalled; the states a change passes through count as off.
    if (!reading.state || *reading.state == 99) {
        return ExtensionState::notInstalled;
    }
    const double state = *reading.state;
    if (state == 4 || (reading.version && *reading.version < shippedExtensionVersion())) {
        return ExtensionState::outOfDate;
    }
    if (state == 3) {
        return ExtensionState::error;
    }
    return state == 1 ? ExtensionState::on : ExtensionState::off;
}

} // namespace

GnomeIntegrationView gnomeIntegrationView(const GnomeShellReading& reading) {
    GnomeIntegrationView view;
    if (!reading.onGnome || !reading.extensionRead) {
        return view;
    }
    view.shown = true;
    switch (stateOf(reading)) {
    case ExtensionState::notInstalled:
        view.state = translate("Not installed");
        // The shell looks for extensions when it starts; on Wayland it restarts only with the
        // session.
        view.detail = missingBecause(
            reading.waylandSession
                ? translatable("If Kestrune was installed during this session, GNOME Shell finds "
                               "its extension once you log out and back in.")
                // TRANSLATORS: Alt+F2, then r: the keys that restart GNOME Shell on X11.
                : translatable("If Kestrune was installed during this session, GNOME Shell finds "
                               "its extension once it restarts (Alt+F2, then r) or you log out "
                               "and back in."));
        break;
    case ExtensionState::off:
        view.state = translate("Installed, off");
        view.detail = translate(missing);
        view.offersTurnOn = true;
        break;
    case ExtensionState::on:
        view.state = translateInContext("extension state", "On");
        break;
    case ExtensionState::outOfDate:
        view.state = translate("Out of date");
        view.detail = missingBecause(
            translatable("The installed extension does not match this GNOME Shell or this "
                         "Kestrune; installing Kestrune again puts the matching one in place."));
        break;
    case ExtensionState::error:
        view.state = translateInContext("extension state", "Error");
        view.detail = missingBecause(translatable("GNOME Shell could not start the extension."));
        break;
    }
    return view;
}

} // namespace kestrune
