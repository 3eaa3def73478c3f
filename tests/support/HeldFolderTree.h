#pragma once

#include "core/platform/FileTree.h"
#include "support/Gate.h"

#include <string>
#include <string_view>

namespace kestrune {

// Passes every call to the system's own walk, except that each look at the held folder (opening
// it, reading its status) waits until the test releases it, as every read of a mount that never
// answers does.
class HeldFolderTree final : public FileTreeSystem {
public:
    explicit HeldFolderTree(std::string held) : held_(std::move(held)) { gate_.hold(); }

    // How many looks have come to the held folder.
    int arrivals() const { return gate_.arrivals(); }
    void waitForArrivals(int count) const { gate_.waitForArrivals(count); }
    // The folder answers from now on, and every look that waits goes on.
    void release() { gate_.release(); }

    int openDirectory(int at, const char* name, std::string_view path) override {
        holdAt(path);
        return real_.openDirectory(at, name, path);
    }
    long readEntries(int fd, void* buffer, std::size_t size, std::string_view path) override {
        return real_.readEntries(fd, buffer, size, path);
    }
    int seek(int fd, std::int64_t position) override { return real_.seek(fd, position); }
    int status(int at, const char* name, std::string_view path, TreeEntryStatus& out) override {
        holdAt(path);
        return real_.status(at, name, path, out);
    }
    void close(int fd) override { real_.close(fd); }

private:
    void holdAt(std::string_view path) const {
        if (path == held_) {
            gate_.pass();
        }
    }

    std::string held_;
    Gate gate_;
    FileTreeSystem& real_ = FileTreeSystem::real();
};

} // namespace kestrune
