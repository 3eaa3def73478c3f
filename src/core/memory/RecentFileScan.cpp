#include "core/memory/RecentFileScan.h"

#include "core/activity/MountInfo.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <unordered_map>

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 2> originAttributes = {"user.xdg.origin.url",
                                                              "user.xdg.referrer.url"};
// Longer origin values are not kept.
constexpr std::size_t maxOriginBytes = 8192;

Date dateOf(const struct statx_timestamp& stamp) {
    return Date::fromUnix(static_cast<double>(stamp.tv_sec) +
                          static_cast<double>(stamp.tv_nsec) / 1e9);
}

enum class Reading { file, other, gone };

// statx of one path, following links; fills the dates and the size of a regular file.
Reading readStatus(const std::string& path, IndexedFileObservation& observation, bool download) {
    struct statx status {};
    const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, mask, &status) != 0) {
        // Gone, or no longer a folder on the way: the list names a file that is not there.
        return errno == ENOENT || errno == ENOTDIR ? Reading::gone : Reading::other;
    }
    if ((status.stx_mask & STATX_TYPE) == 0 || !S_ISREG(status.stx_mode)) {
        return Reading::gone;
    }
    if ((status.stx_mask & STATX_SIZE) != 0) {
        observation.bytes = static_cast<std::int64_t>(status.stx_size);
    }
    if ((status.stx_mask & STATX_MTIME) != 0) {
        observation.modified = dateOf(status.stx_mtime);
    }
    if ((status.stx_mask & STATX_BTIME) != 0) {
        observation.created = dateOf(status.stx_btime);
    }
    if (download) {
        // Arrival in the folder: the birth time, else the last status change (a move or a
        // download's final rename sets it).
        if (observation.created) {
            observation.added = observation.created;
        } else if ((status.stx_mask & STATX_CTIME) != 0) {
            observation.added = dateOf(status.stx_ctime);
        }
    }
    return Reading::file;
}

std::vector<std::string> originsOf(const std::string& path) {
    std::vector<std::string> origins;
    std::string value(maxOriginBytes, '\0');
    for (std::string_view name : originAttributes) {
        const ssize_t length =
            ::getxattr(path.c_str(), std::string(name).c_str(), value.data(), value.size());
        if (length <= 0) {
            continue;
        }
        const std::string_view text(value.data(), static_cast<std::size_t>(length));
        if (Text::isValidUtf8(text) && text.find('\0') == std::string_view::npos) {
            origins.push_back(RecentFileScan::withoutCredentials(text));
        }
    }
    return origins;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        names.emplace_back(entry->d_name);
    }
    return names;
}

bool onNetwork(const std::vector<MountEntry>& mounts, std::string_view path) {
    const std::optional<MountEntry> mount = mountContaining(mounts, path);
    return mount && isNetworkFileSystem(mount->fileSystemType);
}

} // namespace

bool RecentFileQuery::includes(std::string_view path) const {
    if (allFiles) {
        return true;
    }
    return std::any_of(folders.begin(), folders.end(), [path](const std::string& folder) {
        std::string_view base(folder);
        while (base.size() > 1 && base.back() == '/') {
            base.remove_suffix(1);
        }
        if (base.empty() || !path.starts_with(base)) {
            return false;
        }
        return path.size() == base.size() || base == "/" || path[base.size()] == '/';
    });
}

bool RecentFileScan::skipped(std::string_view path) {
    if (path.find("/Library/") != std::string_view::npos ||
        path.find(".app/") != std::string_view::npos || path.ends_with(".app") ||
        path.ends_with(".download") || path.ends_with(".crdownload") || path.ends_with(".part")) {
        return true;
    }
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start && path[start] == '.') {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::optional<Date> RecentFileScan::latestActivity(const IndexedFileObservation& observation) {
    std::optional<Date> latest;
    for (const auto* date : {&observation.used, &observation.modified, &observation.added}) {
        if (*date && (!latest || *latest < **date)) {
            latest = *date;
        }
    }
    return latest;
}

std::string RecentFileScan::withoutCredentials(std::string_view url) {
    const std::string_view scheme = urlScheme(url);
    if (scheme.empty() || url.substr(scheme.size(), 3) != "://") {
        return std::string(url);
    }
    const std::size_t authorityStart = scheme.size() + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string_view authority = url.substr(
        authorityStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                               : authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
        return std::string(url);
    }
    std::string stripped(url.substr(0, authorityStart));
    stripped += url.substr(authorityStart + at + 1);
    return stripped;
}

RecentFileMatches RecentFileScan::read(const RecentFileSources& sources,
                                       const RecentFileQuery& query,
                                       const std::atomic<bool>& stop) {
    RecentFilesList list;
    bool unreadable = false;
    try {
        const Bytes contents = Files::readBounded(sources.listPath, maxListBytes);
        list = RecentFilesList::parse(
            std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
        unreadable = list.error.has_value() && list.entries.empty();
    } catch (const FileError& error) {
        // No list yet is an empty list: the desktop writes it at the first use of a file.
        unreadable = error.code != ENOENT;
    }
    std::string mounts;
    try {
        const Bytes text = Files::readBounded(sources.mountInfoPath);
        mounts.assign(reinterpret_cast<const char*>(text.data()), text.size());
    } catch (const FileError&) {
        // Without the mount table every file counts as local.
    }
    RecentFileMatches matches = collect(list, sources, mounts, query, stop);
    matches.listUnavailable = unreadable;
    return matches;
}

RecentFileMatches RecentFileScan::collect(const RecentFilesList& list,
                                          const RecentFileSources& sources,
                                          std::string_view mountText, const RecentFileQuery& query,
                                          const std::atomic<bool>& stop) {
    const std::vector<MountEntry> mounts = parseMountInfo(mountText);
    std::vector<IndexedFileObservation> found;
    std::unordered_map<std::string, std::size_t> byPath;
    const auto wanted = [&query](const std::string& path) {
        return query.includes(path) && !skipped(path);
    };

    for (const RecentFileEntry& entry : list.entries) {
        if (stop.load(std::memory_order_relaxed)) {
            return {};
        }
        if (!wanted(entry.path) || byPath.contains(entry.path)) {
            continue;
        }
        IndexedFileObservation observation{.path = entry.path, .used = entry.used()};
        if (!onNetwork(mounts, entry.path) &&
            readStatus(entry.path, observation, false) == Reading::gone) {
            continue;
        }
        byPath.emplace(entry.path, found.size());
        found.push_back(std::move(observation));
    }

    const std::string& downloads = sources.downloadsFolder;
    if (!downloads.empty() && !onNetwork(mounts, downloads)) {
        for (const std::string& name : namesIn(downloads)) {
            if (stop.load(std::memory_order_relaxed)) {
                return {};
            }
            const std::string path = Paths::appending(downloads, name);
            if (name.starts_with('.') || !wanted(path)) {
                continue;
            }
            IndexedFileObservation observation{.path = path};
            if (readStatus(path, observation, true) != Reading::file) {
                continue;
            }
            observation.origins = originsOf(path);
            if (const auto known = byPath.find(path); known != byPath.end()) {
                observation.used = found[known->second].used;
                found[known->second] = std::move(observation);
            } else {
                byPath.emplace(path, found.size());
                found.push_back(std::move(observation));
            }
        }
    }

    std::erase_if(found, [&query](const IndexedFileObservation& observation) {
        const std::optional<Date> latest = latestActivity(observation);
        return !latest || *latest < query.cutoff;
    });
    RecentFileMatches matches;
    matches.count = found.size();
    std::sort(found.begin(), found.end(),
              [](const IndexedFileObservation& a, const IndexedFileObservation& b) {
                  const Date left = *latestActivity(a);
                  const Date right = *latestActivity(b);
                  return right < left || (left == right && a.path < b.path);
              });
    if (found.size() > maxMatches) {
        found.resize(maxMatches);
    }
    matches.observations = std::move(found);
    return matches;
}

} // namespace kestrune
