#pragma once

#include "core/platform/Files.h"

#include <optional>
#include <string>

namespace kestrune {

// An exclusive flock(2) on one file, held until the object goes (or the process ends, since the
// descriptor is closed on exec and at exit). Two holders of the same file cannot exist at once,
// also within one process: each takes its own open file description. Move-only.
class ProcessLock {
public:
    // Creates the file with mode 0600 when missing and takes the lock without waiting. Nothing when
    // someone else holds it: the file is then left as it was. A file that exists but cannot be
    // opened for writing (a read-only mount, another owner's file) is locked through a read-only
    // descriptor (see readOnly()). Throws FileError when the file cannot be opened or locked for
    // another reason. The file's folder must exist.
    static std::optional<ProcessLock> tryAcquire(const std::string& path,
                                                 FileSystem& fs = FileSystem::real());

    ProcessLock(ProcessLock&& other) noexcept;
    ProcessLock& operator=(ProcessLock&& other) noexcept;
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;
    // Lets the lock go; the file stays, so the next holder finds the same one.
    ~ProcessLock();

    // Lets the lock go now, by closing its descriptor: a process about to end while one of its
    // threads waits uninterruptibly (on a mount that never answers) keeps its descriptors until
    // that wait ends, and a later start would find the lock held. Later calls, and the
    // destructor, do nothing. Safe from another thread while no other call runs.
    void release();

    const std::string& path() const { return path_; }
    // Whether the lock file could only be opened for reading: its folder is likely read-only.
    bool readOnly() const { return readOnly_; }

private:
    ProcessLock(FileSystem& fs, int fd, std::string path);

    FileSystem* fs_;
    int fd_;
    std::string path_;
    bool readOnly_ = false;
};

} // namespace kestrune
