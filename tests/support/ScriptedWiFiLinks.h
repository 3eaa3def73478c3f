#pragma once

#include "app/platform/WiFiLinks.h"

#include <optional>
#include <vector>

namespace kestrune {

// WiFiLinks that answers what the test set; announce() plays a change.
class ScriptedWiFiLinks final : public WiFiLinks {
public:
    bool start() override {
        ++starts;
        listening = startable;
        return startable;
    }
    void stop() override { listening = false; }
    std::optional<std::vector<WiFiLinkState>> read() override {
        ++reads;
        return links;
    }

    // Sets the links and announces the change, as the listener would.
    void announce(std::optional<std::vector<WiFiLinkState>> now, bool lost = false) {
        links = std::move(now);
        if (listening) {
            emit changed(lost);
        }
    }

    bool startable = true;
    bool listening = false;
    int starts = 0;
    int reads = 0;
    std::optional<std::vector<WiFiLinkState>> links = std::vector<WiFiLinkState>{};
};

} // namespace kestrune
