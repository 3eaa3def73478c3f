// An idle quit as a person waits for it: the whole program (its windows, services and monitors)
// on throwaway home and XDG folders holding a journal at full retention, started in a fresh
// process and left until start-up is over with nothing pending; then the quit request, timed until
// the process has ended (target under 300 ms, the worst run included). The baseline is the same
// process ending at once at the same moment: what ending and reaping a process costs on this
// machine. Each pair starts two fresh processes on the full journal, so an argument takes
// minutes, nearly all of it start-up. The processes run as on a desktop, with a session bus (a
// dbus-daemon of the run's own) and an X display (an Xvfb server of its own), as the smoke test
// runs the program.

#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/program/ApplicationWindows.h"
#include "app/program/KestruneProgram.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "support/FreshProcess.h"
#include "support/JournalGenerator.h"
#include "support/ManualTiming.h"
#include "support/PeakMemory.h"

#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr const char* modeVariable = "KESTRUNE_BENCH_QUIT_MODE";
constexpr const char* resultVariable = "KESTRUNE_BENCH_QUIT_RESULT";
constexpr const char* journalVariable = "KESTRUNE_BENCH_QUIT_JOURNAL";
constexpr const char* endVariable = "KESTRUNE_BENCH_QUIT_END";

void writeRequestTime() {
    std::ofstream out(std::getenv(resultVariable));
    out.precision(17);
    out << bench::monotonicSeconds() << '\n';
}

// The child's side: the program until it is idle, then the quit ("quit") or the process's end at
// once ("exit").
void QuitChild(benchmark::State& state) {
    const bool quits = std::string(std::getenv(modeVariable)) == "quit";
    const bool endOnceWritten = std::string(std::getenv(endVariable)) == "1";
    const std::string data =
        AppDataLocation::current().dataFolder(DataHomeSources::current().dataHome().value());
    Files::createDirectories(data);
    Files::copyFile(std::getenv(journalVariable), Paths::appending(data, "journal.json"));
    int code = 0;
    for (auto _ : state) {
        char name[] = "kestrune";
        char* argv[] = {name, nullptr};
        int argc = 1;
        code = runKestrune(
            argc, argv,
            [quits](AppDelegate& delegate) -> std::unique_ptr<QObject> {
                std::unique_ptr<ApplicationWindows> windows = makeApplicationWindows(delegate);
                auto* idle = new QTimer(windows.get());
                idle->setInterval(20);
                QObject::connect(idle, &QTimer::timeout, windows.get(), [&delegate, idle, quits] {
                    const AppModel& model = delegate.model();
                    if (!model.loaded() || model.isStarting() || model.isScanning() ||
                        model.isSaving() || model.memory().saving()) {
                        return;
                    }
                    idle->stop();
                    writeRequestTime();
                    if (!quits) {
                        std::fflush(nullptr);
                        std::_Exit(0);
                    }
                    delegate.requestQuit();
                });
                idle->start();
                return windows;
            },
            endOnceWritten);
    }
    // Without ending itself, the program returned from main(): the process ended through exit().
    std::exit(code);
}

[[maybe_unused]] const bool childRegistered =
    bench::registerChildWhenSet(modeVariable, "QuitChild", QuitChild);

// The bare-exit baseline of the program measured from outside (bench/outside/measure-program): a
// process of the program's resident size that the kernel ends at SIGTERM, as it ends any process
// that does not handle it. It touches pages until its resident memory reaches the variable's
// value in bytes, says so by creating the file KESTRUNE_BENCH_HOLD_READY names, and waits.
constexpr const char* holdBytesVariable = "KESTRUNE_BENCH_HOLD_BYTES";
constexpr const char* holdReadyVariable = "KESTRUNE_BENCH_HOLD_READY";

void HoldResident(benchmark::State& state) {
    const auto wanted = static_cast<std::size_t>(std::stod(std::getenv(holdBytesVariable)));
    std::vector<std::unique_ptr<char[]>> held;
    for (auto _ : state) {
        constexpr std::size_t chunk = std::size_t(4) << 20;
        while (bench::PeakMemory::resident() < wanted) {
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
    bench::registerChildWhenSet(holdBytesVariable, "HoldResident", HoldResident);

// The journal every child starts from, written once.
const std::string& journalFile(const std::string& folder) {
    static const std::string path = [&] {
        std::string written = folder + "/journal.json";
        Files::writeAtomically(written, encodeJson(bench::generatedJournal()));
        return written;
    }();
    return path;
}

// Seconds from the child's request to its end as the parent sees it; nothing when it failed.
std::optional<double> runChild(const std::string& mode, const std::string& folder,
                               const bench::PrivateSession& session, bool endOnceWritten) {
    const std::string journal = journalFile(folder);
    const std::string result = folder + "/request-" + mode;
    std::remove(result.c_str());
    std::vector<std::pair<std::string, std::string>> environment =
        bench::throwawayHome(folder + "/" + mode);
    // The bus and the display of the run's own, as the program has them on a desktop.
    for (auto& variable : session.environment()) {
        environment.push_back(std::move(variable));
    }
    environment.insert(environment.end(), {{modeVariable, mode},
                                           {resultVariable, result},
                                           {journalVariable, journal},
                                           {endVariable, endOnceWritten ? "1" : "0"}});
    const bench::FreshRun run = bench::runFreshProcess("QuitChild", environment);
    if (!run.succeeded) {
        return std::nullopt;
    }
    double requested = 0;
    std::ifstream in(result);
    if (!(in >> requested)) {
        return std::nullopt;
    }
    return run.endedAt - requested;
}

// Pairs of an idle quit and a bare end, each in a fresh process, taken in turns. Argument 1: the
// process ends once the journal and the preferences are written, as the program does; 0: the
// model and the services are torn down first, as the program did before.
void IdleQuit(benchmark::State& state) {
    const bool endOnceWritten = state.range(0) == 1;
    static bench::TemporaryFolder folder("kestrune-quit-bench");
    static const bench::PrivateSession session(folder.path());
    if (!session.ready()) {
        state.SkipWithError("no dbus-daemon or Xvfb of its own");
        return;
    }
    bench::PairedRuns runs;
    for (auto _ : state) {
        const std::optional<double> bare = runChild("exit", folder.path(), session, endOnceWritten);
        const std::optional<double> quit = runChild("quit", folder.path(), session, endOnceWritten);
        if (!bare || !quit) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(*quit);
        runs.add(*quit, *bare);
    }
    // The worst quit beside the worst bare end of the same run: on a busy machine the process's
    // own end varies as much as the quit.
    runs.report(state, "idle_quit", "bare_exit");
}
BENCHMARK(IdleQuit)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
