/*
 * Wraps another FileSystem and lets a test make chosen calls fail. Each operation hands its name
 * and its path or paths to check(), which runs a waiting action, counts the call and throws when a
 * fault matches; only when it returns normally does the call go on to base_. Descriptor calls
 * carry no path, so open() records one for the descriptor and pathOf() looks it up until close()
 * drops it. One mutex guards the tables and is not held while base_ or an action runs.
 */
#include "support/FaultyFiles.h"

#include <algorithm>

namespace kestrune {

FaultyFiles::FaultyFiles(FileSystem& base) : base_(base) {}

void FaultyFiles::failCall(const std::string& operation, int nth, int code) {
    std::lock_guard lock(mutex_);
    // Stored as an absolute number: after 3 calls of "read", an nth of 1 is kept as call 4. The
    // count only rises, so a fault that has fired cannot match again.
    callFaults_.push_back({operation, calls_[operation] + nth, code});
}

void FaultyFiles::failPath(const std::string& operation, const std::string& pathPart, int code) {
    std::lock_guard lock(mutex_);
    pathFaults_.push_back({operation, pathPart, code});
}

void FaultyFiles::clearFaults() {
    std::lock_guard lock(mutex_);
    callFaults_.clear();
    pathFaults_.clear();
}

int FaultyFiles::calls(const std::string& operation) const {
    std::lock_guard lock(mutex_);
    auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
}

std::vector<std::string> FaultyFiles::openedPaths() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

void FaultyFiles::beforeNext(const std::string& operation, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    // Replaces an action still waiting for the same operation.
    actions_[operation] = std::move(action);
}

void FaultyFiles::check(const std::string& operation, const std::vector<std::string>& paths) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (auto found = actions_.find(operation); found != actions_.end()) {
            // Taken out of the map before it runs, so the same operation called from inside the
            // action does not start it again.
            action = std::move(found->second);
            actions_.erase(found);
        }
    }
    // Runs with the mutex free, because the action may call back into this object and the mutex is
    // not recursive. Calls it makes this way are counted before the one that triggered it.
    if (action) {
        action();
    }
    std::lock_guard lock(mutex_);
    int call = ++calls_[operation];
    auto failWith = [&](int code) {
        // For a move the error names the source, even when it was the destination that matched.
        throw FileError::fromCode(code, paths.empty() ? "" : paths.front(),
                                  "Injected failure of " + operation + " on");
    };
    for (const CallFault& fault : callFaults_) {
        if (fault.operation == operation && fault.call == call) {
            failWith(fault.code);
        }
    }
    for (const PathFault& fault : pathFaults_) {
        if (!fault.operation.empty() && fault.operation != operation) {
            continue;
        }
        bool matches = std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
            return path.find(fault.pathPart) != std::string::npos;
        });
        if (matches) {
            failWith(fault.code);
        }
    }
}

std::string FaultyFiles::pathOf(int fd) const {
    std::lock_guard lock(mutex_);
    auto found = openFiles_.find(fd);
    // A descriptor not opened through this object gives an empty path, which no non-empty pathPart
    // matches.
    return found == openFiles_.end() ? std::string() : found->second;
}

int FaultyFiles::open(const std::string& path, int flags, unsigned mode) {
    {
        std::lock_guard lock(mutex_);
        // Logged ahead of check(), so an open that is made to fail is listed too.
        opened_.push_back(path);
    }
    check("open", {path});
    int fd = base_.open(path, flags, mode);
    std::lock_guard lock(mutex_);
    // Overwrites any older entry, since the system reuses descriptor numbers.
    openFiles_[fd] = path;
    return fd;
}

std::size_t FaultyFiles::read(int fd, void* buffer, std::size_t size) {
    check("read", {pathOf(fd)});
    return base_.read(fd, buffer, size);
}

std::size_t FaultyFiles::write(int fd, const void* data, std::size_t size) {
    check("write", {pathOf(fd)});
    return base_.write(fd, data, size);
}

void FaultyFiles::fsync(int fd) {
    check("fsync", {pathOf(fd)});
    base_.fsync(fd);
}

void FaultyFiles::close(int fd) {
    std::string path = pathOf(fd);
    {
        std::lock_guard lock(mutex_);
        // Dropped before the real close: once the number is free, another thread's open() may
        // record it again, and a later erase would remove that new entry.
        openFiles_.erase(fd);
    }
    try {
        check("close", {path});
    } catch (const FileError&) {
        // The injected failure still frees the descriptor, so the code under test must not close
        // it again.
        base_.close(fd);
        throw;
    }
    base_.close(fd);
}

void FaultyFiles::fchmod(int fd, unsigned mode) {
    check("fchmod", {pathOf(fd)});
    base_.fchmod(fd, mode);
}

FileStatus FaultyFiles::fstat(int fd) {
    check("fstat", {pathOf(fd)});
    return base_.fstat(fd);
}

std::optional<FileStatus> FaultyFiles::status(const std::string& path, bool followLinks) {
    check("status", {path});
    return base_.status(path, followLinks);
}

void FaultyFiles::rename(const std::string& from, const std::string& to) {
    check("rename", {from, to});
    // Recorded descriptor paths stay as they were: a file opened as "a.tmp" and moved to "a" still
    // matches faults on "a.tmp".
    base_.rename(from, to);
}

void FaultyFiles::renameNoReplace(const std::string& from, const std::string& to) {
    check("renameNoReplace", {from, to});
    base_.renameNoReplace(from, to);
}

void FaultyFiles::unlink(const std::string& path) {
    check("unlink", {path});
    base_.unlink(path);
}

void FaultyFiles::mkdir(const std::string& path, unsigned mode) {
    check("mkdir", {path});
    base_.mkdir(path, mode);
}

void FaultyFiles::rmdir(const std::string& path) {
    check("rmdir", {path});
    base_.rmdir(path);
}

void FaultyFiles::chmod(const std::string& path, unsigned mode) {
    check("chmod", {path});
    base_.chmod(path, mode);
}

std::vector<std::string> FaultyFiles::list(const std::string& path) {
    check("list", {path});
    return base_.list(path);
}

void FaultyFiles::syncFolder(const std::string& path) {
    check("syncFolder", {path});
    base_.syncFolder(path);
}

std::string FaultyFiles::readLink(const std::string& path) {
    check("readLink", {path});
    return base_.readLink(path);
}

} // namespace kestrune
