/*
 * Supplies an inert updater for Linux: the factory makes an object whose start() throws a readable
 * error, whose queries answer false, and whose setters and check request do nothing.
 */
#include "app/platform/Updater.h"

#include "core/platform/Error.h"
#include "core/platform/Translate.h"

namespace kestrune {

namespace {

class UnavailableUpdater final : public Updater {
public:
    void start() override {
        throw Error(translate("Software updates are not available on Linux."));
    }
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void checkForUpdates() override {}
};

} // namespace

UpdaterFactory unavailableUpdater() {
    // The delegate is not kept, so the updater never depends on its lifetime.
    return [](UpdaterDelegate&) { return std::make_unique<UnavailableUpdater>(); };
}

} // namespace kestrune
