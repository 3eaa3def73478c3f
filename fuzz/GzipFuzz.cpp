// Rotated, compressed package logs: any bytes inflate or fail with GzipError, and the output
// never passes the limit.
#include "core/platform/Gzip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t limit = 1024 * 1024;
    try {
        if (gunzip(std::span<const std::uint8_t>(data, size), limit).size() > limit) {
            std::abort();
        }
    } catch (const GzipError&) {
    }
    return 0;
}
