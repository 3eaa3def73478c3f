#pragma once

#include "core/platform/Files.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

// The version of what installed a desktop entry: the dpkg package whose file list holds its path,
// the Flatpak application it was exported from, or the Snap it belongs to. Only files are read,
// never a process run; the dpkg database is read once, on the first look-up, within a size cap,
// and kept for later captures until its status file or its file-list folder changes. After a
// change only the status file and the file lists of packages whose status changed are read.
class PackageVersions {
public:
    struct Version {
        std::string version;
        std::string build;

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
    struct DpkgIndex {
        // Desktop entry path → package name (architecture qualifier removed).
        std::unordered_map<std::string, std::string> owners;
        // Installed package name → version.
        std::unordered_map<std::string, std::string> installed;
        // What a later read reuses: the desktop entries of each file list, by the list's name,
        // and each package's status and version as the status file gave them.
        std::unordered_map<std::string, std::vector<std::string>> listEntries;
        std::unordered_map<std::string, std::string> states;
    };

    void loadDpkg();
    // The file lists of packages whose state equals the one in `previous` are taken from it.
    DpkgIndex readDpkg(const DpkgIndex* previous, bool& complete);
    std::optional<Version> dpkgVersion(const std::string& path);
    std::optional<Version> flatpakVersion(const std::string& path, const std::string& fileID);
    std::optional<Version> snapVersion(const std::string& fileID);

    std::string dpkgFolder_;
    std::string snapFolder_;
    FileSystem& fs_;
    std::stop_token stop_;
    bool dpkgLoaded_ = false;
    std::shared_ptr<const DpkgIndex> dpkg_;
};

} // namespace kestrune
