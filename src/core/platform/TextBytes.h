#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrune {

// Which byte values occur in a long text: a search holding a byte the text lacks cannot be found
// in it, which this tells without reading the text. A short text is not worth it: it holds every
// byte, so every search goes on to read it.
class TextBytes {
public:
    // Texts shorter than this hold every byte.
    static constexpr std::size_t leastLength = 1024;

    TextBytes() = default;
    explicit TextBytes(std::string_view text) {
        if (text.size() < leastLength) {
            return;
        }
        bits_ = {};
        for (const char byte : text) {
            const auto value = static_cast<unsigned char>(byte);
            bits_[value / 64] |= std::uint64_t{1} << (value % 64);
        }
    }

    // False only when `search` holds a byte the text lacks.
    bool mayContain(std::string_view search) const {
        for (const char byte : search) {
            const auto value = static_cast<unsigned char>(byte);
            if ((bits_[value / 64] & (std::uint64_t{1} << (value % 64))) == 0) {
                return false;
            }
        }
        return true;
    }

private:
    std::array<std::uint64_t, 4> bits_{~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0},
                                       ~std::uint64_t{0}};
};

} // namespace kestrune
