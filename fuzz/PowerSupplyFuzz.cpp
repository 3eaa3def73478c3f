// Power-supply attribute texts: every line "supply/attribute=text" is one sysfs file's contents.
// Whatever the texts, describing and parsing never fail and keep percentages within 0...100.
#include "core/activity/PowerSupplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<PowerSupplyAttributes> supplies;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a newline the line is the whole rest and text must be emptied here: npos + 1
        // wraps to 0, so the same text would be read again without end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto slash = line.find('/');
        const auto equals = line.find('=');
        // The first '=' has to follow the first '/', as equals - slash - 1 below would wrap
        // otherwise; "a=b/c" is skipped.
        if (slash == std::string_view::npos || equals == std::string_view::npos || equals < slash) {
            continue;
        }
        const std::string name(line.substr(0, slash));
        // Only neighbouring lines share a supply: names A, B, A give three entries, the last with
        // a repeated name.
        if (supplies.empty() || supplies.back().name != name) {
            supplies.push_back({name, {}});
        }
        // A repeated attribute keeps its last text, and the text may itself contain '='.
        supplies.back().values[std::string(line.substr(slash + 1, equals - slash - 1))] =
            std::string(line.substr(equals + 1));
    }
    for (const PowerSourceDescription& description : describePowerSupplies(supplies)) {
        const auto reading = parsePowerSource(description);
        if (reading && reading->percentage &&
            (*reading->percentage < 0 || *reading->percentage > 100)) {
            std::abort();
        }
    }
    return 0;
}
