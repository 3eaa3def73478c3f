// APT's history: any text gives transactions, and the records they make give events and titles,
// never a crash. The packages each transaction lists are made records of one run each, as a reading
// that finds them in dpkg's log would.
#include "core/history/InstallationRuns.h"
#include "core/history/PackageLogs.h"
#include "core/journal/Event.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone("Europe/Berlin"));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LocalTimes times(*zone);
    std::vector<InstallationRecord> records;
    for (const AptTransaction& transaction : readAptHistory(text, times)) {
        for (const AptPackage& package : transaction.packages) {
            InstallationRecord record{package.name, package.version, transaction.start,
                                      std::string(InstallationRecord::packageSourceApt),
                                      transaction.start};
            record.aptRun = transaction.start;
            record.requested = package.requested;
            records.push_back(std::move(record));
        }
    }
    for (const Event& event : installationRunEvents(records)) {
        static_cast<void>(event.displayTitle());
    }
    static_cast<void>(readAptAutoInstalled(text));
    static_cast<void>(firstAptEntry(text, times));
    return 0;
}
