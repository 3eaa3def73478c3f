#include "support/WholeProgram.h"

#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/program/ApplicationWindows.h"
#include "app/program/KestruneProgram.h"
#include "core/platform/Files.h"
#include "support/FreshProcess.h"

#include <QTimer>

#include <glib.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace kestrune::bench {

namespace {

// The processor time of the process's threads other than the calling one.
double otherThreadsSeconds() {
    timespec process{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    return static_cast<double>(process.tv_sec) + static_cast<double>(process.tv_nsec) * 1e-9 -
           threadSeconds();
}

// How often a whole program's step runs: its own turns are a few microseconds.
constexpr std::chrono::milliseconds stepInterval(10);

// The main thread's turns as the event loop's polls bound them: the main thread's GLib context
// (Qt's event dispatcher on Linux) polls through `timedPoll`, which ends a turn as the poll starts
// and starts the next as it returns. One at a time: the poll function is the context's.
class PollTurns {
public:
    explicit PollTurns(const std::function<void(const Turn&)>& eachTurn) : eachTurn_(eachTurn) {}
    ~PollTurns() {
        if (context_ != nullptr) {
            g_main_context_set_poll_func(context_, poll_);
            active = nullptr;
        }
    }
    PollTurns(const PollTurns&) = delete;
    PollTurns& operator=(const PollTurns&) = delete;

    // From the calling (main) thread on, whose clock runs from the object's making.
    void start() {
        context_ = g_main_context_default();
        poll_ = g_main_context_get_poll_func(context_);
        thread_ = std::this_thread::get_id();
        active = this;
        g_main_context_set_poll_func(context_, &timedPoll);
    }

private:
    static gint timedPoll(GPollFD* descriptors, guint count, gint timeout) {
        PollTurns& turns = *active;
        if (std::this_thread::get_id() != turns.thread_) {
            return turns.poll_(descriptors, count, timeout);
        }
        turns.eachTurn_(turns.clock_.lap());
        const gint ready = turns.poll_(descriptors, count, timeout);
        turns.clock_.restart();
        return ready;
    }

    static inline PollTurns* active = nullptr;
    const std::function<void(const Turn&)>& eachTurn_;
    TurnClock clock_;
    GMainContext* context_ = nullptr;
    GPollFunc poll_ = nullptr;
    std::thread::id thread_;
};

} // namespace

std::string programDataFolder() {
    const std::string data =
        AppDataLocation::current().dataFolder(DataHomeSources::current().dataHome().value());
    Files::createDirectories(data);
    return data;
}

bool programBusy(const AppModel& model) {
    return !model.loaded() || model.isStarting() || model.isScanning() || model.isSaving() ||
           model.memoryEventsBuilding();
}

void runWholeProgram(const std::function<void(const Turn&)>& eachTurn,
                     const std::function<void(ProgramNow&)>& step, bool processEndsOnceWritten) {
    char name[] = "kestrune";
    char* argv[] = {name, nullptr};
    int argc = 1;
    PollTurns turns{eachTurn};
    runKestrune(
        argc, argv,
        [&](AppDelegate& delegate) -> std::unique_ptr<QObject> {
            std::unique_ptr<ApplicationWindows> windows = makeApplicationWindows(delegate);
            turns.start();
            auto* timer = new QTimer(windows.get());
            timer->setInterval(stepInterval);
            QObject::connect(timer, &QTimer::timeout, windows.get(),
                             [&step, program = &delegate, made = windows.get()] {
                                 ProgramNow now{*program, *made};
                                 step(now);
                             });
            timer->start();
            return windows;
        },
        processEndsOnceWritten);
}

bool QuietFor::operator()(bool busy) {
    const auto now = std::chrono::steady_clock::now();
    const double others = otherThreadsToo_ ? otherThreadsSeconds() : 0;
    if (busy || (since_ && others - othersAtStart_ >= 0.01)) {
        since_.reset();
        return false;
    }
    if (!since_) {
        since_ = now;
        othersAtStart_ = others;
    }
    return now - *since_ >= span_;
}

std::vector<std::pair<std::string, std::string>>
programEnvironment(const PrivateSession& session, const std::string& home,
                   std::vector<std::pair<std::string, std::string>> more) {
    std::vector<std::pair<std::string, std::string>> environment = throwawayHome(home);
    for (auto& variable : session.environment()) {
        environment.push_back(std::move(variable));
    }
    for (auto& variable : more) {
        environment.push_back(std::move(variable));
    }
    return environment;
}

} // namespace kestrune::bench
