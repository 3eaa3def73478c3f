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
// bytes, and identical keys by position, so the order is total and stable. key must return a view
// of text that outlives the call, not a temporary. Keys already in that order (a listing read in
// order) give 0…count−1, and keys nearly in order take little more than a pass over them.
template <typename Key> std::vector<std::size_t> orderByCodePoints(std::size_t count, Key key) {
    // Only keys that NFC changes are held again; reserved, so that the views stay valid.
    std::vector<std::string> composed;
    // Each key's NFC form, after the beginning all of them share once that is known.
    std::vector<std::string_view> normalized;
    normalized.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view original = key(i);
        std::string storage;
        const std::string_view form = nfcOf(original, storage);
        if (form.data() == original.data()) {
            normalized.push_back(form);
        } else {
            composed.reserve(count);
            normalized.push_back(composed.emplace_back(std::move(storage)));
        }
    }
    // Keys of one folder share its path: comparisons start after what every key begins with.
    std::size_t common = normalized.empty() ? 0 : normalized.front().size();
    for (const std::string_view form : normalized) {
        const std::string_view first = normalized.front().substr(0, common);
        if (!form.starts_with(first)) {
            common = static_cast<std::size_t>(
                std::mismatch(first.begin(), first.end(), form.begin(), form.end()).first -
                first.begin());
        }
    }
    // What is sorted: the first sixteen bytes after the common beginning as two big-endian
    // numbers (zero-padded), which end most comparisons, and the key's position.
    struct Keyed {
        std::uint64_t head[2];
        std::size_t index;
    };
    std::vector<Keyed> keyed(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view& form = normalized[i];
        form.remove_prefix(common);
        char head[sizeof Keyed::head] = {};
        form.copy(head, sizeof head);
        for (std::size_t word = 0; word < 2; ++word) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, head + word * sizeof bytes, sizeof bytes);
            keyed[i].head[word] =
                std::endian::native == std::endian::little ? __builtin_bswap64(bytes) : bytes;
        }
        keyed[i].index = i;
    }
    // UTF-8 byte order is code point order. Equal heads are equal bytes where both keys have them,
    // so a key that ends inside the head (its padding is zero, like a NUL byte) is compared whole.
    // Identical keys keep their positions' order, so the order is total and stable.
    const auto before = [&](const Keyed& a, const Keyed& b) {
        if (a.head[0] != b.head[0]) {
            return a.head[0] < b.head[0];
        }
        if (a.head[1] != b.head[1]) {
            return a.head[1] < b.head[1];
        }
        const std::string_view first = normalized[a.index];
        const std::string_view second = normalized[b.index];
        constexpr std::size_t headSize = sizeof a.head;
        const std::size_t skip =
            first.size() >= headSize && second.size() >= headSize ? headSize : 0;
        if (const int order = first.substr(skip).compare(second.substr(skip)); order != 0) {
            return order < 0;
        }
        if (const int order = key(a.index).compare(key(b.index)); order != 0) {
            return order < 0;
        }
        return a.index < b.index;
    };
    // Keys mostly come nearly in order (a folder listed in order, dpkg's database sorted by
    // package name, where only names that extend another one fall out of place). Each key found
    // out of place is set aside with the one before it; the rest stays in order, and only what
    // was set aside is sorted and merged back.
    std::vector<Keyed> aside;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (kept > 0 && before(keyed[i], keyed[kept - 1])) {
            aside.push_back(keyed[--kept]);
            aside.push_back(keyed[i]);
        } else {
            keyed[kept++] = keyed[i];
        }
    }
    std::sort(aside.begin(), aside.end(), before);
    std::vector<std::size_t> order;
    order.reserve(count);
    auto inOrder = keyed.begin();
    const auto inOrderEnd = keyed.begin() + static_cast<std::ptrdiff_t>(kept);
    for (const Keyed& entry : aside) {
        for (; inOrder != inOrderEnd && before(*inOrder, entry); ++inOrder) {
            order.push_back(inOrder->index);
        }
        order.push_back(entry.index);
    }
    for (; inOrder != inOrderEnd; ++inOrder) {
        order.push_back(inOrder->index);
    }
    return order;
}

// Sorts values in the order of orderByCodePoints; key must return a view of text that the value
// holds. Values already in that order are left as they are.
template <typename T, typename Key> void sortByCodePoints(std::vector<T>& values, Key key) {
    std::vector<std::size_t> order =
        orderByCodePoints(values.size(), [&](std::size_t i) { return key(values[i]); });
    // Each value is moved once, along the cycles of the order, instead of into a second vector.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) {
            continue;
        }
        T held = std::move(values[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            values[at] = std::move(values[from]);
            order[at] = at;
            at = from;
        }
        values[at] = std::move(held);
        order[at] = at;
    }
}

} // namespace kestrune::Text
