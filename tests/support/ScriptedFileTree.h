#pragma once

#include "core/platform/FileTree.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace kestrune {

// A FileTreeSystem that passes every call to the real one, except what a test scripts for a
// path (matched exactly): folders that cannot be opened or listed, entries whose status cannot be
// read, cloud-only folders. It also counts the descriptors open at once, since root can open
// every folder and permissions cannot make one unreadable in a test run as root.
class ScriptedFileTree final : public FileTreeSystem {
public:
    void failOpen(const std::string& path, int code);
    // Listing the folder fails once `afterReads` calls have succeeded.
    void failRead(const std::string& path, int code, int afterReads = 0);
    void failStatus(const std::string& path, int code);
    void setCloudOnly(const std::string& path);
    // Runs `then` once, on the walk's thread, right after the first read of the folder's listing
    // that returned entries: what it changes happens between listing and reading.
    void afterListing(const std::string& path, std::function<void()> then);
    // The entry reports this size and block count instead of its own.
    void setSize(const std::string& path, std::int64_t size, std::int64_t blocks);

    int openNow() const;
    int mostOpenAtOnce() const;
    int opens() const;
    // Statuses read, failed ones included.
    int statuses() const;

    int openDirectory(int at, const char* name, std::string_view path) override;
    long readEntries(int fd, void* buffer, std::size_t size, std::string_view path) override;
    int seek(int fd, std::int64_t position) override;
    int status(int at, const char* name, std::string_view path, TreeEntryStatus& out) override;
    void close(int fd) override;
    bool isCloudOnly(std::string_view path, const TreeEntryStatus& status) override;

private:
    struct ReadFault {
        int code;
        int afterReads;
    };

    mutable std::mutex mutex_;
    std::map<std::string, int> openFaults_;
    std::map<std::string, ReadFault> readFaults_;
    std::map<std::string, int> statusFaults_;
    std::set<std::string> cloudOnly_;
    std::map<std::string, std::function<void()>> afterListing_;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sizes_;
    int open_ = 0;
    int mostOpen_ = 0;
    int opens_ = 0;
    int statuses_ = 0;
};

} // namespace kestrune
