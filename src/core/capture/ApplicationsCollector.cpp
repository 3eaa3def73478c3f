/*
 * Searches folder trees for installed applications, both bundles with a property list and desktop
 * entries. Each root is resolved and walked depth first under its own time limit, and every entry
 * that qualifies is read into an Application. Paths that could not be read, were links or lay too
 * deep go to the excluded paths and are counted, so that a caller can tell them from absent
 * applications. After the last root the counts become issues and notes, and the items are sorted
 * by path.
 */
#include "core/capture/ApplicationsCollector.h"

#include "core/capture/CaptureTexts.h"
#include "core/capture/PackageVersions.h"
#include "core/platform/DesktopEntry.h"
#include "core/platform/FileStatusReads.h"
#include "core/platform/Paths.h"
#include "core/platform/PropertyList.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace kestrune::ApplicationsCollector {

namespace {

// Setting bit 0x20 folds ASCII capitals to small letters ('A' 0x41 becomes 'a' 0x61), so "App" and
// "APP" match too.
bool isApplicationName(std::string_view name) {
    const std::string_view extension = Paths::extension(name);
    return extension.size() == 3 && (extension[0] | 0x20) == 'a' && (extension[1] | 0x20) == 'p' &&
           (extension[2] | 0x20) == 'p';
}

// ".desktop" has 8 characters; demanding more refuses a file with no name before the suffix, and
// lets callers cut 8 characters off.
bool isDesktopEntryName(std::string_view name) {
    return name.size() > 8 && name.ends_with(".desktop");
}

// Desktop entries are small; anything larger is not one.
constexpr std::size_t maxDesktopEntryBytes = 1024 * 1024;

// The first variable that is set and not empty wins, so an empty LC_ALL does not hide LANG.
std::string environmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

// The path below the root when the root is an "applications" folder, else below the last
// "applications" folder inside the root, else below the root; "/" → "-", without ".desktop".
std::string desktopFileID(const std::string& root, const std::string& path) {
    // The path has to start with the root, because the root's length is simply cut off. With the
    // root "/usr/share/applications", the path "/usr/share/applications/kde/foo.desktop" leaves
    // "kde/foo.desktop" and ends as "kde-foo".
    std::string_view relative(path);
    relative.remove_prefix(std::min(relative.size(), root.size()));
    while (relative.starts_with('/')) {
        relative.remove_prefix(1);
    }
    // With the root "/opt", the path "/opt/x/share/applications/y.desktop" is cut after the marker
    // to "y.desktop", giving "y". The 13 and 14 are the lengths of the two search texts, without
    // and with the leading slash.
    if (!root.ends_with("/applications")) {
        if (relative.starts_with("applications/")) {
            relative.remove_prefix(13);
        } else if (const std::size_t marker = relative.rfind("/applications/");
                   marker != std::string_view::npos) {
            relative.remove_prefix(marker + 14);
        }
    }
    std::string id(relative.substr(0, relative.size() - std::min<std::size_t>(relative.size(), 8)));
    std::ranges::replace(id, '/', '-');
    return id;
}

const std::string* textUnder(const PlistValue::Dictionary& info, const std::string& key) {
    const auto found = info.find(key);
    return found == info.end() ? nullptr : found->second.text();
}

// Holds the state of one search. The root, its deadline and the completeness flag are set anew for
// each root, while the result and the counters add up over all of them. run() moves the result out
// and does not clear the counters, so each search needs a new object.
class Search {
public:
    // The version lookup gets the member stop_, because the parameter has already been moved from.
    // That relies on stop_ being declared before versions_, as members are initialised in
    // declaration order.
    Search(std::stop_token stop, const Clock& clock, FileSystem& fs, const Sources& sources)
        : stop_(std::move(stop)), clock_(clock), fs_(fs),
          locale_(sources.locale.value_or(environmentLocale())),
          versions_(sources.dpkgFolder, sources.snapFolder, fs, stop_) {}

    Result run(const std::vector<std::string>& roots) {
        for (const std::string& given : roots) {
            // The resolved folder is what appears in the result's roots, in the issue text and at
            // the start of each application's path.
            const std::string root = Paths::resolvingSymlinks(given);
            complete_ = true;
            // A slow root uses up no time of the next one. A stop request does carry over: every
            // root still to come is then reported incomplete.
            deadline_ = clock_.now().addingSeconds(secondsPerRoot);
            root_ = root;
            walk(root, 0);
            // Applications found before a search was cut short stay in the items; the missing
            // entry in the roots tells that the list may have gaps.
            if (complete_) {
                result_.roots.insert(root);
            } else {
                result_.issues.push_back(
                    fillIn(CaptureTexts::applicationsIncomplete, {{"folder", root}}));
            }
        }
        // Unreadable entries do not make their root incomplete; they are reported once, as a total
        // over all roots.
        if (unreadable_ > 0) {
            result_.issues.push_back(fillIn(CaptureTexts::applicationsUnreadable,
                                            {{"count", std::to_string(unreadable_)}}));
        }
        if (tooDeep_ > 0) {
            result_.notes.push_back(
                fillIn(CaptureTexts::applicationsTooDeep, {{"count", std::to_string(tooDeep_)}}));
        }
        if (symlinks_ > 0) {
            result_.notes.push_back(fillIn(CaptureTexts::applicationsLinksSkipped,
                                           {{"count", std::to_string(symlinks_)}}));
        }
        sortItems();
        return std::move(result_);
    }

private:
    bool mustStop() const { return stop_.stop_requested() || clock_.now() > deadline_; }

    // Adds what lies in one folder to the result and calls itself for subfolders. A subfolder that
    // cannot be listed marks the whole root incomplete, yet its siblings are still searched. After
    // a stop or a passed deadline, the check before each entry ends the outer levels as well.
    void walk(const std::string& folder, int depth) {
        if (mustStop()) {
            complete_ = false;
            return;
        }
        std::vector<std::string> names;
        try {
            names = fs_.list(folder);
        } catch (const FileError& error) {
            // A missing root is an empty root, searched completely.
            if (!(depth == 0 && error.code == ENOENT)) {
                complete_ = false;
            }
            return;
        } catch (const std::exception&) {
            complete_ = false;
            return;
        }

        for (const std::string& name : names) {
            if (name.starts_with('.')) {
                continue;
            }
            if (mustStop()) {
                complete_ = false;
                return;
            }
            const std::string child = Paths::appending(folder, name);
            // Links are not followed here, so that they show up as links in the tests below.
            const std::optional<FileStatus> status = Files::statusIfReadable(child, false, fs_);
            if (!status) {
                result_.excludedPaths.insert(child);
                ++unreadable_;
                continue;
            }
            // This has to come before the link test, because a link to a desktop entry is read
            // like the entry. A folder with such a name goes on and is treated as any other
            // folder.
            if (isDesktopEntryName(name) && status->kind != FileKind::directory) {
                readDesktopEntry(child, *status);
                continue;
            }
            if (status->kind == FileKind::symlink) {
                result_.excludedPaths.insert(child);
                ++symlinks_;
                continue;
            }
            if (status->kind != FileKind::directory) {
                continue;
            }
            // A bundle is read and not entered, so applications inside it are not listed
            // separately. As the name is tested before the depth, a bundle in the deepest searched
            // folder is still found.
            if (isApplicationName(name)) {
                readApplication(child, name);
            } else if (depth < maxDepth) {
                walk(child, depth + 1);
            } else {
                // The root has depth 0, so folders are listed down to depth maxDepth; one lying
                // below that is excluded and counted.
                result_.excludedPaths.insert(child);
                ++tooDeep_;
            }
        }
    }

    // A bundle counts as unreadable when its property list cannot be found or parsed, has no
    // dictionary at the top or lacks a text identifier. The exception is swallowed because the
    // empty optional already tells the failure.
    void readApplication(const std::string& bundle, std::string_view fileName) {
        std::optional<Application> application;
        try {
            const PlistValue plist = parsePropertyList(metadata(bundle));
            if (const PlistValue::Dictionary* info = plist.dictionary()) {
                if (const std::string* bundleID = textUnder(*info, "CFBundleIdentifier")) {
                    application = describe(*info, *bundleID, bundle, fileName);
                }
            }
        } catch (const std::exception&) {
        }
        if (!application) {
            result_.excludedPaths.insert(bundle);
            ++unreadable_;
            return;
        }
        result_.items.push_back(std::move(*application));
    }

    // A regular file or a link to one; the entry's own path, never the link's target, is the
    // application's path, so every capture names it the same.
    void readDesktopEntry(const std::string& path, const FileStatus& status) {
        // Stays empty when reading throws, which marks the entry unreadable; an entry that is
        // readable but unsuitable is dropped further down without a count.
        std::optional<DesktopEntryGroup> group;
        // For a link this is the date of the link itself, since the target's status is used just
        // to check its kind.
        std::optional<Date> modified = status.modified;
        try {
            if (status.kind == FileKind::symlink) {
                const std::optional<FileStatus> target = fs_.status(path, true);
                // A link to a folder is counted with the skipped links, as it would be under any
                // other name.
                if (target && target->kind == FileKind::directory) {
                    result_.excludedPaths.insert(path);
                    ++symlinks_;
                    return;
                }
                if (!target || target->kind != FileKind::regular) {
                    // The throw ends in the handler below, so a dangling link is counted as
                    // unreadable.
                    throw FileError::fromCode(ENOENT, path, "Couldn’t read");
                }
            } else if (status.kind != FileKind::regular) {
                return;
            }
            const Bytes contents = Files::readBounded(path, maxDesktopEntryBytes, fs_);
            group = readDesktopEntryGroup(
                std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
        } catch (const std::exception&) {
        }
        if (!group) {
            result_.excludedPaths.insert(path);
            ++unreadable_;
            return;
        }
        const std::string* type = group->value("Type");
        // Entries of another type and hidden ones were read properly, so they are neither excluded
        // nor counted.
        if (!group->found || type == nullptr || *type != "Application" || group->isTrue("Hidden") ||
            group->isTrue("NoDisplay")) {
            return;
        }
        Application application;
        // root_ is the root being walked, so the same file can get a different identifier when it
        // is reached from another root.
        application.bundleID = desktopFileID(root_, path);
        const std::string fileName = Paths::lastComponent(path);
        application.name =
            group->localized("Name", locale_).value_or(fileName.substr(0, fileName.size() - 8));
        const std::optional<PackageVersions::Version> version =
            versions_.lookup(path, application.bundleID);
        // Without a known version the entry is still listed, with the placeholder text and an
        // empty build.
        application.version = version ? version->version : CaptureTexts::unknownVersion;
        application.build = version ? version->build : "";
        if (version && !version->package.empty()) {
            application.package = version->package;
        }
        application.path = path;
        application.modified = modified;
        result_.items.push_back(std::move(application));
    }

    // Builds the application from its property list, where just the identifier is required. The
    // display name goes before the bundle name, and the file name without its extension is the
    // last resort; a missing version becomes the placeholder and a missing build an empty text.
    Application describe(const PlistValue::Dictionary& info, const std::string& bundleID,
                         const std::string& bundle, std::string_view fileName) {
        Application application;
        application.bundleID = bundleID;
        if (const std::string* display = textUnder(info, "CFBundleDisplayName")) {
            application.name = *display;
        } else if (const std::string* name = textUnder(info, "CFBundleName")) {
            application.name = *name;
        } else {
            application.name = std::string(Paths::withoutExtension(fileName));
        }
        const std::string* version = textUnder(info, "CFBundleShortVersionString");
        application.version = version != nullptr ? *version : CaptureTexts::unknownVersion;
        const std::string* build = textUnder(info, "CFBundleVersion");
        application.build = build != nullptr ? *build : "";
        application.path = bundle;
        application.modified = modificationDate(bundle);
        return application;
    }

    // The bytes of the bundle's information property list: Contents/Info.plist, or the one of the
    // single application that a "Wrapper" folder holds. Throws on any failure.
    Bytes metadata(const std::string& bundle) {
        try {
            return Files::readBounded(Paths::appending(bundle, "Contents/Info.plist"),
                                      Files::defaultReadLimit, fs_);
        } catch (const FileError& error) {
            // Only a missing Info.plist sends the search to the wrapper; any other failure of
            // an existing file is the bundle's failure.
            if (error.code != ENOENT && error.code != ENOTDIR) {
                throw;
            }
        }

        const std::string wrapper = Paths::appending(bundle, "Wrapper");
        // A link could lead to metadata outside the bundle, so it is refused, as is a missing
        // folder; both end as an unreadable bundle.
        requireNoLink(wrapper);
        std::vector<std::string> wrapped;
        for (const std::string& name : fs_.list(wrapper)) {
            if (!isApplicationName(name)) {
                continue;
            }
            const std::string child = Paths::appending(wrapper, name);
            const std::optional<FileStatus> status = fs_.status(child, false);
            if (!status) {
                throw FileError::fromCode(ENOENT, child, "Couldn’t read");
            }
            // Links and plain files with an application's name are passed over and do not count
            // towards the single one required.
            if (status->kind == FileKind::directory) {
                wrapped.push_back(child);
            }
        }
        // With none there is nothing to describe, and with two or more it would be unclear which
        // one the bundle stands for.
        if (wrapped.size() != 1) {
            throw FileError::fromCode(EINVAL, wrapper, "Couldn’t read");
        }
        // In a wrapped application the list lies at the top of its folder, not under "Contents".
        const std::string wrappedInfo = Paths::appending(wrapped.front(), "Info.plist");
        requireNoLink(wrappedInfo);
        return Files::readBounded(wrappedInfo, Files::defaultReadLimit, fs_);
    }

    // The content-modification time of the bundle folder itself, when the system reports one.
    std::optional<Date> modificationDate(const std::string& path) {
        try {
            const std::optional<FileStatus> status = fs_.status(path, false);
            return status ? status->modified : std::nullopt;
        } catch (const FileError&) {
            return std::nullopt;
        }
    }

    // Fails when the path is missing, cannot be examined or is a symbolic link.
    void requireNoLink(const std::string& path) {
        const std::optional<FileStatus> status = fs_.status(path, false);
        if (!status) {
            throw FileError::fromCode(ENOENT, path, "Couldn’t read");
        }
        if (status->kind == FileKind::symlink) {
            throw FileError::fromCode(ELOOP, path, "Couldn’t read");
        }
    }

    // Ascending text order, stable. Normalising each path once and comparing bytes is the same
    // order as comparing code points of the normalised texts.
    void sortItems() {
        // Keys and items share their indexes, so the items must not move until the order is
        // settled. Sorting the indexes leaves both in place; paths that are equal once normalised
        // keep the order in which they were found.
        std::vector<std::string> keys;
        keys.reserve(result_.items.size());
        for (const Application& application : result_.items) {
            keys.push_back(Text::nfc(application.path));
        }
        std::vector<std::size_t> order(result_.items.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<Application> sorted;
        sorted.reserve(order.size());
        // Each index occurs once in the order, so no item is moved from twice.
        for (std::size_t index : order) {
            sorted.push_back(std::move(result_.items[index]));
        }
        result_.items = std::move(sorted);
    }

    std::stop_token stop_;
    const Clock& clock_;
    FileSystem& fs_;
    std::string locale_;
    PackageVersions versions_;
    std::string root_;
    Result result_;
    Date deadline_;
    // Turns false when the current root is cut short or one of its folders cannot be listed; run()
    // sets it back before each root.
    bool complete_ = true;
    std::int64_t unreadable_ = 0;
    std::int64_t tooDeep_ = 0;
    std::int64_t symlinks_ = 0;
};

} // namespace

Result collect(const std::vector<std::string>& roots, std::stop_token stop, const Clock& clock,
               FileSystem& fs, const Sources& sources) {
    return Search(std::move(stop), clock, fs, sources).run(roots);
}

} // namespace kestrune::ApplicationsCollector
