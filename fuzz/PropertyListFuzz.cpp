// Property lists from outside files, in any of the three formats: every input either reads or
// fails with a property-list error.
#include "core/platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        parsePropertyList(Bytes(data, data + size));
    } catch (const PropertyListError&) {
    }
    return 0;
}
