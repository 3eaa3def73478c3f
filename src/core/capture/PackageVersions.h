#pragma once

#include "core/capture/DpkgOwners.h"
#include "core/platform/Files.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrune {

// The version of what installed a desktop entry: the dpkg package whose file list holds its path,
// the Flatpak application it was exported from, or the Snap it belongs to. Only files are read,
// never a process run; the dpkg database is read once, on the first look-up, within a size cap,
// and kept for later captures until its status file or its file-list folder changes. After a
// change the kept owners are brought up to date (DpkgOwners::refresh).
class PackageVersions {
public:
    struct Version {
        std::string version;
        std::string build;
        // The dpkg package whose file list holds the entry; empty for Flatpak and Snap.
        std::string package;

        friend bool operator==(const Version&, const Version&) = default;
    };

    // The file lists read together stop at this many bytes; entries beyond stay unversioned.
    static constexpr std::size_t maxListBytes = 256 * 1024 * 1024;

    PackageVersions(std::string dpkgFolder, std::string snapFolder, FileSystem& fs,
                    std::stop_token stop = {});

    // path: where the entry was found (never a resolved link target); fileID: its desktop file ID.
    std::optional<Version> lookup(const std::string& path, const std::string& fileID);

    // "1:2.3-4ubuntu1" → "1:2.3", "4ubuntu1"; without a "-" the build is empty.
    static Version splitDebianVersion(std::string_view version);

private:
    void loadDpkg();
    std::optional<Version> dpkgVersion(const std::string& path);
    std::optional<Version> flatpakVersion(const std::string& path, const std::string& fileID);
    std::optional<Version> snapVersion(const std::string& fileID);

    std::string dpkgFolder_;
    std::string snapFolder_;
    FileSystem& fs_;
    std::stop_token stop_;
    bool dpkgLoaded_ = false;
    std::shared_ptr<const DpkgOwners> dpkg_;
};

} // namespace kestrune
