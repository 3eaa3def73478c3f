#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text);
// The bytes as text, viewing them.
inline std::string_view asText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Standard alphabet with padding, no line breaks.
std::string base64Encode(const Bytes& bytes);
// Accepts only the standard alphabet with correct padding; anything else gives nothing.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace kestrune
