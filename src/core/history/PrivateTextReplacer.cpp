/*
 * Builds a trie of byte strings and scans texts against it. add() grows nodes_ and flags first
 * bytes in starts_, and the scans test starts_ before they walk the trie through longestMatch().
 * Nodes refer to each other by index, with the root at 0, so nodes_ and starts_ must be changed
 * together, as add() and clear() do.
 */
#include "core/history/PrivateTextReplacer.h"

#include <algorithm>
#include <iterator>

namespace kestrune {

// The root is no node's child, which leaves index 0 free to mean "no such edge".
std::uint32_t PrivateTextReplacer::child(std::uint32_t node, std::uint8_t byte) const {
    for (const auto& [edge, target] : nodes_[node].children) {
        if (edge == byte) {
            return target;
        }
    }
    return 0;
}

void PrivateTextReplacer::add(std::string_view privateText) {
    if (privateText.empty()) {
        return;
    }
    starts_[static_cast<std::uint8_t>(privateText.front())] = true;
    std::uint32_t node = 0;
    for (const char c : privateText) {
        const auto byte = static_cast<std::uint8_t>(c);
        std::uint32_t next = child(node, byte);
        if (next == 0) {
            // Taken before the new node is appended, so it is that node's index. Indices survive a
            // reallocation of nodes_, where a held reference would not.
            next = static_cast<std::uint32_t>(nodes_.size());
            nodes_[node].children.emplace_back(byte, next);
            nodes_.emplace_back();
        }
        node = next;
    }
    // Adding the same text twice ends at the same node and writes the same length again.
    nodes_[node].endsText = static_cast<std::uint32_t>(privateText.size());
}

void PrivateTextReplacer::clear() {
    // One node must stay, because every walk starts by reading nodes_[0].
    nodes_.assign(1, Node{});
    std::fill(std::begin(starts_), std::end(starts_), false);
}

std::size_t PrivateTextReplacer::longestMatch(std::string_view text, std::size_t position) const {
    std::size_t longest = 0;
    std::uint32_t node = 0;
    for (std::size_t i = position; i < text.size(); ++i) {
        node = child(node, static_cast<std::uint8_t>(text[i]));
        if (node == 0) {
            break;
        }
        if (nodes_[node].endsText != 0) {
            // The walk goes on after a hit to look for a longer one. With "ab" and "abcd" stored,
            // "abcx" passes "abc" and stops at "x", still giving 2.
            longest = nodes_[node].endsText;
        }
    }
    return longest;
}

bool PrivateTextReplacer::matchesIn(std::string_view text) const {
    if (empty()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (starts_[static_cast<std::uint8_t>(text[i])] && longestMatch(text, i) != 0) {
            return true;
        }
    }
    return false;
}

void PrivateTextReplacer::appendReplaced(std::string& out, std::string_view text) const {
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!starts_[static_cast<std::uint8_t>(text[i])]) {
            ++i;
            continue;
        }
        const std::size_t length = longestMatch(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        // With "bob" stored, "hi bob!" matches at 3: "hi " and the replacement are appended,
        // copied becomes 6, and the final append adds "!".
        out.append(text.substr(copied, i - copied));
        out.append(replacement);
        i += length;
        copied = i;
    }
    out.append(text.substr(copied));
}

std::string PrivateTextReplacer::replaced(std::string_view text) const {
    std::string out;
    appendReplaced(out, text);
    return out;
}

} // namespace kestrune
