// Systemd unit files: any bytes give assignments, commands and time spans, never a crash.
#include "core/capture/ServiceDefinition.h"
#include "core/platform/UnitFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kestrune::UnitFile unit = kestrune::UnitFile::read(text);
    const auto definition = kestrune::ServiceDefinition::fromUnit("x.service", unit, true, false);
    const auto words = kestrune::splitUnitCommand(text);
    const auto seconds = kestrune::parseUnitTimeSpan(text);
    (void)definition;
    (void)words;
    (void)seconds;
    return 0;
}
