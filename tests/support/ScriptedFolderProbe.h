#pragma once

#include "app/platform/FolderProbe.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <map>
#include <mutex>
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
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

    int openError(const std::string& path) const override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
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
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    bool held_ = false;
    std::map<std::string, int> errors_;
    mutable std::vector<std::string> probed_;
    mutable bool probedOnMainThread_ = false;
};

} // namespace kestrune
