#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace kestrune {

// A hash of texts for unordered containers keyed by std::string that are searched by a view
// (with std::equal_to<>), so that a lookup makes no string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

} // namespace kestrune
