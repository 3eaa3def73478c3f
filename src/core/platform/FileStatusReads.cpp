/*
 * Wraps FileSystem::status with two treatments of failure: one turns any standard exception into
 * an empty result, the other throws a FileError anew with the caller's path and action.
 */
#include "core/platform/FileStatusReads.h"

#include <exception>

namespace kestrune::Files {

std::optional<FileStatus> statusIfReadable(const std::string& path, bool followLinks,
                                           FileSystem& fs) {
    try {
        return fs.status(path, followLinks);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<FileStatus> statusReporting(const std::string& path, bool followLinks,
                                          std::string_view action, FileSystem& fs) {
    try {
        return fs.status(path, followLinks);
    } catch (const FileError& error) {
        // Only the code is taken from the caught error.
        throw FileError::fromCode(error.code, path, action);
    }
}

} // namespace kestrune::Files
