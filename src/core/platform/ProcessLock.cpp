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
    bool readOnly = false;
    const int fd = [&] {
        try {
            return fs.open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } catch (const FileError& error) {
            // A folder on a read-only mount, or a lock file this user may only read: a lock on a
            // read-only descriptor guards as well, and a second copy still finds it held.
            if (error.code != EACCES && error.code != EROFS && error.code != EPERM) {
                throw;
            }
            try {
                const int readable = fs.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
                readOnly = true;
                return readable;
            } catch (const FileError&) {
                throw error;
            }
        }
    }();
    bool locked = false;
    try {
        locked = lockWithoutWaiting(fd, path);
        // Only the holder corrects the mode, so a copy that finds the lock taken changes nothing;
        // the umask may have narrowed a new file's mode.
        if (locked && !readOnly && fs.fstat(fd).permissions != 0600) {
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
    ProcessLock lock(fs, fd, path);
    lock.readOnly_ = readOnly;
    return lock;
}

ProcessLock::ProcessLock(FileSystem& fs, int fd, std::string path)
    : fs_(&fs), fd_(fd), path_(std::move(path)) {}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept
    : fs_(other.fs_), fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      readOnly_(other.readOnly_) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
    if (this != &other) {
        release();
        fs_ = other.fs_;
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        readOnly_ = other.readOnly_;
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
