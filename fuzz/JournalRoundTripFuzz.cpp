// A journal that decodes encodes to a document that decodes to the same journal and encodes to
// the same bytes again.
#include "core/journal/Journal.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using namespace kestrune;

namespace {

std::optional<Journal> decoded(std::string_view text) {
    try {
        return decodeJson<Journal>(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Journal> journal =
        decoded(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!journal) {
        return 0;
    }
    const std::string encoded = encodeJson(*journal);
    const std::optional<Journal> again = decoded(encoded);
    if (!again || *again != *journal || encodeJson(*again) != encoded) {
        std::abort();
    }
    return 0;
}
