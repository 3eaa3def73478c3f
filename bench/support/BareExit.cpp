#include "support/BareExit.h"

#include "support/FreshProcess.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace kestrune::bench {

namespace {

// The child's side, also started by the outside series: it touches pages until its resident
// memory reaches the variable's value in bytes, says so by creating the file
// KESTRUNE_BENCH_HOLD_READY names, and waits.
constexpr const char* holdBytesVariable = "KESTRUNE_BENCH_HOLD_BYTES";
constexpr const char* holdReadyVariable = "KESTRUNE_BENCH_HOLD_READY";

void HoldResident(benchmark::State& state) {
    const auto wanted = static_cast<std::size_t>(std::stod(std::getenv(holdBytesVariable)));
    std::vector<std::unique_ptr<char[]>> held;
    for (auto _ : state) {
        constexpr std::size_t chunk = std::size_t(4) << 20;
        while (PeakMemory::resident() < wanted) {
            // Written, not only reserved: every page resident, none shared with the zero page.
            held.push_back(std::make_unique_for_overwrite<char[]>(chunk));
            std::memset(held.back().get(), 1, chunk);
        }
        std::ofstream(std::getenv(holdReadyVariable)) << "ready\n";
        for (;;) {
            ::pause();
        }
    }
}

[[maybe_unused]] const bool holdRegistered =
    registerChildWhenSet(holdBytesVariable, "HoldResident", HoldResident);

} // namespace

std::optional<double> secondsToEnd(pid_t child, bool exitsWithZero) {
    const double sent = monotonicSeconds();
    ::kill(child, SIGTERM);
    const FreshRun run = reapFreshProcess(child);
    if (!run.reaped || (exitsWithZero && !run.succeeded)) {
        return std::nullopt;
    }
    return run.endedAt - sent;
}

std::optional<double> bareExitSeconds(double residentBytes, const std::string& folder,
                                      const PrivateSession& session) {
    const std::string ready = folder + "/hold-ready";
    std::remove(ready.c_str());
    std::vector<std::pair<std::string, std::string>> environment = session.environment();
    environment.emplace_back(holdBytesVariable, std::to_string(residentBytes));
    environment.emplace_back(holdReadyVariable, ready);
    const pid_t hold = startFreshProcess("HoldResident", environment);
    if (!waitForFileOf(hold, ready)) {
        return std::nullopt;
    }
    return secondsToEnd(hold, false);
}

} // namespace kestrune::bench
