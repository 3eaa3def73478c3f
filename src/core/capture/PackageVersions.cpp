#include "core/capture/PackageVersions.h"

#include "core/capture/PackageFiles.h"
#include "core/platform/BlankTrim.h"
#include "core/platform/Clock.h"
#include "core/platform/FileStatusReads.h"
#include "core/platform/Paths.h"

#include <mutex>
#include <string_view>

namespace kestrune {

namespace {

constexpr std::size_t maxSmallFile = 1024 * 1024;
constexpr double settleSeconds = 3.0;
constexpr std::string_view flatpakExports = "/exports/share/applications/";
constexpr std::string_view snapExports = "/snapd/desktop/applications/";

} // namespace

PackageVersions::PackageVersions(std::string dpkgFolder, std::string snapFolder, FileSystem& fs,
                                 std::stop_token stop)
    : dpkgFolder_(std::move(dpkgFolder)), snapFolder_(std::move(snapFolder)), fs_(fs),
      stop_(std::move(stop)) {}

PackageVersions::Version PackageVersions::splitDebianVersion(std::string_view version) {
    const std::size_t dash = version.rfind('-');
    if (dash == std::string_view::npos) {
        return {std::string(version), "", ""};
    }
    return {std::string(version.substr(0, dash)), std::string(version.substr(dash + 1)), ""};
}

std::optional<PackageVersions::Version> PackageVersions::lookup(const std::string& path,
                                                                const std::string& fileID) {
    if (path.find(flatpakExports) != std::string::npos) {
        return flatpakVersion(path, fileID);
    }
    if (path.find(snapExports) != std::string::npos) {
        return snapVersion(fileID);
    }
    return dpkgVersion(path);
}

// What says the dpkg database changed: dpkg rewrites its status file at every change and adds or
// removes file lists in the folder.
struct DpkgStamp {
    std::string folder;
    std::optional<FileStatus> status;
    std::optional<FileStatus> info;

    friend bool operator==(const DpkgStamp&, const DpkgStamp&) = default;
};

void PackageVersions::loadDpkg() {
    dpkgLoaded_ = true;
    static std::mutex mutex;
    static DpkgStamp cachedStamp;
    static std::shared_ptr<DpkgOwners> cached;

    const DpkgStamp stamp{
        dpkgFolder_, Files::statusIfReadable(Paths::appending(dpkgFolder_, "status"), true, fs_),
        Files::statusIfReadable(Paths::appending(dpkgFolder_, "info"), true, fs_)};
    // A change within the clock's resolution of the last one can leave the same stamp, so a
    // database changed in the last few seconds is read afresh every time.
    const Date settled = systemClock().now().addingSeconds(-settleSeconds);
    const bool stampable = stamp.status && stamp.info && stamp.status->modified &&
                           stamp.info->modified && *stamp.status->modified < settled &&
                           *stamp.info->modified < settled && &fs_ == &FileSystem::real();
    std::shared_ptr<DpkgOwners> owners;
    if (stampable) {
        const std::lock_guard lock(mutex);
        if (cached && cachedStamp == stamp) {
            dpkg_ = cached;
            return;
        }
        // Brought up to date in place when no other inventory still reads it; it is taken out
        // of the cache meanwhile, and goes back only when the refresh read everything.
        if (cached && cachedStamp.folder == dpkgFolder_ && cached.use_count() == 1) {
            owners = std::move(cached);
            cached.reset();
        }
    }
    if (!owners) {
        owners = std::make_shared<DpkgOwners>();
    }
    const bool complete = owners->refresh(dpkgFolder_, fs_, stop_, maxListBytes);
    dpkg_ = owners;
    if (stampable && complete) {
        const std::lock_guard lock(mutex);
        cachedStamp = std::move(stamp);
        cached = std::move(owners);
    }
}

std::optional<PackageVersions::Version> PackageVersions::dpkgVersion(const std::string& path) {
    if (!dpkgLoaded_) {
        loadDpkg();
    }
    const std::string* version = dpkg_->versionOwning(path);
    if (version == nullptr) {
        return std::nullopt;
    }
    Version found = splitDebianVersion(*version);
    found.package = *dpkg_->packageOwning(path);
    return found;
}

std::optional<PackageVersions::Version> PackageVersions::flatpakVersion(const std::string& path,
                                                                        const std::string& fileID) {
    const std::string installation = path.substr(0, path.find(flatpakExports));
    // An application may export entries named after its ID with a further suffix.
    std::string appID = fileID;
    while (!appID.empty()) {
        const std::string files =
            Paths::appending(installation, "app/" + appID + "/current/active/files/share");
        if (std::optional<std::optional<std::string>> found =
                PackageFiles::metainfoReleaseIn(files, appID, fs_)) {
            if (!*found) {
                return std::nullopt;
            }
            return Version{std::move(**found), "", ""};
        }
        const std::size_t dot = appID.rfind('.');
        appID.resize(dot == std::string::npos ? 0 : dot);
    }
    return std::nullopt;
}

std::optional<PackageVersions::Version> PackageVersions::snapVersion(const std::string& fileID) {
    // Snap entries are named "<snap>_<app>.desktop".
    const std::string snap = fileID.substr(0, fileID.find('_'));
    if (snap.empty() || snap.find('/') != std::string::npos || snap.starts_with('.')) {
        return std::nullopt;
    }
    Bytes yaml;
    try {
        yaml = Files::readBounded(Paths::appending(snapFolder_, snap + "/current/meta/snap.yaml"),
                                  maxSmallFile, fs_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (std::optional<std::string> version = PackageFiles::snapYamlVersion(asText(yaml))) {
        return Version{std::move(*version), "", ""};
    }
    return std::nullopt;
}

} // namespace kestrune
