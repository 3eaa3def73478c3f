/*
 * Carries a folder path as bytes behind a fixed prefix, and gives it back only when both prefix
 * and path pass their checks.
 */
#include "app/platform/Bookmarks.h"

#include <string_view>

namespace kestrune::Bookmarks {
namespace {

constexpr std::string_view marker = "kestrune-path:";

} // namespace

Bytes make(const std::string& path) {
    Bytes bookmark = bytesOf(marker);
    bookmark.insert(bookmark.end(), path.begin(), path.end());
    return bookmark;
}

std::optional<std::string> resolve(const Bytes& bookmark) {
    const std::string_view text(reinterpret_cast<const char*>(bookmark.data()), bookmark.size());
    if (!text.starts_with(marker)) {
        return std::nullopt;
    }
    const std::string_view path = text.substr(marker.size());
    // "kestrune-path:" with nothing after it fails here, and a zero byte would cut the path short
    // in C calls.
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(path);
}

} // namespace kestrune::Bookmarks
