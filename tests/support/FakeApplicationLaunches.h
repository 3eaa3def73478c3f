#pragma once

#include "app/platform/ApplicationLaunches.h"

namespace kestrune {

// Launches and quits a test announces; they arrive only while started, as the desktop's do.
class FakeApplicationLaunches final : public ApplicationLaunches {
public:
    std::optional<std::string> unavailable() const override { return unavailableText; }
    void start() override { watching = true; }
    void stop() override { watching = false; }

    void launch(const LaunchedApplication& application) {
        if (watching) {
            emit launched(application);
        }
    }
    void quitApplication(const LaunchedApplication& application) {
        if (watching) {
            emit quit(application);
        }
    }

    std::optional<std::string> unavailableText;
    bool watching = false;
};

} // namespace kestrune
