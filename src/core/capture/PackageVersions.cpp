#include "core/capture/PackageVersions.h"

#include "core/capture/PackageFiles.h"
#include "core/platform/BlankTrim.h"
#include "core/platform/Clock.h"
#include "core/platform/Paths.h"

#include <mutex>
#include <string_view>

namespace kestrune {

namespace {

constexpr std::size_t maxSmallFile = 1024 * 1024;
constexpr double settleSeconds = 3.0;
constexpr std::string_view flatpakExports = "/exports/share/applications/";
constexpr std::string_view snapExports = "/snapd/desktop/applications/";

std::string_view asText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <class Each> void forEachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        each(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

} // namespace

PackageVersions::PackageVersions(std::string dpkgFolder, std::string snapFolder, FileSystem& fs,
                                 std::stop_token stop)
    : dpkgFolder_(std::move(dpkgFolder)), snapFolder_(std::move(snapFolder)), fs_(fs),
      stop_(std::move(stop)) {}

PackageVersions::Version PackageVersions::splitDebianVersion(std::string_view version) {
    const std::size_t dash = version.rfind('-');
    if (dash == std::string_view::npos) {
        return {std::string(version), ""};
    }
    return {std::string(version.substr(0, dash)), std::string(version.substr(dash + 1))};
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
    static std::shared_ptr<const DpkgIndex> cached;

    DpkgStamp stamp{dpkgFolder_, std::nullopt, std::nullopt};
    try {
        stamp.status = fs_.status(Paths::appending(dpkgFolder_, "status"), true);
        stamp.info = fs_.status(Paths::appending(dpkgFolder_, "info"), true);
    } catch (const std::exception&) {
        stamp.status.reset();
    }
    // A change within the clock's resolution of the last one can leave the same stamp, so a
    // database changed in the last few seconds is read afresh every time.
    const Date settled = systemClock().now().addingSeconds(-settleSeconds);
    const bool stampable = stamp.status && stamp.info && stamp.status->modified &&
                           stamp.info->modified && *stamp.status->modified < settled &&
                           *stamp.info->modified < settled && &fs_ == &FileSystem::real();
    if (stampable) {
        const std::lock_guard lock(mutex);
        if (cached && cachedStamp == stamp) {
            dpkg_ = cached;
            return;
        }
    }
    std::shared_ptr<const DpkgIndex> previous;
    if (stampable) {
        const std::lock_guard lock(mutex);
        if (cachedStamp.folder == dpkgFolder_) {
            previous = cached;
        }
    }
    bool complete = true;
    auto index = std::make_shared<const DpkgIndex>(readDpkg(previous.get(), complete));
    dpkg_ = index;
    if (stampable && complete) {
        const std::lock_guard lock(mutex);
        cachedStamp = std::move(stamp);
        cached = std::move(index);
    }
}

PackageVersions::DpkgIndex PackageVersions::readDpkg(const DpkgIndex* previous, bool& complete) {
    DpkgIndex index;
    // The status file first: it says which packages changed since `previous`.
    Bytes status;
    try {
        status = Files::readBounded(Paths::appending(dpkgFolder_, "status"), maxListBytes, fs_);
    } catch (const std::exception&) {
        complete = false;
        return index;
    }
    PackageFiles::readDpkgStatus(asText(status), [&](const PackageFiles::DpkgPackage& package) {
        const std::string name(package.name);
        if (!package.version.empty() && package.installed()) {
            index.installed.insert_or_assign(name, std::string(package.version));
        }
        // Every architecture's state, so that a change of any of them reads the lists again.
        std::string& state = index.states[name];
        state.append(package.architecture).append(" ").append(package.status);
        state.append("\n").append(package.version).append("\n");
        return true;
    });

    const auto unchanged = [&](const std::string& owner) {
        if (previous == nullptr) {
            return false;
        }
        const auto now = index.states.find(owner);
        const auto before = previous->states.find(owner);
        return now != index.states.end() && before != previous->states.end() &&
               now->second == before->second;
    };
    const std::string info = Paths::appending(dpkgFolder_, "info");
    std::vector<std::string> names;
    try {
        names = fs_.list(info);
    } catch (const std::exception&) {
        complete = false;
        return index;
    }
    std::size_t budget = maxListBytes;
    for (const std::string& name : names) {
        if (stop_.stop_requested() || budget == 0) {
            complete = false;
            break;
        }
        if (!name.ends_with(".list") || name.size() <= 5) {
            continue;
        }
        const std::string_view stem(name.data(), name.size() - 5);
        const std::string owner(stem.substr(0, stem.find(':')));
        std::vector<std::string> entries;
        const std::vector<std::string>* kept = nullptr;
        if (unchanged(owner)) {
            const auto found = previous->listEntries.find(name);
            kept = found != previous->listEntries.end() ? &found->second : nullptr;
        }
        if (kept != nullptr) {
            entries = *kept;
        } else {
            Bytes contents;
            try {
                contents = Files::readBounded(Paths::appending(info, name), budget, fs_);
            } catch (const std::exception&) {
                complete = false;
                continue;
            }
            budget -= contents.size();
            forEachLine(asText(contents), [&](std::string_view line) {
                if (line.ends_with(".desktop")) {
                    entries.emplace_back(line);
                }
            });
        }
        for (const std::string& entry : entries) {
            index.owners.emplace(entry, owner);
        }
        index.listEntries.emplace(name, std::move(entries));
    }
    return index;
}

std::optional<PackageVersions::Version> PackageVersions::dpkgVersion(const std::string& path) {
    if (!dpkgLoaded_) {
        loadDpkg();
    }
    const auto owner = dpkg_->owners.find(path);
    if (owner == dpkg_->owners.end()) {
        return std::nullopt;
    }
    const auto version = dpkg_->installed.find(owner->second);
    if (version == dpkg_->installed.end()) {
        return std::nullopt;
    }
    return splitDebianVersion(version->second);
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
            return Version{std::move(**found), ""};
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
        return Version{std::move(*version), ""};
    }
    return std::nullopt;
}

} // namespace kestrune
