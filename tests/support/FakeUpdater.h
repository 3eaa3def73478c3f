#pragma once

#include "app/platform/Updater.h"
#include "core/platform/Error.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// An updater a test scripts: its start can fail, its three states change when the test (or a
// setting written through it) says so, and it keeps the delegate it was made with.
class FakeUpdater final : public Updater {
public:
    explicit FakeUpdater(UpdaterDelegate& delegate) : delegate(delegate) {}

    void start() override {
        ++starts;
        if (startFailure) {
            throw Error(*startFailure);
        }
    }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override {
        if (keepsSettings) {
            return;
        }
        automaticChecks = enabled;
        emit automaticallyChecksForUpdatesChanged(enabled);
    }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override {
        if (keepsSettings) {
            return;
        }
        automaticDownloads = enabled;
        emit automaticallyDownloadsUpdatesChanged(enabled);
    }
    void checkForUpdates() override { ++checks; }

    void setCanCheck(bool value) {
        canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }

    UpdaterDelegate& delegate;
    std::optional<std::string> startFailure;
    bool canCheck = false;
    bool automaticChecks = false;
    bool automaticDownloads = false;
    // Takes no setting written through it, as a framework that refuses the change would.
    bool keepsSettings = false;
    int starts = 0;
    int checks = 0;
};

// Makes FakeUpdaters with what the test set here, and keeps the latest one it made.
struct FakeUpdaters {
    UpdaterFactory factory() {
        return [this](UpdaterDelegate& delegate) {
            ++made;
            auto updater = std::make_unique<FakeUpdater>(delegate);
            updater->startFailure = startFailure;
            updater->canCheck = canCheck;
            updater->automaticChecks = automaticChecks;
            updater->automaticDownloads = automaticDownloads;
            latest = updater.get();
            return updater;
        };
    }

    std::optional<std::string> startFailure;
    bool canCheck = true;
    bool automaticChecks = true;
    bool automaticDownloads = false;
    int made = 0;
    // Dangles once the controller drops a failed updater; read it only after a successful start.
    FakeUpdater* latest = nullptr;
};

} // namespace kestrune
