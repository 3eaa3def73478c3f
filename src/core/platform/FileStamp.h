#pragma once

#include "core/platform/Files.h"

#include <cstdint>

namespace kestrune {

// What tells whether an open file changed while it was read: its kind, size and modification
// time to the nanosecond.
struct FileStamp {
    FileKind kind = FileKind::other;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// fstat(2) of an open descriptor, with the modification time that FileSystem::fstat leaves out.
// Safe to use from several threads at once.
class FileStamps {
public:
    FileStamps() = default;
    virtual ~FileStamps() = default;
    FileStamps(const FileStamps&) = delete;
    FileStamps& operator=(const FileStamps&) = delete;

    // The process-wide implementation backed by the real system call.
    static FileStamps& real();

    // Throws FileError when the status cannot be taken.
    virtual FileStamp ofDescriptor(int fd) = 0;
};

} // namespace kestrune
