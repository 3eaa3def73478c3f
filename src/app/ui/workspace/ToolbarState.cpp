/*
 * Turns a snapshot of flags into the texts, symbols and enabling the toolbar shows, touching
 * neither model nor widget.
 */
#include "app/ui/workspace/ToolbarState.h"

#include "app/platform/Translated.h"

namespace kestrune {

ToolbarState toolbarState(const ToolbarInputs& in) {
    ToolbarState state;
    // Filled by position, so the order must match the struct's fields: swapping the neighbouring
    // bools, enabled and dimsWhenDisabled, would still compile.
    state.capture = {
        in.isScanning,
        in.isScanning ? translated("Checking…") : translated("Check Now"),
        in.isScanning ? std::string() : std::string("arrow.clockwise"),
        !in.busy && in.canRecord,
        !in.isScanning,
        in.isScanning ? translated("Checking for changes…")
                      // TRANSLATORS: Ctrl+R is the command's key; name it as your desktop does.
                      : translated("Check for changes (Ctrl+R)"),
    };
    // canRecord also stands for the current mode: when true, the button reads Pause and onClick is
    // paused; when false, Resume and recording.
    state.recording = {
        in.canRecord ? translated("Pause") : translated("Resume"),
        in.canRecord ? "pause" : "play",
        in.canChangeRecording,
        in.canRecord ? translated("Pause recording") : translated("Resume recording"),
        in.canRecord ? RecordingMode::paused : RecordingMode::recording,
    };
    state.exportEnabled = !in.eventsEmpty && !in.isComparing && !in.exportPending;
    state.darkModeOn = in.darkScheme;
    return state;
}

const char* appearanceModeFor(bool darkModeOn) {
    return darkModeOn ? "dark" : "light";
}

} // namespace kestrune
