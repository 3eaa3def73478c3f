// Debian's package logs: any text gives a preview or an import error, never a crash. The input is
// dpkg's log and APT's history split at the first NUL byte; without one, the same text is both.
// APT's states are read from the history text.
#include "core/history/InstallationHistory.h"
#include "core/history/InstallationLogs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace kestrune;

namespace {

class InputLogs final : public InstallationLogs {
public:
    explicit InputLogs(const PackageLogTexts& texts) : texts_(texts) {}

    std::optional<std::string> read(Log log, int generation, std::size_t) override {
        const auto& texts = log == Log::dpkg ? texts_.dpkg : texts_.apt;
        if (generation < 0 || static_cast<std::size_t>(generation) >= texts.size()) {
            return std::nullopt;
        }
        return texts[static_cast<std::size_t>(generation)];
    }

private:
    const PackageLogTexts& texts_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone("Europe/Berlin"));
    const std::string input(reinterpret_cast<const char*>(data), size);
    PackageLogTexts texts;
    const std::size_t split = input.find('\0');
    if (split == std::string::npos) {
        texts.dpkg = {input};
        texts.apt = {input};
    } else {
        texts.dpkg = {input.substr(0, split)};
        texts.apt = {input.substr(split + 1)};
    }
    InstallationHistory::parse(texts, Date::distantPast(), Date::distantFuture(), *zone);
    InputLogs logs(texts);
    try {
        InstallationHistory::collect(*parseIso8601("2024-04-08T00:00:00Z"), logs, *zone);
    } catch (const InstallationHistory::ImportError&) {
    }
    return 0;
}
