// An idle quit as a person waits for it: the whole program (its windows, services and monitors)
// on throwaway home and XDG folders holding a journal at full retention, started in a fresh
// process and left until start-up is over with nothing pending; then the quit request, timed until
// the process has ended (target under 300 ms, the worst run included). The baseline is the same
// process ending at once at the same moment: what ending and reaping a process costs on this
// machine. Each pair starts two fresh processes on the full journal, so an argument takes
// minutes, nearly all of it start-up.

#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/program/ApplicationWindows.h"
#include "app/program/KestruneProgram.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "support/JournalGenerator.h"
#include "support/ManualTiming.h"

#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr const char* modeVariable = "KESTRUNE_BENCH_QUIT_MODE";
constexpr const char* resultVariable = "KESTRUNE_BENCH_QUIT_RESULT";
constexpr const char* journalVariable = "KESTRUNE_BENCH_QUIT_JOURNAL";
constexpr const char* endVariable = "KESTRUNE_BENCH_QUIT_END";

// The monotonic clock, comparable between processes of one machine.
double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void writeRequestTime() {
    std::ofstream out(std::getenv(resultVariable));
    out.precision(17);
    out << monotonicSeconds() << '\n';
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
                        model.isSaving()) {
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

[[maybe_unused]] const bool childRegistered = [] {
    if (std::getenv(modeVariable) == nullptr) {
        return false;
    }
    benchmark::RegisterBenchmark("QuitChild", QuitChild)->Iterations(1);
    return true;
}();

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
                               bool endOnceWritten) {
    const std::string journal = journalFile(folder);
    const std::string result = folder + "/request-" + mode;
    std::remove(result.c_str());
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string base = folder + "/" + mode;
        std::filesystem::remove_all(base);
        ::mkdir(base.c_str(), 0700);
        const std::vector<std::pair<const char*, std::string>> folders = {
            {"HOME", base + "/home"},           {"XDG_CONFIG_HOME", base + "/config"},
            {"XDG_DATA_HOME", base + "/data"},  {"XDG_CACHE_HOME", base + "/cache"},
            {"XDG_RUNTIME_DIR", base + "/run"},
        };
        for (const auto& [variable, path] : folders) {
            ::mkdir(path.c_str(), 0700);
            ::setenv(variable, path.c_str(), 1);
        }
        // No session bus: every bus call fails at once, so the figure is the program's own.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + base + "/run/bus").c_str(), 1);
        ::setenv(modeVariable, mode.c_str(), 1);
        ::setenv(resultVariable, result.c_str(), 1);
        ::setenv(journalVariable, journal.c_str(), 1);
        ::setenv(endVariable, endOnceWritten ? "1" : "0", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The child's own report says nothing the parent needs, and would mix with its output.
        if (const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC); quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
        }
        ::execl("/proc/self/exe", "kestrune_bench", "--benchmark_filter=^QuitChild",
                "--benchmark_format=json", "--benchmark_out=/dev/null", nullptr);
        std::_Exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return std::nullopt;
    }
    const double ended = monotonicSeconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    double requested = 0;
    std::ifstream in(result);
    if (!(in >> requested)) {
        return std::nullopt;
    }
    return ended - requested;
}

// Pairs of an idle quit and a bare end, each in a fresh process, taken in turns. Argument 1: the
// process ends once the journal and the preferences are written, as the program does; 0: the
// model and the services are torn down first, as the program did before.
void IdleQuit(benchmark::State& state) {
    const bool endOnceWritten = state.range(0) == 1;
    static bench::TemporaryFolder folder("kestrune-quit-bench");
    bench::PairedRuns runs;
    double worst = 0;
    double worstBare = 0;
    for (auto _ : state) {
        const std::optional<double> bare = runChild("exit", folder.path(), endOnceWritten);
        const std::optional<double> quit = runChild("quit", folder.path(), endOnceWritten);
        if (!bare || !quit) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(*quit);
        runs.add(*quit, *bare);
        worst = std::max(worst, *quit);
        worstBare = std::max(worstBare, *bare);
    }
    runs.report(state, "idle_quit", "bare_exit");
    // The worst quit against the worst bare end of the same run: on a busy machine the process's
    // own end varies as much as the quit.
    state.counters["worst_idle_quit_ms"] = worst * 1e3;
    state.counters["worst_bare_exit_ms"] = worstBare * 1e3;
}
BENCHMARK(IdleQuit)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
