// rtnetlink link messages from the kernel: malformed or cut messages are skipped, never fatal.
#include "core/platform/Rtnetlink.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Rtnetlink::LinkMessages messages =
        Rtnetlink::parseLinkMessages(std::span<const std::uint8_t>(data, size));
    for (const Rtnetlink::Link& link : messages.links) {
        Rtnetlink::linkUp(link);
    }
    return 0;
}
