#include "core/capture/StorageMeasurementCache.h"
#include "core/platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The measurement cache file: whatever decodes must re-encode to a document that decodes to the
// same records and encodes to the same bytes, and trimming must file every record under its path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrune;
    StorageMeasurementCache cache;
    try {
        cache = decodeStorageMeasurementCache(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Error&) {
        return 0;
    }
    const std::string encoded = encodeStorageMeasurementCache(cache);
    const StorageMeasurementCache again = decodeStorageMeasurementCache(encoded);
    if (again != cache || encodeStorageMeasurementCache(again) != encoded) {
        std::abort();
    }
    StorageMeasurementCacheFile::trim(cache);
    for (const auto& [path, record] : cache) {
        if (path != record.item->path) {
            std::abort();
        }
    }
    return 0;
}
