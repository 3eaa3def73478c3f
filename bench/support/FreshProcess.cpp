#include "support/FreshProcess.h"

#include "core/platform/Files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestrune::bench {

namespace {

// The processors a private session's programs run on, when the session keeps one for its display
// server: their numbers, comma-separated. A child started with it in its environment is placed on
// them from its start, its threads too.
constexpr const char* programProcessorsVariable = "KESTRUNE_BENCH_PROCESSORS";
// When set, the display server shares the processors with the programs, as the machine places it.
constexpr const char* sharedDisplayVariable = "KESTRUNE_BENCH_SHARED_DISPLAY";

// A desktop's scheduler runs the display server on an idle processor when the program's main
// thread wakes it with a repaint's pixels. The virtual machines these benchmarks run on placed it
// on the main thread's own processor instead, while others stood idle, and the main thread then
// waited, off its processor, for the server it had displaced to read what it wrote. So a private
// session keeps the last of this process's processors for its display server and runs the
// programs on the rest; with fewer than four, or with KESTRUNE_BENCH_SHARED_DISPLAY set, all share.
struct ProcessorSplit {
    cpu_set_t display;
    cpu_set_t programs;
};

std::optional<ProcessorSplit> processorSplit() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (std::getenv(sharedDisplayVariable) != nullptr ||
        ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 4) {
        return std::nullopt;
    }
    ProcessorSplit split;
    CPU_ZERO(&split.display);
    split.programs = allowed;
    for (int processor = CPU_SETSIZE - 1; processor >= 0; --processor) {
        if (CPU_ISSET(processor, &allowed)) {
            CPU_SET(processor, &split.display);
            CPU_CLR(processor, &split.programs);
            break;
        }
    }
    return split;
}

std::string processorList(const cpu_set_t& processors) {
    std::string list;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &processors)) {
            list += (list.empty() ? "" : ",") + std::to_string(processor);
        }
    }
    return list;
}

std::optional<cpu_set_t> processorsNamed(const std::string& list) {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const int processor = std::atoi(list.substr(at, end - at).c_str());
        if (processor < 0 || processor >= CPU_SETSIZE) {
            return std::nullopt;
        }
        CPU_SET(processor, &processors);
        at = end + 1;
    }
    return CPU_COUNT(&processors) > 0 ? std::optional<cpu_set_t>(processors) : std::nullopt;
}

// Runs `spawn` with the calling thread on `processors`, which the process it starts keeps, and
// gives the thread its own back after.
template <class Spawn> int spawnOn(const std::optional<cpu_set_t>& processors, Spawn spawn) {
    cpu_set_t own;
    const bool moved = processors.has_value() && ::sched_getaffinity(0, sizeof own, &own) == 0 &&
                       ::sched_setaffinity(0, sizeof *processors, &*processors) == 0;
    const int result = spawn();
    if (moved) {
        ::sched_setaffinity(0, sizeof own, &own);
    }
    return result;
}

// This process's environment with `added` set over it.
std::vector<std::string>
environmentWith(const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [variable, value] : added) {
            replaced = replaced || variable == name;
        }
        if (!replaced) {
            all.push_back(text);
        }
    }
    for (const auto& [variable, value] : added) {
        all.push_back(variable + "=" + value);
    }
    return all;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `arguments` with its output `fd` (1 or 3) sent into a pipe and reads the first line the
// server writes there once it is ready; the process id, or -1. The pipe's reading end stays open
// in `readEnd` for as long as the server runs: a server that writes the rest of its line after
// the end was closed would die of SIGPIPE (Xvfb did, now and then, with its display's socket
// already gone when the program connected).
pid_t startServer(std::vector<std::string> arguments, int fd, std::string& firstLine, int& readEnd,
                  const std::optional<cpu_set_t>& processors = std::nullopt) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return -1;
    }
    if (ready[1] == fd) {
        // A duplicate onto itself would keep its close-on-exec flag.
        const int moved = ::fcntl(ready[1], F_DUPFD_CLOEXEC, 10);
        ::close(ready[1]);
        ready[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], fd);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = pointersTo(arguments);
    pid_t server = -1;
    const int failed = spawnOn(processors, [&] {
        return ::posix_spawnp(&server, argv[0], &actions, nullptr, argv.data(), environ);
    });
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (failed != 0) {
        ::close(ready[0]);
        return -1;
    }
    firstLine.clear();
    char text[512];
    ssize_t length = 0;
    while (firstLine.find('\n') == std::string::npos &&
           (length = ::read(ready[0], text, sizeof text)) > 0) {
        firstLine.append(text, static_cast<std::size_t>(length));
    }
    if (firstLine.find('\n') == std::string::npos) {
        ::close(ready[0]);
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
        return -1;
    }
    readEnd = ready[0];
    return server;
}

void stopServer(int server, int readEnd) {
    if (server > 0) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
        ::close(readEnd);
    }
}

} // namespace

std::vector<std::pair<std::string, std::string>> throwawayHome(const std::string& base) {
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    std::vector<std::pair<std::string, std::string>> folders = {
        {"HOME", base + "/home"},           {"XDG_CONFIG_HOME", base + "/config"},
        {"XDG_DATA_HOME", base + "/data"},  {"XDG_CACHE_HOME", base + "/cache"},
        {"XDG_RUNTIME_DIR", base + "/run"},
    };
    for (const auto& [variable, path] : folders) {
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    return folders;
}

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool registerChildWhenSet(const char* variable, const char* name,
                          void (*child)(benchmark::State&)) {
    if (std::getenv(variable) == nullptr) {
        return false;
    }
    benchmark::RegisterBenchmark(name, child)->Iterations(1);
    return true;
}

pid_t startFreshProcess(const std::string& childBenchmark,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
    std::optional<cpu_set_t> processors;
    for (const auto& [variable, value] : environment) {
        if (variable == programProcessorsVariable) {
            processors = processorsNamed(value);
        }
    }
    std::vector<std::string> variables = environmentWith(environment);
    std::vector<char*> envp = pointersTo(variables);
    std::vector<std::string> arguments = {"kestrune_bench",
                                          "--benchmark_filter=^" + childBenchmark + "(/|$)",
                                          "--benchmark_format=json", "--benchmark_out=/dev/null"};
    std::vector<char*> argv = pointersTo(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int failed = spawnOn(processors, [&] {
        return ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    });
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : -1;
}

FreshRun reapFreshProcess(pid_t child) {
    FreshRun run;
    if (child <= 0) {
        return run;
    }
    int status = 0;
    run.reaped = ::waitpid(child, &status, 0) == child;
    run.endedAt = monotonicSeconds();
    run.succeeded = run.reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

FreshRun runFreshProcess(const std::string& childBenchmark,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
    return reapFreshProcess(startFreshProcess(childBenchmark, environment));
}

bool waitForFileOf(pid_t child, const std::string& file) {
    if (child <= 0) {
        return false;
    }
    while (!std::filesystem::exists(file)) {
        if (::waitpid(child, nullptr, WNOHANG) != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

PrivateSession::PrivateSession(const std::string& base) : base_(base) {
    const std::string config = base + "/bus.conf";
    Files::writeAtomically(config, "<busconfig><type>session</type><listen>unix:path=" + base +
                                       "/bus</listen><policy context=\"default\">"
                                       "<allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                                       "<allow own=\"*\"/></policy></busconfig>");
    std::string address;
    bus_ = startServer({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"},
                       STDOUT_FILENO, address, busOutput_);
    // A display number far from those test servers pick (they count up from 0, and one started
    // at the same moment can take the same number), one without a socket; the server writes it
    // once it accepts clients.
    // Each session of this process starts from a number of its own: a server of another mount
    // namespace (a test space) can hold a number whose socket this /tmp does not show, and a
    // session after one that met it then tries another.
    static int sessions = 0;
    const int first = 11 * sessions++;
    const std::optional<ProcessorSplit> split = processorSplit();
    if (split) {
        programProcessors_ = processorList(split->programs);
    }
    for (int tries = 0; tries < 50 && display_ <= 0; ++tries) {
        const int candidate = 400 + static_cast<int>((::getpid() + (first + tries) * 7) % 500);
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(candidate))) {
            continue;
        }
        std::string number;
        display_ = startServer({"Xvfb", ":" + std::to_string(candidate), "-displayfd", "3",
                                "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24"},
                               3, number, displayOutput_,
                               split ? std::optional<cpu_set_t>(split->display) : std::nullopt);
        displayNumber_ = candidate;
    }
}

PrivateSession::~PrivateSession() {
    stopServer(bus_, busOutput_);
    stopServer(display_, displayOutput_);
}

std::vector<std::pair<std::string, std::string>> PrivateSession::environment() const {
    std::vector<std::pair<std::string, std::string>> environment = {
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + base_ + "/bus"},
        {"DISPLAY", ":" + std::to_string(displayNumber_)},
        {"QT_QPA_PLATFORM", "xcb"}};
    if (!programProcessors_.empty()) {
        environment.emplace_back(programProcessorsVariable, programProcessors_);
    }
    return environment;
}

} // namespace kestrune::bench
