// The preferences file: anything that decodes encodes and decodes back to the same values, and
// nothing else crashes or leaks; a file that does not decode throws DecodingError only.
#include "core/platform/JsonReader.h"
#include "core/platform/PreferencesFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PreferenceValues values;
    try {
        values =
            PreferencesFile::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const DecodingError&) {
        return 0;
    }
    // Doubles that are not finite cannot be read from JSON, so every decoded file writes back.
    if (PreferencesFile::decode(PreferencesFile::encode(values)) != values) {
        std::abort();
    }
    return 0;
}
