#pragma once

#include "app/platform/PowerSources.h"
#include "support/Gate.h"

#include <memory>
#include <mutex>

namespace kestrune {

// PowerSources that a test describes and announces itself. Its reads may run on other threads:
// each takes the descriptions of its time, then passes gate(), which can hold it.
class FakePowerSources final : public PowerSources {
public:
    Reader reader() const override {
        return [state = state_] {
            std::vector<PowerSourceDescription> descriptions;
            {
                std::lock_guard lock(state->mutex);
                descriptions = state->descriptions;
            }
            state->gate.pass();
            return descriptions;
        };
    }

    bool subscribe() override {
        subscribed_ = subscribable_;
        return subscribable_;
    }
    void unsubscribe() override { subscribed_ = false; }

    void setDescriptions(std::vector<PowerSourceDescription> descriptions) {
        std::lock_guard lock(state_->mutex);
        state_->descriptions = std::move(descriptions);
    }
    // Every read passes it; its arrivals count the reads begun.
    Gate& gate() { return state_->gate; }
    // Whether subscribe() succeeds; true at first.
    void setSubscribable(bool subscribable) { subscribable_ = subscribable; }
    bool subscribed() const { return subscribed_; }
    int observers() const { return receivers(SIGNAL(changed())); }

    // Announces a change, as the desktop does, only while subscribed.
    void post() {
        if (subscribed_) {
            emit changed();
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<PowerSourceDescription> descriptions;
        Gate gate;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool subscribable_ = true;
    bool subscribed_ = false;
};

} // namespace kestrune
