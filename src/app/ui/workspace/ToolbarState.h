#pragma once

#include "app/model/RecordingMode.h"

#include <QString>

#include <string>

namespace kestrune {

// What the toolbar's look depends on, read from the model and the window.
struct ToolbarInputs {
    bool isScanning = false;
    bool busy = false;
    bool canRecord = true;
    bool canChangeRecording = true;
    bool eventsEmpty = true;
    bool isComparing = false;
    bool exportPending = false;
    bool darkScheme = false;
};

// Everything the toolbar shows, worked out afresh at each change.
struct ToolbarState {
    struct Capture {
        bool checking; // the activity indicator and "Checking…"
        QString title;
        std::string symbol; // empty while checking
        bool enabled;
        bool dimsWhenDisabled; // a running capture keeps the button at full strength
        QString toolTip;
    } capture;
    struct Recording {
        QString title;
        std::string symbol;
        bool enabled;
        QString toolTip;
        RecordingMode onClick;
    } recording;
    bool exportEnabled;
    bool darkModeOn;
};

ToolbarState toolbarState(const ToolbarInputs& inputs);

// The value the appearance switch writes: never "system".
const char* appearanceModeFor(bool darkModeOn);

} // namespace kestrune
