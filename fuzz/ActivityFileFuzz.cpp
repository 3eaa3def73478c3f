// The activity file: any input either decodes or fails with a decoding error, and what decodes
// encodes to a file that decodes to the same records.
#include "core/activity/ActivityFile.h"
#include "core/platform/JsonReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<SystemActivity> records;
    try {
        records = ActivityFile::decode(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const DecodingError&) {
        return 0;
    }
    if (ActivityFile::decode(ActivityFile::encode(records)) != records) {
        std::abort();
    }
    return 0;
}
