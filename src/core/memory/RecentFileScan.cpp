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
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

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
    // What Linux browsers write while a download is under way: Firefox, Chromium and WebKitGTK.
    // Application data lives in hidden folders here (~/.config, ~/.cache, ~/.local), so a folder
    // named Library or ending in .app is an ordinary folder.
    if (path.ends_with(".part") || path.ends_with(".crdownload") || path.ends_with(".wkdownload")) {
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

namespace {

// The matches of one reading, gathered as the list streams by: the download folder first, then
// each bookmark as it is read. Only the newest matches are held, never the whole list.
class Collector {
public:
    Collector(const RecentFileSources& sources, std::string_view mounts,
              const RecentFileQuery& query, const std::atomic<bool>& stop)
        : sources_(sources), mounts_(parseMountInfo(mounts)), query_(query), stop_(stop) {}

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // The top level of the download folder; false when stopped.
    bool readDownloads() {
        const std::string& downloads = sources_.downloadsFolder;
        if (downloads.empty() || onNetwork(mounts_, downloads)) {
            return true;
        }
        for (const std::string& name : namesIn(downloads)) {
            if (stopped()) {
                return false;
            }
            const std::string path = Paths::appending(downloads, name);
            // A name that is not UTF-8 could only be stored repaired, naming no file: skipped,
            // as the list's reader skips such paths.
            if (name.starts_with('.') || !Text::isValidUtf8(path) || !wanted(path)) {
                continue;
            }
            IndexedFileObservation observation{.path = path};
            if (readStatus(path, observation, true) != Reading::file) {
                continue;
            }
            observation.origins = originsOf(path);
            downloads_.emplace(path, std::move(observation));
        }
        return true;
    }

    // One bookmark of the list; the first one of a path counts. False when stopped.
    bool add(const RecentFileEntry& entry) {
        if (stopped()) {
            return false;
        }
        if (!wanted(entry.path) || seen_.contains(hashOf(entry.path))) {
            return true;
        }
        // A downloaded file the list names takes the list's use.
        if (const auto download = downloads_.find(entry.path); download != downloads_.end()) {
            seen_.insert(hashOf(entry.path));
            download->second.used = entry.used();
            return true;
        }
        IndexedFileObservation observation{.path = entry.path, .used = entry.used()};
        if (!onNetwork(mounts_, entry.path) &&
            readStatus(entry.path, observation, false) == Reading::gone) {
            return true;
        }
        seen_.insert(hashOf(entry.path));
        keep(std::move(observation));
        return true;
    }

    RecentFileMatches finish() {
        for (auto& [path, download] : downloads_) {
            keep(std::move(download));
        }
        downloads_.clear();
        trim();
        RecentFileMatches matches;
        matches.count = count_;
        matches.observations = std::move(kept_);
        return matches;
    }

private:
    static std::size_t hashOf(std::string_view path) { return std::hash<std::string_view>()(path); }

    bool wanted(const std::string& path) const {
        return query_.includes(path) && !RecentFileScan::skipped(path);
    }

    static bool newer(const IndexedFileObservation& a, const IndexedFileObservation& b) {
        const Date left = *RecentFileScan::latestActivity(a);
        const Date right = *RecentFileScan::latestActivity(b);
        return right < left || (left == right && a.path < b.path);
    }

    // A match counts; the newest ones are held, at most twice the cap between trims.
    void keep(IndexedFileObservation observation) {
        const std::optional<Date> latest = RecentFileScan::latestActivity(observation);
        if (!latest || *latest < query_.cutoff) {
            return;
        }
        ++count_;
        kept_.push_back(std::move(observation));
        if (kept_.size() >= 2 * RecentFileScan::maxMatches) {
            trim();
        }
    }

    void trim() {
        const std::size_t cap = std::min(kept_.size(), RecentFileScan::maxMatches);
        std::partial_sort(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(cap),
                          kept_.end(), newer);
        kept_.resize(cap);
    }

    const RecentFileSources& sources_;
    const std::vector<MountEntry> mounts_;
    const RecentFileQuery& query_;
    const std::atomic<bool>& stop_;
    std::unordered_map<std::string, IndexedFileObservation> downloads_;
    // The paths of the list already taken, by hash: a list of any length costs a few bytes each.
    std::unordered_set<std::size_t> seen_;
    std::vector<IndexedFileObservation> kept_;
    std::size_t count_ = 0;
};

} // namespace

RecentFileMatches RecentFileScan::read(const RecentFileSources& sources,
                                       const RecentFileQuery& query,
                                       const std::atomic<bool>& stop) {
    std::string mounts;
    try {
        const Bytes text = Files::readBounded(sources.mountInfoPath);
        mounts.assign(reinterpret_cast<const char*>(text.data()), text.size());
    } catch (const FileError&) {
        // Without the mount table every file counts as local.
    }
    Collector collector(sources, mounts, query, stop);
    if (!collector.readDownloads()) {
        return {};
    }
    // The list is read in pieces and each bookmark taken as it ends: a list of tens of
    // megabytes is never held whole.
    RecentFilesParser parser([&collector](RecentFileEntry&& entry) { collector.add(entry); });
    bool unreadable = false;
    try {
        Files::readInPieces(sources.listPath, maxListBytes, [&](std::string_view piece) {
            return !collector.stopped() && parser.feed(piece, false);
        });
        parser.feed({}, true);
        unreadable = parser.error().has_value() && parser.entries() == 0;
    } catch (const FileError& error) {
        // No list yet is an empty list: the desktop writes it at the first use of a file.
        unreadable = error.code != ENOENT;
    }
    if (collector.stopped()) {
        return {};
    }
    RecentFileMatches matches = collector.finish();
    matches.listUnavailable = unreadable;
    return matches;
}

RecentFileMatches RecentFileScan::collect(const RecentFilesList& list,
                                          const RecentFileSources& sources, std::string_view mounts,
                                          const RecentFileQuery& query,
                                          const std::atomic<bool>& stop) {
    Collector collector(sources, mounts, query, stop);
    if (!collector.readDownloads()) {
        return {};
    }
    for (const RecentFileEntry& entry : list.entries) {
        if (!collector.add(entry)) {
            return {};
        }
    }
    return collector.finish();
}

} // namespace kestrune
