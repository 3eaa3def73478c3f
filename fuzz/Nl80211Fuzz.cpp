// nl80211 replies from the kernel: interface, station and survey messages with nested
// attributes. Malformed or cut messages are skipped, never fatal.
#include "core/platform/Nl80211.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Nl80211::parseInterfaceMessages(bytes);
    Nl80211::parseStationMessages(bytes);
    Nl80211::parseSurveyMessages(bytes);
    return 0;
}
