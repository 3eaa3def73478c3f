#pragma once

#include "core/platform/Files.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrune {

// A FileSystem that passes every call to another one, except the calls a test has chosen to fail.
// Operation names are the FileSystem member names: "open", "read", "write", "fsync", "close",
// "fchmod", "fstat", "status", "rename", "renameNoReplace", "unlink", "mkdir", "rmdir", "chmod",
// "list", "syncFolder", "readLink". A failed call does nothing, except "close", which still
// releases the descriptor as the real call does.
class FaultyFiles final : public FileSystem {
public:
    explicit FaultyFiles(FileSystem& base = FileSystem::real());

    // The nth call of operation from now on (1 = the next one) fails with code.
    void failCall(const std::string& operation, int nth, int code);
    // Every call of operation (of any operation when it is empty) whose path contains pathPart
    // fails with code. Descriptor operations match the path the descriptor was opened with;
    // moves match either path.
    void failPath(const std::string& operation, const std::string& pathPart, int code);
    void clearFaults();
    // Runs action once, just before the next call of operation goes through; a test uses it to
    // change the files underneath the code at a chosen moment.
    void beforeNext(const std::string& operation, std::function<void()> action);

    // Calls of operation so far, failed ones included.
    int calls(const std::string& operation) const;
    // Every path passed to open, in order.
    std::vector<std::string> openedPaths() const;

    int open(const std::string& path, int flags, unsigned mode = 0) override;
    std::size_t read(int fd, void* buffer, std::size_t size) override;
    std::size_t write(int fd, const void* data, std::size_t size) override;
    void fsync(int fd) override;
    void close(int fd) override;
    void fchmod(int fd, unsigned mode) override;
    FileStatus fstat(int fd) override;
    std::optional<FileStatus> status(const std::string& path, bool followLinks) override;
    void rename(const std::string& from, const std::string& to) override;
    void renameNoReplace(const std::string& from, const std::string& to) override;
    void unlink(const std::string& path) override;
    void mkdir(const std::string& path, unsigned mode) override;
    void rmdir(const std::string& path) override;
    void chmod(const std::string& path, unsigned mode) override;
    std::vector<std::string> list(const std::string& path) override;
    void syncFolder(const std::string& path) override;
    std::string readLink(const std::string& path) override;

private:
    struct CallFault {
        std::string operation;
        int call; // absolute call number
        int code;
    };
    struct PathFault {
        std::string operation;
        std::string pathPart;
        int code;
    };

    // Counts the call and throws when a fault matches it.
    void check(const std::string& operation, const std::vector<std::string>& paths);
    std::string pathOf(int fd) const;

    FileSystem& base_;
    mutable std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::vector<CallFault> callFaults_;
    std::vector<PathFault> pathFaults_;
    std::map<std::string, std::function<void()>> actions_;
    std::map<int, std::string> openFiles_;
    std::vector<std::string> opened_;
};

} // namespace kestrune
