// The memory archive file, as the store reads it (streamed) and as a whole document: both readers
// must agree, and an archive that decodes must encode to a text that decodes to an equal archive
// and encodes to the same bytes again.

#include "core/memory/MemoryArchive.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

using kestrune::MemoryArchive;

std::optional<MemoryArchive> decodedWhole(std::string_view text) {
    try {
        return kestrune::decodeJson<MemoryArchive>(text);
    } catch (const kestrune::DecodingError&) {
        return std::nullopt;
    }
}

// In pieces of a size the input chooses, as a file is read.
std::optional<MemoryArchive> decodedStreamed(std::string_view text) {
    const std::size_t piece = text.empty() ? 1 : 1 + static_cast<unsigned char>(text[0]) % 61;
    std::size_t offset = 0;
    std::optional<MemoryArchive> archive;
    try {
        kestrune::readJsonStream(
            [&](char* buffer, std::size_t size) {
                const std::size_t count = std::min({size, piece, text.size() - offset});
                std::memcpy(buffer, text.data() + offset, count);
                offset += count;
                return count;
            },
            [&](kestrune::JsonValue& root) { archive = MemoryArchive::decode(root); });
    } catch (const kestrune::DecodingError&) {
        return std::nullopt;
    }
    return archive;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<MemoryArchive> archive = decodedStreamed(text);
    if (archive != decodedWhole(text)) {
        std::abort();
    }
    if (!archive) {
        return 0;
    }
    const std::string encoded = kestrune::encodeJson(*archive);
    const MemoryArchive again = kestrune::decodeJson<MemoryArchive>(encoded);
    if (!(again == *archive) || kestrune::encodeJson(again) != encoded) {
        std::abort();
    }
    return 0;
}
