#include "core/capture/ExtraHistoryListing.h"

#include "core/capture/PackageFiles.h"
#include "core/platform/Paths.h"
#include "core/platform/TextSort.h"

#include <algorithm>
#include <cerrno>
#include <map>

namespace kestrune::AdditionalObservations {

namespace {

using namespace Listing;

constexpr std::size_t snapYamlByteLimit = 1024 * 1024;
// Flatpak shows commits by their first twelve characters as well.
constexpr std::size_t shownCommitLength = 12;

// A scope's deadline, stop and entry limit; checkEntry throws ListingFailed past any of them.
class ScopeLimits {
public:
    explicit ScopeLimits(const SystemAccess& access)
        : access_(access), deadline_(access.clock->continuousNow() + listingSeconds) {}

    void check() const {
        if (access_.clock->continuousNow() >= deadline_ || access_.stop.stop_requested()) {
            throw ListingFailed{};
        }
    }

    void checkEntry(std::size_t entries) const {
        if (entries > packageLimit) {
            throw ListingFailed{};
        }
        check();
    }

private:
    const SystemAccess& access_;
    double deadline_;
};

void sortByPath(std::vector<ObservedMetadata>& items) {
    Text::sortByCodePoints(
        items, [](const ObservedMetadata& item) -> std::string_view { return item.path; });
}

// Reads a scope whose root is followed when it is a link. A missing root is complete and empty;
// ListingFailed and any error other than the root's absence make the report incomplete. The
// entries are sorted by path unless `read` gives them sorted.
template <class Read> MetadataReport readScope(std::string scope, Read read, bool sorted = false) {
    try {
        std::vector<ObservedMetadata> items = read(scope);
        if (!sorted) {
            sortByPath(items);
        }
        return completeReport(std::move(scope), std::move(items));
    } catch (const FileError& error) {
        if (meansVanished(error) && error.path == scope) {
            return completeReport(std::move(scope));
        }
    } catch (...) {
    }
    return incompleteReport(std::move(scope));
}

// Reads a scope that is a folder, as readScope does: `read` is given the files, the scope and its
// limits once the folder is found.
template <class Read>
MetadataReport readFolderScope(const std::string& folder, const SystemAccess& access, Read read) {
    return readScope(scopePath(folder), [&](const std::string& scope) {
        FileSystem& files = *access.files;
        const ScopeLimits limits(access);
        if (!files.status(scope, true)) {
            throw FileError(ENOENT, scope, "missing");
        }
        return read(files, scope, limits);
    });
}

// The visible subfolders (not links) of a folder that was just listed.
std::vector<std::string> subfolders(FileSystem& files, const std::string& folder) {
    std::vector<std::string> names = namesInListed(files, folder);
    std::erase_if(names, [&](const std::string& name) {
        if (name.starts_with('.')) {
            return true;
        }
        try {
            return statusOfListed(files, Paths::appending(folder, name)).kind !=
                   FileKind::directory;
        } catch (const EntryVanished&) {
            return true;
        }
    });
    return names;
}

// The name of what a link points at: a commit or a revision.
std::optional<std::string> linkedName(FileSystem& files, const std::string& link) {
    try {
        if (statusOfListed(files, link).kind != FileKind::symlink) {
            return std::nullopt;
        }
        std::string name = Paths::lastComponent(files.readLink(link));
        if (name.empty() || name == "." || name == "..") {
            return std::nullopt;
        }
        return name;
    } catch (const EntryVanished&) {
        return std::nullopt;
    } catch (const FileError& error) {
        if (meansVanished(error)) {
            return std::nullopt;
        }
        throw;
    }
}

// The architectures of a status file's installed packages, each held once with the number of
// packages that have it: an entry keeps a position here instead of a view into the file, which is
// long out of the cache when the machine's architecture is known.
class Architectures {
public:
    // counted: the package is installed, so its architecture counts towards the native one.
    std::size_t add(std::string_view architecture, bool counted) {
        // Packages of one architecture mostly follow each other.
        if (last_ < found_.size() && found_[last_].name == architecture) {
            found_[last_].count += counted ? 1 : 0;
            return last_;
        }
        const auto [at, added] = positions_.try_emplace(architecture, found_.size());
        if (added) {
            found_.push_back({architecture, 0});
        }
        last_ = at->second;
        found_[last_].count += counted ? 1 : 0;
        return last_;
    }

    std::string_view name(std::size_t position) const { return found_[position].name; }

    // The position of the architecture most packages have, "all" left out; of as many, the first
    // in byte order. Nothing without packages.
    std::optional<std::size_t> mostCommon() const {
        std::optional<std::size_t> most;
        for (const auto& [name, position] : positions_) {
            if (name != "all" && found_[position].count > 0 &&
                (!most || found_[position].count > found_[*most].count)) {
                most = position;
            }
        }
        return most;
    }

private:
    struct Found {
        std::string_view name;
        std::size_t count;
    };
    std::vector<Found> found_;
    std::map<std::string_view, std::size_t> positions_;
    std::size_t last_ = 0;
};

// The value of a snap's entry: its current revision's version, then the revision in brackets.
// A revision without a snap.yaml (not mounted) is named by itself, "revision <r>": its version is
// unknown, and the other snaps are still compared.
std::string snapVersion(FileSystem& files, const std::string& snap, const std::string& revision) {
    Bytes yaml;
    try {
        yaml = Files::readBounded(Paths::appending(snap, "current/meta/snap.yaml"),
                                  snapYamlByteLimit, files);
    } catch (const FileError& error) {
        if (!meansVanished(error)) {
            throw;
        }
        return "revision " + revision;
    }
    const std::optional<std::string> version = PackageFiles::snapYamlVersion(asText(yaml));
    return version && !version->empty() ? *version + " (" + revision + ")" : "(" + revision + ")";
}

// One Flatpak deployment folder "<kind>/<id>/<arch>/<branch>" with an active deployment.
std::optional<ObservedMetadata> deployment(FileSystem& files, const std::string& folder,
                                           const std::string& id, std::string name) {
    const std::optional<std::string> commit = linkedName(files, Paths::appending(folder, "active"));
    if (!commit) {
        return std::nullopt;
    }
    std::optional<std::optional<std::string>> release =
        PackageFiles::metainfoReleaseIn(Paths::appending(folder, "active/files/share"), id, files);
    std::string value = release && *release && !(*release)->empty()
                            ? std::move(**release)
                            : commit->substr(0, shownCommitLength);
    return ObservedMetadata::package(ObservedMetadata::PackageManager::flatpak, folder,
                                     std::move(name), std::move(value));
}

// Whether a status file may name a package (a file list) in more than one stanza. dpkg writes
// its stanzas in order of name, and the stanzas of one name (one per architecture) follow each
// other: while that order holds, only the second stanza of a name may repeat the first's list
// architecture, or a third one an earlier one. Beyond that order, any stanza may repeat an
// earlier one. One comparison of names per stanza: a file in dpkg's order is read as before.
class Repeats {
public:
    // True when an earlier stanza may name the same file list.
    bool mayRepeat(const PackageFiles::DpkgPackage& package) {
        // One comparison tells a repeated name, the next in order and one out of order.
        const int order = package.name.compare(name_);
        bool repeat = false;
        if (order == 0) {
            repeat = ++stanzas_ > 2 || package.listArchitecture() == architecture_;
        } else {
            inOrder_ = inOrder_ && order > 0;
            name_ = package.name;
            stanzas_ = 1;
        }
        architecture_ = package.listArchitecture();
        repeat = repeat || !inOrder_;
        found_ = found_ || repeat;
        return repeat;
    }

    // Some stanza may have repeated an earlier one.
    bool found() const { return found_; }

private:
    std::string_view name_;
    std::string_view architecture_;
    unsigned stanzas_ = 0;
    bool inOrder_ = true;
    bool found_ = false;
};

// Sorts the entries by path and keeps the last stanza of each file list. An entry with an empty
// value stands for a stanza without files on disk: it only hides the earlier ones of its list.
void keepLastOfEachList(std::vector<ObservedMetadata>& items, bool mayRepeat) {
    Text::sortByCodePoints(
        items, [](const ObservedMetadata& item) -> std::string_view { return item.path; });
    if (!mayRepeat) {
        return;
    }
    // The stanzas of one list now follow each other in file order (the sort is stable).
    std::size_t kept = 0;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const bool superseded = at + 1 < items.size() && items[at + 1].path == items[at].path;
        if (superseded || items[at].value.empty()) {
            continue;
        }
        if (kept != at) {
            items[kept] = std::move(items[at]);
        }
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

} // namespace

MetadataReport dpkgPackages(const std::string& dpkgFolder, const SystemAccess& access) {
    const std::string folder = scopePath(dpkgFolder);
    return readScope(
        Paths::appending(folder, "status"),
        [&](const std::string& scope) {
            const ScopeLimits limits(access);
            // One open file: dpkg replaces the status file by renaming a new one over it.
            const Bytes status = Files::readBounded(scope, dpkgStatusByteLimit, *access.files);
            const std::string info = Paths::appending(folder, "info");
            // Entries are made while their stanza is in the cache; the names of foreign packages
            // get their architecture once the machine's is known. A stanza without files on disk
            // that may repeat an earlier one is held too, with an empty value, until it is known
            // whether it is the last of its package.
            std::vector<ObservedMetadata> items;
            std::vector<std::size_t> architectureOf;
            // dpkg's stanzas are about a kilobyte: room for twice as many entries, so that they
            // are rarely moved while the file is read (room that is not used is not touched).
            const std::size_t expected = std::min(status.size() / 512, packageLimit + 1);
            items.reserve(expected);
            architectureOf.reserve(expected);
            Architectures architectures;
            std::optional<std::size_t> dpkgArchitecture;
            Repeats repeats;
            PackageFiles::readDpkgStatus(
                asText(status), [&](const PackageFiles::DpkgPackage& package) {
                    const bool installed = package.filesOnDisk() && !package.version.empty();
                    if (!repeats.mayRepeat(package) && !installed) {
                        return true;
                    }
                    ObservedMetadata& item = items.emplace_back();
                    item.kind = ObservedMetadata::Kind::package;
                    item.manager = ObservedMetadata::PackageManager::dpkg;
                    item.path = PackageFiles::dpkgFileList(info, package);
                    if (installed) {
                        item.name = package.name;
                        item.value = package.version;
                    }
                    architectureOf.push_back(architectures.add(package.architecture, installed));
                    if (installed && !dpkgArchitecture && package.name == "dpkg") {
                        dpkgArchitecture = architectureOf.back();
                    }
                    if (items.size() % 256 == 0) {
                        limits.checkEntry(items.size());
                    }
                    return true;
                });
            limits.checkEntry(items.size());

            // The machine's architecture: dpkg's own, else the one most packages have.
            const std::optional<std::size_t> native =
                dpkgArchitecture ? dpkgArchitecture : architectures.mostCommon();
            for (std::size_t i = 0; i < items.size(); ++i) {
                const std::string_view architecture = architectures.name(architectureOf[i]);
                if (!items[i].value.empty() && !architecture.empty() &&
                    architectureOf[i] != native && architecture != "all") {
                    (items[i].name += ':') += architecture;
                }
            }
            keepLastOfEachList(items, repeats.found());
            return items;
        },
        true);
}

namespace {

// The deployments of a Flatpak installation: "<kind>/<id>/<arch>/<branch>" with an active commit.
std::vector<ObservedMetadata> flatpakDeployments(FileSystem& files, const std::string& scope,
                                                 const ScopeLimits& limits) {
    std::vector<ObservedMetadata> items;
    for (const char* kind : {"app", "runtime"}) {
        const std::string kindFolder = Paths::appending(scope, kind);
        std::vector<std::string> ids;
        try {
            ids = subfolders(files, kindFolder);
        } catch (const EntryVanished&) {
            continue; // an installation without runtimes or applications
        }
        for (const std::string& id : ids) {
            limits.checkEntry(items.size());
            const std::string idFolder = Paths::appending(kindFolder, id);
            try {
                const std::vector<std::string> architectures = subfolders(files, idFolder);
                for (const std::string& architecture : architectures) {
                    const std::string archFolder = Paths::appending(idFolder, architecture);
                    for (const std::string& branch : subfolders(files, archFolder)) {
                        limits.checkEntry(items.size());
                        std::string name = architectures.size() > 1
                                               ? id + "/" + architecture + "/" + branch
                                               : id + "//" + branch;
                        if (auto item = deployment(files, Paths::appending(archFolder, branch), id,
                                                   std::move(name))) {
                            items.push_back(std::move(*item));
                        }
                    }
                }
            } catch (const EntryVanished&) {
                // Uninstalled while it was read: gone once a later reading no longer finds it.
            }
        }
    }
    return items;
}

// The snaps with an active revision.
std::vector<ObservedMetadata> activeSnaps(FileSystem& files, const std::string& scope,
                                          const ScopeLimits& limits) {
    std::vector<ObservedMetadata> items;
    for (const std::string& name : subfolders(files, scope)) {
        limits.checkEntry(items.size());
        const std::string path = Paths::appending(scope, name);
        const std::optional<std::string> revision =
            linkedName(files, Paths::appending(path, "current"));
        if (!revision) {
            continue; // "bin", or a snap without an active revision
        }
        items.push_back(ObservedMetadata::package(ObservedMetadata::PackageManager::snap, path,
                                                  name, snapVersion(files, path, *revision)));
    }
    return items;
}

} // namespace

MetadataReport flatpakInstallation(const std::string& folder, const SystemAccess& access) {
    return readFolderScope(folder, access, flatpakDeployments);
}

MetadataReport snaps(const std::string& folder, const SystemAccess& access) {
    return readFolderScope(folder, access, activeSnaps);
}

std::vector<std::string> packageManagersFound(const std::string& home, const SystemAccess& access) {
    const PackageSources& sources = access.packages;
    const auto exists = [&](const std::string& path) {
        try {
            return access.files->status(path, true).has_value();
        } catch (const FileError&) {
            return false;
        }
    };
    std::vector<std::string> found;
    if (exists(Paths::appending(sources.dpkgFolder, "status"))) {
        found.emplace_back("dpkg");
    }
    if (exists(sources.systemFlatpak) || exists(Paths::appending(home, sources.userFlatpak))) {
        found.emplace_back("Flatpak");
    }
    if (exists(sources.snapFolder)) {
        found.emplace_back("Snap");
    }
    if (std::any_of(sources.cellars.begin(), sources.cellars.end(), exists)) {
        found.emplace_back("Homebrew");
    }
    return found;
}

} // namespace kestrune::AdditionalObservations
