#pragma once

#include "core/platform/Text.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune::Text {

// The positions 0…count−1 in ascending text order of key(position) (code point by code point
// after NFC, as codePointLess), normalising each key once instead of at every comparison. Keys
// that are canonically equivalent but differ in bytes (two distinct files on Linux) are ordered by
// bytes, so the order is total. key must return a view of text that outlives the call, not a
// temporary. Keys already in that order (a listing read in order) give 0…count−1.
template <typename Key> std::vector<std::size_t> orderByCodePoints(std::size_t count, Key key) {
    struct Keyed {
        // The key's first sixteen bytes after the common beginning, big-endian, zero-padded: most
        // comparisons end with these two numbers.
        std::uint64_t head[2];
        // The key after the common beginning.
        std::string_view normalized;
        std::size_t index;
    };
    // Only keys that NFC changes are held again; reserved, so that the views stay valid.
    std::vector<std::string> composed;
    std::vector<Keyed> keyed;
    keyed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view original = key(i);
        std::string storage;
        std::string_view normalized = nfcOf(original, storage);
        if (normalized.data() != original.data()) {
            composed.reserve(count);
            normalized = composed.emplace_back(std::move(storage));
        }
        keyed.push_back({{}, normalized, i});
    }
    // Keys of one folder share its path: comparisons start after what every key begins with.
    std::size_t common = keyed.empty() ? 0 : keyed.front().normalized.size();
    for (const Keyed& entry : keyed) {
        const std::string_view first = keyed.front().normalized.substr(0, common);
        if (!entry.normalized.starts_with(first)) {
            common = static_cast<std::size_t>(std::mismatch(first.begin(), first.end(),
                                                            entry.normalized.begin(),
                                                            entry.normalized.end())
                                                  .first -
                                              first.begin());
        }
    }
    for (Keyed& entry : keyed) {
        entry.normalized.remove_prefix(common);
        char head[sizeof entry.head] = {};
        entry.normalized.copy(head, sizeof head);
        for (std::size_t word = 0; word < 2; ++word) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, head + word * sizeof bytes, sizeof bytes);
            entry.head[word] =
                std::endian::native == std::endian::little ? __builtin_bswap64(bytes) : bytes;
        }
    }
    // UTF-8 byte order is code point order. Equal heads are equal bytes where both keys have them,
    // so a key that ends inside the head (its padding is zero, like a NUL byte) is compared whole.
    const auto before = [&key](const Keyed& a, const Keyed& b) {
        if (a.head[0] != b.head[0]) {
            return a.head[0] < b.head[0];
        }
        if (a.head[1] != b.head[1]) {
            return a.head[1] < b.head[1];
        }
        constexpr std::size_t headSize = sizeof a.head;
        const std::size_t skip =
            a.normalized.size() >= headSize && b.normalized.size() >= headSize ? headSize : 0;
        if (const int order = a.normalized.substr(skip).compare(b.normalized.substr(skip));
            order != 0) {
            return order < 0;
        }
        return key(a.index) < key(b.index);
    };
    if (!std::is_sorted(keyed.begin(), keyed.end(), before)) {
        std::sort(keyed.begin(), keyed.end(), before);
    }
    std::vector<std::size_t> order;
    order.reserve(count);
    for (const Keyed& entry : keyed) {
        order.push_back(entry.index);
    }
    return order;
}

// Sorts values in the order of orderByCodePoints; key must return a view of text that the value
// holds. Values already in that order are left as they are.
template <typename T, typename Key> void sortByCodePoints(std::vector<T>& values, Key key) {
    const std::vector<std::size_t> order =
        orderByCodePoints(values.size(), [&](std::size_t i) { return key(values[i]); });
    bool inOrder = true;
    for (std::size_t i = 0; i < order.size() && inOrder; ++i) {
        inOrder = order[i] == i;
    }
    if (inOrder) {
        return;
    }
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const std::size_t index : order) {
        sorted.push_back(std::move(values[index]));
    }
    values = std::move(sorted);
}

} // namespace kestrune::Text
