// A capture's stored texts come back from the journal, which may be damaged or written by hand.
#include "core/capture/CaptureTexts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stored(reinterpret_cast<const char*>(data), size);
    const std::string shown = kestrune::shownCaptureText(stored);
    // Without a catalogue a text reads as stored; only a count of one changes its English.
    if (stored.find('1') == std::string_view::npos && shown != stored) {
        std::abort();
    }
    return 0;
}
