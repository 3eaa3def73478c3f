#include "app/ui/workspace/ToolbarState.h"

namespace kestrune {

ToolbarState toolbarState(const ToolbarInputs& in) {
    ToolbarState state;
    state.capture = {
        in.isScanning,
        in.isScanning ? QStringLiteral("Checking…") : QStringLiteral("Check Now"),
        in.isScanning ? std::string() : std::string("arrow.clockwise"),
        !in.busy && in.canRecord,
        !in.isScanning,
        in.isScanning ? QStringLiteral("Checking for changes…")
                      : QStringLiteral("Check for changes (Ctrl+R)"),
    };
    state.recording = {
        in.canRecord ? QStringLiteral("Pause") : QStringLiteral("Resume"),
        in.canRecord ? "pause" : "play",
        in.canChangeRecording,
        in.canRecord ? QStringLiteral("Pause recording") : QStringLiteral("Resume recording"),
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
