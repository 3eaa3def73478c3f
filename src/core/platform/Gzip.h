#pragma once

#include "core/platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kestrune {

// Compressed data that cannot be inflated, or whose inflated size passes the caller's limit.
class GzipError : public Error {
public:
    enum class Kind { damaged, tooLarge };

    GzipError(Kind kind, const std::string& message) : Error(message), kind(kind) {}

    Kind kind;
};

// Inflates gzip data made of one or more members written one after another (as rotated logs and
// `cat a.gz b.gz` make them) into one text. Empty, truncated or otherwise damaged input, and bytes
// after the last member that do not form another member, throw GzipError::damaged. Output of more
// than maxOutput bytes throws GzipError::tooLarge as soon as it is seen, so memory never holds
// more than maxOutput bytes of it.
std::string gunzip(std::span<const std::uint8_t> compressed, std::size_t maxOutput);

} // namespace kestrune
