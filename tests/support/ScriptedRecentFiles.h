#pragma once

#include "app/platform/RecentFiles.h"
#include "support/Gate.h"

#include <memory>
#include <mutex>
#include <optional>

namespace kestrune {

// Recent files a test scripts: start() records the query and answers `startable`; announce()
// emits changed() while started; each reading returns the scripted matches as they stand when it
// runs, after passing `gate` (hold it to stop a reading half-way).
class ScriptedRecentFiles final : public RecentFiles {
public:
    bool start(const RecentFileQuery& query) override {
        started = query;
        ++starts;
        return startable;
    }
    void stop() override { started.reset(); }
    Reader reader() const override {
        return [state = state_](const std::atomic<bool>& stop) {
            state->gate.pass();
            std::lock_guard lock(state->mutex);
            ++state->readings;
            if (stop.load()) {
                ++state->stopped;
                return RecentFileMatches{};
            }
            return state->matches;
        };
    }

    void announce() {
        if (started) {
            emit changed();
        }
    }
    void setMatches(RecentFileMatches matches) {
        std::lock_guard lock(state_->mutex);
        state_->matches = std::move(matches);
    }
    // Matches of these observations, all under the cap.
    void setObservations(std::vector<IndexedFileObservation> observations) {
        RecentFileMatches matches;
        matches.count = observations.size();
        matches.observations = std::move(observations);
        setMatches(std::move(matches));
    }
    int readings() const {
        std::lock_guard lock(state_->mutex);
        return state_->readings;
    }
    // Readings that found their stop flag set.
    int stoppedReadings() const {
        std::lock_guard lock(state_->mutex);
        return state_->stopped;
    }
    Gate& gate() { return state_->gate; }

    bool startable = true;
    int starts = 0;
    std::optional<RecentFileQuery> started;

private:
    struct State {
        std::mutex mutex;
        RecentFileMatches matches;
        int readings = 0;
        int stopped = 0;
        Gate gate;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace kestrune
