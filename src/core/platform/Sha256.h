#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/Bytes.h"

namespace kestrune {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Sets the crypto library up without its clean-up at exit, so that work still running while the
// process ends (a capture blocked in a folder that never answers) never finds it torn down. The
// program calls it before anything else uses the library.
void prepareDigestsWithoutExitCleanup();

// SHA-256 of the given bytes. Throws Error only when the crypto library cannot compute it at all,
// which means a broken installation.
Sha256Digest sha256(std::string_view bytes);
Sha256Digest sha256(const Bytes& bytes);

// The digest as 64 lower-case hexadecimal digits, two per byte in digest order, no separator.
std::string sha256Hex(std::string_view bytes);
std::string sha256Hex(const Bytes& bytes);

} // namespace kestrune
