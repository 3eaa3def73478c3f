/*
 * Finds the user's home and data folders and works on path texts, mostly without touching the
 * disk. Data locations are built on home(), which tries a process-wide override, then the
 * environment, then the password database. The override is shared state reached through two
 * accessor functions, and its users hold the one mutex while they touch it. The text functions
 * build on each other: appending() and parent() trim trailing slashes first, and standardized()
 * rebuilds a path from its components. resolvingSymlinks() combines them with lstat and readlink
 * calls to follow links one component at a time.
 */
#include "core/platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrune::Paths {
namespace {

// Same limit as the kernel's for one path lookup.
constexpr int maxLinks = 40;

// A function-local static is built at its first use, so home() also works while other static
// objects are still being initialised.
std::mutex& homeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string>& homeOverride() {
    static std::optional<std::string> value;
    return value;
}

// Gives nothing when the lookup fails, the user has no entry or the entry's folder is empty, so
// that home() goes on to its last fallback.
std::optional<std::string> passwordDatabaseHome() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        int result = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit. The buffer doubles up to 1 MiB, from 16384 bytes
        // after six rounds, and an ERANGE at that size counts as a failure.
        if (result == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (result != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == 0) {
            return std::nullopt;
        }
        // pw_dir points into buffer, so the text must be copied before the buffer goes away.
        return std::string(found->pw_dir);
    }
}

// Empty parts are skipped, so "//a/b/" gives "a" and "b", and "/" gives nothing. The parts are
// views into path and must not outlive its text.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

// readlink neither ends the text with a null nor reports that it was cut. A result that fills the
// whole buffer may therefore be incomplete and is read again with twice the room, up to 64 KiB.
std::optional<std::string> readLink(const std::string& path) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        if (buffer.size() >= (std::size_t{1} << 16)) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string home() {
    {
        // The lock covers only the copy of the override; the lookups below run without it.
        std::lock_guard lock(homeMutex());
        if (homeOverride()) {
            return *homeOverride();
        }
    }
    const char* variable = std::getenv("HOME");
    if (variable != nullptr && *variable != 0) {
        return standardized(variable);
    }
    if (auto fromDatabase = passwordDatabaseHome()) {
        return standardized(*fromDatabase);
    }
    return "/";
}

void setHomeForTesting(std::optional<std::string> home) {
    std::lock_guard lock(homeMutex());
    // Standardised on the way in, so home() can return the override as it is.
    homeOverride() = home ? std::optional(standardized(*home)) : std::nullopt;
}

ScopedHome::ScopedHome(std::string home) {
    {
        // This lock must end before setHomeForTesting() takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(homeMutex());
        previous_ = homeOverride();
    }
    setHomeForTesting(std::move(home));
}

ScopedHome::~ScopedHome() {
    std::lock_guard lock(homeMutex());
    // Puts the saved value back directly, an unset one included. Nested scopes must end in reverse
    // order for each to restore the right value.
    homeOverride() = previous_;
}

std::string dataHome() {
    const char* variable = std::getenv("XDG_DATA_HOME");
    if (variable != nullptr && variable[0] == '/') {
        return standardized(variable);
    }
    return appending(home(), ".local/share");
}

std::string dataFolder() {
    return appending(dataHome(), "Kestrune");
}

std::string legacyJournalPath() {
    return appending(dataHome(), "Wendle/journal.json");
}

std::string lastComponent(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    path = withoutTrailingSlashes(path);
    if (path == "/") {
        return "/";
    }
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    std::string_view head = path.substr(0, slash);
    // Only slashes are left before the name, so the parent is the root: "/a" leaves "" and "//a"
    // leaves "/".
    if (head.find_first_not_of('/') == std::string_view::npos) {
        return "/";
    }
    return std::string(withoutTrailingSlashes(head));
}

std::string appending(std::string_view base, std::string_view component) {
    if (base.empty()) {
        return std::string(component);
    }
    std::string result(withoutTrailingSlashes(base));
    std::size_t firstNonSlash = component.find_first_not_of('/');
    if (firstNonSlash == std::string_view::npos) {
        return result;
    }
    // After trimming, only the root still ends in a slash; adding another would turn "/" and "a"
    // into "//a".
    if (result.back() != '/') {
        result += '/';
    }
    result.append(component.substr(firstNonSlash));
    return result;
}

std::string standardized(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    bool absolute = path.front() == '/';
    std::vector<std::string_view> kept;
    for (std::string_view part : components(path)) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // A ".." cancels a real name before it. With none to cancel, it is dropped from an
            // absolute path and kept in a relative one: "/../a" becomes "/a", while "a/../../b"
            // becomes "../b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!absolute) {
                kept.push_back(part);
            }
            continue;
        }
        kept.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result.append(kept[i]);
    }
    if (result.empty()) {
        return ".";
    }
    return result;
}

std::string resolvingSymlinks(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    // Components still to be examined. A link's target goes in at the front, so its own parts are
    // checked for links before the rest of the path.
    std::deque<std::string> pending;
    for (std::string_view part : components(path)) {
        pending.emplace_back(part);
    }
    // Every component in resolved exists and is not a link, so ".." can be taken lexically.
    std::string resolved = path.front() == '/' ? "/" : "";
    int linksFollowed = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // A relative path that has already climbed above its start has no name to remove, so
            // the ".." is added; taking the parent of ".." would wrongly undo the climb.
            if (resolved.empty() || lastComponent(resolved) == "..") {
                resolved = appending(resolved, "..");
            } else {
                resolved = parent(resolved);
            }
            continue;
        }
        std::string candidate = appending(resolved, part);
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) {
            // Back in front, so that the loop at the end appends this component along with those
            // after it.
            pending.push_front(std::move(part));
            break;
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved = std::move(candidate);
            continue;
        }
        std::optional<std::string> target;
        // The 41st link is not read, which leaves target unset and ends the walk below.
        if (++linksFollowed <= maxLinks) {
            target = readLink(candidate);
        }
        if (!target || target->empty()) {
            pending.push_front(std::move(part));
            break;
        }
        // An absolute target starts again from the root. A relative one continues from resolved,
        // which is still the folder holding the link because candidate was never stored in it.
        if (target->front() == '/') {
            resolved = "/";
        }
        std::vector<std::string_view> targetParts = components(*target);
        // Pushed in reverse to keep their order: target "x/y" before a pending "c" gives x, y, c.
        for (auto it = targetParts.rbegin(); it != targetParts.rend(); ++it) {
            pending.emplace_front(*it);
        }
    }
    std::string result = std::move(resolved);
    for (const std::string& part : pending) {
        result = appending(result, part);
    }
    // The unresolved tail may still hold "." and "..", which are now cancelled by text alone.
    return standardized(result);
}

bool isInside(std::string_view path, std::string_view root) {
    if (path == root) {
        return true;
    }
    if (root.empty() || !path.starts_with(root)) {
        return false;
    }
    // path is longer than root here, since it starts with root and differs from it, so the index
    // is in range. The slash test is what keeps "/a/bc" out of "/a/b".
    return root.back() == '/' || path[root.size()] == '/';
}

std::string expandingTilde(std::string_view path) {
    if (path == "~") {
        return home();
    }
    if (path.starts_with("~/")) {
        // For "~/" the remainder is empty and appending() returns the home folder alone.
        return appending(home(), path.substr(2));
    }
    return std::string(path);
}

} // namespace kestrune::Paths
