/*
 * Finds, for each path, the shortest run of trailing components that no differing path in the list
 * also ends with. The paths are first split into views of the caller's strings, then each is
 * compared from its end with the others, so the work grows with the square of the list's length. A
 * path whose components are all used up without telling it apart is shown whole, with the home
 * folder shortened.
 */
#include "core/platform/DistinguishingNames.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kestrune {

namespace {

// Empty components are dropped, so "/a//b/" gives "a" and "b", and "/" gives none. The views point
// into the text behind `path`, which must outlive them.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// The size checks come first because they keep the iterators below within both vectors.
bool endsAlike(const std::vector<std::string_view>& one, const std::vector<std::string_view>& other,
               std::size_t count) {
    return count <= one.size() && count <= other.size() &&
           std::equal(one.end() - static_cast<std::ptrdiff_t>(count), one.end(),
                      other.end() - static_cast<std::ptrdiff_t>(count));
}

std::string shownWhole(const std::string& path, const std::string& home) {
    const bool homeKnown = !home.empty() && home != "/";
    if (homeKnown && path == home) {
        return "~";
    }
    // The separator check keeps "/home/alan" from being shortened under the home "/home/al".
    if (homeKnown && path.starts_with(home) && path.size() > home.size() &&
        path[home.size()] == '/') {
        return "~" + path.substr(home.size());
    }
    return path;
}

} // namespace

std::vector<std::string> distinguishingNames(const std::vector<std::string>& paths,
                                             const std::string& home) {
    std::vector<std::vector<std::string_view>> split;
    split.reserve(paths.size());
    for (const std::string& path : paths) {
        split.push_back(components(path));
    }
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const std::vector<std::string_view>& own = split[index];
        std::size_t count = 1;
        for (std::size_t other = 0; other < paths.size(); ++other) {
            if (paths[other] == paths[index]) {
                continue;
            }
            // The count carries over from one path to the next: a longer run still differs from
            // those already passed. With "/w/x/build" against "/w/y/build", one component matches
            // and two don't, which leaves "x/build".
            while (count <= own.size() && endsAlike(own, split[other], count)) {
                ++count;
            }
        }
        if (own.empty() || count > own.size()) {
            names.push_back(shownWhole(paths[index], home));
            continue;
        }
        std::string name;
        const auto first = own.end() - static_cast<std::ptrdiff_t>(count);
        for (auto part = first; part != own.end(); ++part) {
            if (!name.empty()) {
                name += '/';
            }
            name += *part;
        }
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace kestrune
