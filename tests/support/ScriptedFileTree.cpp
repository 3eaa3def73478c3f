/*
 * Each override checks the faults scripted for its path, forwards to the system returned by
 * real(), then adjusts or counts the outcome. The setters fill maps keyed by the full path string,
 * and one mutex guards these maps and the counters. No override holds that mutex while the real
 * open, read, status or close runs, so calls from several threads can overlap there.
 */
#include "support/ScriptedFileTree.h"

#include <algorithm>

namespace kestrune {

// Give `code` as a positive number: openDirectory negates it, as readEntries does for failRead,
// while status returns its code unchanged.
void ScriptedFileTree::failOpen(const std::string& path, int code) {
    std::lock_guard lock(mutex_);
    openFaults_[path] = code;
}

void ScriptedFileTree::failRead(const std::string& path, int code, int afterReads) {
    std::lock_guard lock(mutex_);
    readFaults_[path] = ReadFault{code, afterReads};
}

void ScriptedFileTree::failStatus(const std::string& path, int code) {
    std::lock_guard lock(mutex_);
    statusFaults_[path] = code;
}

void ScriptedFileTree::setCloudOnly(const std::string& path) {
    std::lock_guard lock(mutex_);
    cloudOnly_.insert(path);
}

void ScriptedFileTree::afterListing(const std::string& path, std::function<void()> then) {
    std::lock_guard lock(mutex_);
    afterListing_[path] = std::move(then);
}

void ScriptedFileTree::setSize(const std::string& path, std::int64_t size, std::int64_t blocks) {
    std::lock_guard lock(mutex_);
    sizes_[path] = {size, blocks};
}

int ScriptedFileTree::openNow() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int ScriptedFileTree::mostOpenAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostOpen_;
}

int ScriptedFileTree::opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

int ScriptedFileTree::statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

int ScriptedFileTree::openDirectory(int at, const char* name, std::string_view path) {
    {
        std::lock_guard lock(mutex_);
        if (auto fault = openFaults_.find(std::string(path)); fault != openFaults_.end()) {
            return -fault->second;
        }
    }
    // A scripted fault has already returned by now, so only descriptors really obtained are
    // counted.
    const int fd = real().openDirectory(at, name, path);
    if (fd >= 0) {
        std::lock_guard lock(mutex_);
        ++opens_;
        mostOpen_ = std::max(mostOpen_, ++open_);
    }
    return fd;
}

long ScriptedFileTree::readEntries(int fd, void* buffer, std::size_t size, std::string_view path) {
    {
        std::lock_guard lock(mutex_);
        if (auto fault = readFaults_.find(std::string(path)); fault != readFaults_.end()) {
            // The old value is tested before the decrement: with afterReads 2, calls see 2, 1,
            // then 0, so the third fails, and so does every later one.
            if (fault->second.afterReads-- <= 0) {
                return -fault->second.code;
            }
        }
    }
    const long count = real().readEntries(fd, buffer, size, path);
    std::function<void()> then;
    // The end of a listing (0) or an error leaves the callback in place for a later read.
    if (count > 0) {
        std::lock_guard lock(mutex_);
        if (auto found = afterListing_.find(std::string(path)); found != afterListing_.end()) {
            then = std::move(found->second);
            afterListing_.erase(found);
        }
    }
    // Runs with the mutex released, because the callback may call this object's setters and the
    // mutex is not recursive.
    if (then) {
        then();
    }
    return count;
}

int ScriptedFileTree::seek(int fd, std::int64_t position) {
    return real().seek(fd, position);
}

int ScriptedFileTree::status(int at, const char* name, std::string_view path,
                             TreeEntryStatus& out) {
    {
        std::lock_guard lock(mutex_);
        ++statuses_;
        if (auto fault = statusFaults_.find(std::string(path)); fault != statusFaults_.end()) {
            return fault->second;
        }
    }
    const int error = real().status(at, name, path, out);
    std::lock_guard lock(mutex_);
    // A failed status keeps its error and gets no scripted size.
    if (auto size = sizes_.find(std::string(path)); error == 0 && size != sizes_.end()) {
        out.size = size->second.first;
        out.blocks = size->second.second;
    }
    return error;
}

void ScriptedFileTree::close(int fd) {
    {
        std::lock_guard lock(mutex_);
        // Counted down before the real close; otherwise another thread could open a folder in
        // between and push mostOpen_ too high.
        --open_;
    }
    real().close(fd);
}

bool ScriptedFileTree::isCloudOnly(std::string_view path, const TreeEntryStatus&) {
    std::lock_guard lock(mutex_);
    return cloudOnly_.contains(std::string(path));
}

} // namespace kestrune
