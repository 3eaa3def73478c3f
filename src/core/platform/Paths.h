#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Path texts are bytes: nothing here normalises Unicode, and comparisons are byte for byte.
namespace kestrune::Paths {

// The home folder: the test override when one is set, else $HOME when it is not empty, else the
// password database entry of the current user, else "/". Trailing slashes are removed.
// Safe to call from any thread.
std::string home();

// Replaces the home folder for the whole process until reset with std::nullopt.
void setHomeForTesting(std::optional<std::string> home);

// Sets the home override for its lifetime and restores the previous one afterwards.
class ScopedHome {
public:
    explicit ScopedHome(std::string home);
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> previous_;
};

// $XDG_DATA_HOME when it is an absolute path (relative values are ignored, as the XDG rules say),
// else home()/.local/share.
std::string dataHome();
// dataHome()/Kestrune: where the system keeps its own data.
std::string dataFolder();
// dataHome()/Wendle/journal.json: the journal written by the system's earlier name.
std::string legacyJournalPath();

// The last component, trailing slashes ignored: "/a/b/" → "b", "/" → "/", "" → "".
std::string lastComponent(std::string_view path);

// Everything before the last component, without trailing slashes: "/a/b" → "/a", "/a" → "/",
// "/" → "/". A relative path of one component has no parent and gives "": "a" → "".
std::string parent(std::string_view path);

// Joins with exactly one slash: ("/a/", "/b") → "/a/b". An empty base gives the component.
std::string appending(std::string_view base, std::string_view component);

// Lexical clean-up, no file system access: drops "." components and doubled slashes, resolves ".."
// against the component before it (".." at the root stays at the root), removes trailing slashes
// except on "/". A relative path stays relative; one that cancels out entirely becomes ".", and
// leading ".." components of a relative path are kept. "" stays "".
std::string standardized(std::string_view path);

// Resolves symbolic links component by component, then standardises. When a component does not
// exist (or cannot be examined) it and the rest are appended unresolved. After 40 links the
// remaining components are appended unresolved, so a loop of links ends. Never throws.
std::string resolvingSymlinks(std::string_view path);

// True when path equals root or lies below it: "/a/b/c" is inside "/a/b", "/a/bc" is not, and "/"
// contains every absolute path. Byte comparison, no standardising: pass standardised paths.
bool isInside(std::string_view path, std::string_view root);

// "~" and "~/…" start from home(); every other path (including "~user/…") is returned unchanged.
std::string expandingTilde(std::string_view path);

// The text after the last dot of a file name: "a.tar.gz" → "gz". A name without a dot, or whose
// only dot leads it (".zshrc"), has none; "a." has an empty one.
inline std::string_view extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return name.substr(dot + 1);
}

// The name without its last dot and extension: "a.tar.gz" → "a.tar", ".zshrc" → ".zshrc".
inline std::string_view withoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return name;
    }
    return name.substr(0, dot);
}

} // namespace kestrune::Paths
