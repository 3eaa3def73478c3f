// The journal read whole and read as a stream in chunks of varying size: both must accept the
// same documents and decode them to the same journal.
#include "core/journal/Journal.h"
#include "core/platform/JsonReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::optional<Journal> whole;
    try {
        readJsonDocument(text, [&](JsonValue& root) { whole = Journal::decode(root); });
    } catch (const DecodingError&) {
        whole.reset();
    }

    // Chunk sizes from 1 to 64 bytes, drawn from the input itself so that a run can be replayed.
    std::uint32_t state = 2166136261u;
    for (std::size_t index = 0; index < size; ++index) {
        state = (state ^ data[index]) * 16777619u;
    }
    std::size_t offset = 0;
    auto read = [&](char* buffer, std::size_t capacity) {
        state = state * 1664525u + 1013904223u;
        const std::size_t chunk =
            std::min<std::size_t>({capacity, size - offset, 1 + (state >> 26)});
        std::copy_n(text.data() + offset, chunk, buffer);
        offset += chunk;
        return chunk;
    };
    std::optional<Journal> streamed;
    try {
        readJsonStream(read, [&](JsonValue& root) { streamed = Journal::decode(root); });
    } catch (const DecodingError&) {
        streamed.reset();
    }

    if (whole != streamed) {
        std::abort();
    }
    return 0;
}
