#pragma once

#include "core/platform/Text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune::Text {

// Sorts values in ascending text order of key(value) (code point by code point after NFC, as
// codePointLess), normalising each key once instead of at every comparison. Keys that are
// canonically equivalent but differ in bytes (two distinct files on Linux) are ordered by bytes,
// so the order is total. key must return a view of text that the value holds, not a temporary.
template <typename T, typename Key> void sortByCodePoints(std::vector<T>& values, Key key) {
    struct Keyed {
        std::string normalized;
        std::string_view original;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string_view original = key(values[i]);
        keyed.push_back({nfc(original), original, i});
    }
    // UTF-8 byte order is code point order.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.normalized != b.normalized) {
            return a.normalized < b.normalized;
        }
        return a.original < b.original;
    });
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const Keyed& entry : keyed) {
        sorted.push_back(std::move(values[entry.index]));
    }
    values = std::move(sorted);
}

} // namespace kestrune::Text
