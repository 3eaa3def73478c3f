#pragma once

#include "app/platform/FolderProbe.h"
#include "support/Gate.h"

#include <QCoreApplication>
#include <QThread>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// A FolderProbe that answers from a table: every path opens unless a test gave it an error
// number. It records each probed path and whether the probe ran on the main thread.
class ScriptedFolderProbe final : public FolderProbe {
public:
    void fail(const std::string& path, int errorNumber) {
        std::lock_guard lock(mutex_);
        errors_[path] = errorNumber;
    }
    void open(const std::string& path) {
        std::lock_guard lock(mutex_);
        errors_.erase(path);
    }

    // Until release(), every probe waits: a test changes things on the main thread meanwhile.
    void hold() { gate_.hold(); }
    void release() { gate_.release(); }

    // Until answer(), every probe of `path` waits, as opening a folder on a mount that never
    // answers does.
    void hang(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            hung_ = path;
        }
        hungGate_.hold();
    }
    void answer() { hungGate_.release(); }
    // Waits until `count` probes have come to the hung folder.
    void waitForHungProbes(int count) const { hungGate_.waitForArrivals(count); }
    int hungProbes() const { return hungGate_.arrivals(); }

    int openError(const std::string& path) const override {
        gate_.pass();
        if (isHung(path)) {
            hungGate_.pass();
        }
        std::lock_guard lock(mutex_);
        probed_.push_back(path);
        probedOnMainThread_ |= QThread::currentThread() == QCoreApplication::instance()->thread();
        const auto found = errors_.find(path);
        return found == errors_.end() ? 0 : found->second;
    }

    std::vector<std::string> probed() const {
        std::lock_guard lock(mutex_);
        return probed_;
    }
    bool probedOnMainThread() const {
        std::lock_guard lock(mutex_);
        return probedOnMainThread_;
    }

private:
    bool isHung(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return hung_ == path;
    }

    mutable std::mutex mutex_;
    Gate gate_;
    Gate hungGate_;
    std::optional<std::string> hung_;
    std::map<std::string, int> errors_;
    mutable std::vector<std::string> probed_;
    mutable bool probedOnMainThread_ = false;
};

} // namespace kestrune
