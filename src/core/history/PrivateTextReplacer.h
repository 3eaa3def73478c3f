#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Replaces every occurrence of a set of private texts with "[Excluded]" in one pass over a text:
// at each position the longest private text that starts there is replaced, and the scan goes on
// after it, so a replacement is never scanned again and a shorter value inside a longer one is
// never seen on its own. Matching is by bytes, case-sensitive.
class PrivateTextReplacer {
public:
    static constexpr std::string_view replacement = "[Excluded]";

    // Empty texts are ignored.
    void add(std::string_view privateText);
    bool empty() const { return nodes_.size() <= 1; }
    void clear();

    // True when the text holds any private text.
    bool matchesIn(std::string_view text) const;
    // Appends the text with the private texts replaced.
    void appendReplaced(std::string& out, std::string_view text) const;
    std::string replaced(std::string_view text) const;

private:
    // A trie of the private texts' bytes. Most nodes have one child, so children are a short list.
    struct Node {
        std::vector<std::pair<std::uint8_t, std::uint32_t>> children;
        // Length of the private text that ends here, 0 when none does.
        std::uint32_t endsText = 0;
    };

    // The length of the longest private text that starts at `position`, or 0.
    std::size_t longestMatch(std::string_view text, std::size_t position) const;
    std::uint32_t child(std::uint32_t node, std::uint8_t byte) const;

    std::vector<Node> nodes_{1};
    // Bytes that start some private text, for a quick skip.
    bool starts_[256] = {};
};

} // namespace kestrune
