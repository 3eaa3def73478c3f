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
// Values already in that order (a listing read in order) are left as they are.
template <typename T, typename Key> void sortByCodePoints(std::vector<T>& values, Key key) {
    struct Keyed {
        std::string_view normalized;
        std::string_view original;
        std::size_t index;
    };
    // Only keys that NFC changes are held again; reserved, so that the views stay valid.
    std::vector<std::string> composed;
    composed.reserve(values.size());
    std::vector<Keyed> keyed;
    keyed.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string_view original = key(values[i]);
        std::string storage;
        std::string_view normalized = nfcOf(original, storage);
        if (normalized.data() != original.data()) {
            normalized = composed.emplace_back(std::move(storage));
        }
        keyed.push_back({normalized, original, i});
    }
    // Keys of one folder share its path: comparisons start after what every key begins with.
    std::size_t common = keyed.empty() ? 0 : keyed.front().normalized.size();
    for (const Keyed& entry : keyed) {
        const std::string_view first = keyed.front().normalized.substr(0, common);
        common =
            static_cast<std::size_t>(std::mismatch(first.begin(), first.end(),
                                                   entry.normalized.begin(), entry.normalized.end())
                                         .first -
                                     first.begin());
    }
    // UTF-8 byte order is code point order.
    const auto before = [common](const Keyed& a, const Keyed& b) {
        if (const int order = a.normalized.substr(common).compare(b.normalized.substr(common));
            order != 0) {
            return order < 0;
        }
        return a.original < b.original;
    };
    if (std::is_sorted(keyed.begin(), keyed.end(), before)) {
        return;
    }
    std::sort(keyed.begin(), keyed.end(), before);
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const Keyed& entry : keyed) {
        sorted.push_back(std::move(values[entry.index]));
    }
    values = std::move(sorted);
}

} // namespace kestrune::Text
