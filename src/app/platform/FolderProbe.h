#pragma once

#include <string>

namespace kestrune {

// Tests whether a folder can be opened for listing. The call can block for as long as the file
// system takes (a hung network mount), so services call it from BackgroundWork only. Safe to call
// from any thread.
class FolderProbe {
public:
    FolderProbe() = default;
    virtual ~FolderProbe() = default;
    FolderProbe(const FolderProbe&) = delete;
    FolderProbe& operator=(const FolderProbe&) = delete;

    // The process-wide probe over opendir(3).
    static const FolderProbe& system();

    // 0 when the folder at path opens for listing, else the error number (EACCES, ENOENT,
    // ENOTDIR, ...). Reads nothing but the folder's first listing handle.
    virtual int openError(const std::string& path) const = 0;
};

} // namespace kestrune
