#include "core/platform/ProcessLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <utility>

namespace kestrune {

namespace {

// True when the lock was taken, false when someone else holds it.
bool lockWithoutWaiting(int fd, const std::string& path) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return true;
    }
    if (errno == EWOULDBLOCK) {
        return false;
    }
    throw FileError::fromCode(errno, path, "Couldn’t lock");
}

} // namespace

std::optional<ProcessLock> ProcessLock::tryAcquire(const std::string& path, FileSystem& fs) {
    const int fd = fs.open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    bool locked = false;
    try {
        locked = lockWithoutWaiting(fd, path);
        // Only the holder corrects the mode, so a copy that finds the lock taken changes nothing;
        // the umask may have narrowed a new file's mode.
        if (locked && fs.fstat(fd).permissions != 0600) {
            fs.fchmod(fd, 0600);
        }
    } catch (const FileError&) {
        OpenFile closing(fs, fd);
        throw;
    }
    if (!locked) {
        OpenFile closing(fs, fd);
        return std::nullopt;
    }
    return ProcessLock(fs, fd, path);
}

ProcessLock::ProcessLock(FileSystem& fs, int fd, std::string path)
    : fs_(&fs), fd_(fd), path_(std::move(path)) {}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept
    : fs_(other.fs_), fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
    if (this != &other) {
        release();
        fs_ = other.fs_;
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

ProcessLock::~ProcessLock() {
    release();
}

void ProcessLock::release() {
    if (fd_ < 0) {
        return;
    }
    // Closing the only descriptor of the open file description lets the lock go.
    OpenFile closing(*fs_, std::exchange(fd_, -1));
}

} // namespace kestrune
