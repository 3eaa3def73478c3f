#pragma once

#include "app/platform/NetworkPaths.h"

#include <memory>
#include <vector>

namespace kestrune {

// NetworkPaths whose monitors deliver what the test plays, on the test's thread. Every monitor
// ever made stays reachable, so a test can play a late path through one already cancelled.
class ScriptedNetworkPaths final : public NetworkPaths {
public:
    struct Monitor {
        NetworkPathMonitor::Handler handler;
        bool started = false;
        bool cancelled = false;
    };

    std::unique_ptr<NetworkPathMonitor> makeMonitor() override {
        monitors.push_back(std::make_shared<Monitor>());
        return std::make_unique<Handle>(monitors.back());
    }

    // Delivers a path through the newest monitor that is started and not cancelled; false when
    // there is none.
    bool deliver(const NetworkPath& path) {
        if (monitors.empty() || !monitors.back()->started || monitors.back()->cancelled) {
            return false;
        }
        monitors.back()->handler(path);
        return true;
    }

    // Delivers through a given monitor whatever its state, as a path already on its way would be.
    void deliverLate(std::size_t monitor, const NetworkPath& path) {
        monitors.at(monitor)->handler(path);
    }

    bool observing() const {
        return !monitors.empty() && monitors.back()->started && !monitors.back()->cancelled;
    }

    std::vector<std::shared_ptr<Monitor>> monitors;

private:
    class Handle final : public NetworkPathMonitor {
    public:
        explicit Handle(std::shared_ptr<Monitor> monitor) : monitor_(std::move(monitor)) {}
        ~Handle() override { monitor_->cancelled = true; }
        void start(Handler handler) override {
            monitor_->handler = std::move(handler);
            monitor_->started = true;
        }
        void cancel() override { monitor_->cancelled = true; }

    private:
        std::shared_ptr<Monitor> monitor_;
    };
};

} // namespace kestrune
