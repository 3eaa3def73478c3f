#pragma once

#include "app/platform/PowerSources.h"

namespace kestrune {

// PowerSources that a test describes and announces itself.
class FakePowerSources final : public PowerSources {
public:
    std::vector<PowerSourceDescription> descriptions() const override { return descriptions_; }

    bool subscribe() override {
        subscribed_ = subscribable_;
        return subscribable_;
    }
    void unsubscribe() override { subscribed_ = false; }

    void setDescriptions(std::vector<PowerSourceDescription> descriptions) {
        descriptions_ = std::move(descriptions);
    }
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
    std::vector<PowerSourceDescription> descriptions_;
    bool subscribable_ = true;
    bool subscribed_ = false;
};

} // namespace kestrune
