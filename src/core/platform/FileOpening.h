#pragma once

#include "core/platform/Files.h"

#include <string>

namespace kestrune::Files {

// A file opened for reading with its status.
struct OpenedFile {
    int fd;
    FileStatus status;
};

// Opens a data file for reading without ever waiting: only a regular file is opened (following
// links, looked at before and after opening), so a FIFO or a device in its place can never block
// the open or the reads. readFile, readBounded and copyFile open this way. Throws FileError:
// ENOENT when missing, EISDIR for a folder, EINVAL for anything else that is not a regular file.
// The caller closes the descriptor (OpenFile).
OpenedFile openForReading(const std::string& path, FileSystem& fs = FileSystem::real());

// readBounded into a text with `spare` bytes of room beyond its contents (unless the file grew
// while it was read), so that a parser that reads past the end can take it where it lies.
std::string readBoundedText(const std::string& path, std::size_t maxBytes, std::size_t spare,
                            FileSystem& fs);

} // namespace kestrune::Files
