#include "core/platform/Error.h"
#include "core/storage/StorageHistory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The storage history file: whatever decodes must re-encode to a document that decodes to the
// same history and encodes to the same bytes, and thinning must leave a history that does too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrune;
    StorageHistory history;
    try {
        history = decodeStorageHistory(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Error&) {
        return 0;
    }
    const std::string encoded = encodeStorageHistory(history);
    const StorageHistory again = decodeStorageHistory(encoded);
    if (again != history || encodeStorageHistory(again) != encoded) {
        std::abort();
    }
    if (!history.captures.empty()) {
        const Date middle = history.captures[history.captures.size() / 2].date;
        history.thin(middle, middle.addingSeconds(86400));
        if (decodeStorageHistory(encodeStorageHistory(history)) != history) {
            std::abort();
        }
    }
    return 0;
}
