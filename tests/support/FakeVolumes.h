#pragma once

#include "app/platform/Volumes.h"
#include "support/Gate.h"

#include <map>
#include <mutex>

namespace kestrune {

// Volumes that a test mounts, unmounts and announces itself. Reads run on the reader's thread;
// while its gate is held a read waits in visiblePaths() until it is released.
class FakeVolumes final : public Volumes {
public:
    std::optional<std::vector<std::string>> visiblePaths() const override {
        gate_.pass();
        std::lock_guard lock(mutex_);
        if (!listable_) {
            return std::nullopt;
        }
        std::vector<std::string> paths;
        for (const auto& [path, context] : volumes_) {
            paths.push_back(path);
        }
        return paths;
    }

    std::optional<VolumeContext> context(const std::string& path) const override {
        std::lock_guard lock(mutex_);
        const auto found = volumes_.find(path);
        return found == volumes_.end() ? std::nullopt : found->second;
    }

    // A volume; no context: its details cannot be read.
    void mount(const std::string& path, std::optional<VolumeContext> context = std::nullopt) {
        std::lock_guard lock(mutex_);
        volumes_[path] = std::move(context);
    }
    void unmount(const std::string& path) {
        std::lock_guard lock(mutex_);
        volumes_.erase(path);
    }
    // Whether the mounts can be listed; true at first.
    void setListable(bool listable) {
        std::lock_guard lock(mutex_);
        listable_ = listable;
    }

    void hold() { gate_.hold(); }
    void release() { gate_.release(); }
    // Waits until `count` reads have begun.
    void waitForReads(int count) const { gate_.waitForArrivals(count); }
    int readsStarted() const { return gate_.arrivals(); }

    void post() { emit mountsChanged(); }
    int observers() const { return receivers(SIGNAL(mountsChanged())); }

private:
    mutable std::mutex mutex_;
    Gate gate_;
    std::map<std::string, std::optional<VolumeContext>> volumes_;
    bool listable_ = true;
};

} // namespace kestrune
