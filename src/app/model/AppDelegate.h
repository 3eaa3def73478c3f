#pragma once

#include "app/model/AppModel.h"
#include "app/model/CaptureScheduler.h"
#include "app/model/HistorySearch.h"
#include "app/model/UpdateController.h"
#include "app/platform/Updater.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class Delays;
class ModelServices;
class Preferences;
class SystemEvents;

// Everything the delegate builds the process from; the application passes the real ones, tests
// fakes. Pointers are not owned and must outlive the delegate.
struct AppDelegateParts {
    Preferences* preferences = nullptr;
    ModelServices* services = nullptr;
    // The scheduler's activation, wake and session announcements.
    SystemEvents* events = nullptr;
    // The model's arguments; the delegate sets the scheduler and the former product's switch.
    AppModelArguments model;
    // Absent: the scheduler's timer.
    CaptureScheduler::Heartbeat heartbeat;
    // The former product's settings file; absent: there is none to read.
    std::optional<std::string> legacyPreferences;
    FileSystem* legacyFiles = &FileSystem::real();
    UpdaterFactory updater = unavailableUpdater();
    UpdateBuildInfo build = UpdateBuildInfo::current();
    // The waits between the busy tests of a held update relaunch.
    Delays* delays = nullptr;
    // A quit waits for the memory history's pending write for as long as writing makes progress;
    // once nothing has been written for this many seconds (a hung mount), it goes without it.
    double quitStallSeconds = 5;
    // How far the process's writes have come (WriteProgress::now), and how often the quit looks.
    std::function<std::uint64_t()> writeProgress;
    std::chrono::milliseconds writeLooks{500};
    std::function<std::unique_ptr<HistorySearch>(AppModel&)> historySearch =
        &HistorySearch::unavailable;
    // Ends the event loop once the quit may go ahead.
    std::function<void()> quit;
};

// The composition root of the process: it builds the scheduler and the one model before any
// window exists, starts the model once launching has finished, and holds the quit back until the
// memory history's pending write has finished. It owns the update controller and the history
// search, each made on first use. Bound to the main thread.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // Throws AppModel::NoDataFolderError when there is no folder for the history.
    explicit AppDelegate(AppDelegateParts parts, QObject* parent = nullptr);
    ~AppDelegate() override;

    AppModel& model() const { return *model_; }
    CaptureScheduler& scheduler() const { return *scheduler_; }
    // The application's activation, wake and session announcements; the windows follow them too.
    SystemEvents* systemEvents() const { return parts_.events; }
    // Made on first read, present even when this build cannot update.
    UpdateController& updater();
    HistorySearch& historySearch();

    // Once the event loop runs: starts the updater, registers the search shortcut and starts the
    // model in a task nothing waits for.
    void launchFinished();
    // Every quit request (the Quit commands, SIGTERM, SIGINT) comes here: the model stops at
    // once, and the event loop ends once the pending memory write has finished, or without it
    // once nothing has been written for the parts' quitStallSeconds (said on stderr). A request
    // while one waits starts nothing new.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }
    // When the event loop is about to end: stops everything a second time and the search.
    void terminate();

    // The update controller's busy test: holds the delegate weakly and answers false once it is
    // gone; otherwise whether the model captures, saves, prepares a snapshot or reads an import.
    std::function<bool()> busyTest() const;

private:
    QCoro::Task<> quitAfterMemoryWrite();
    // Ends the quit's wait once writing has stood still for the parts' quitStallSeconds.
    void quitOnceWritingStops();
    void lookAtWriting();
    void finishQuit();

    AppDelegateParts parts_;
    std::unique_ptr<CaptureScheduler> scheduler_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<UpdateController> updater_;
    std::unique_ptr<HistorySearch> historySearch_;
    bool quitRequested_ = false;
    bool quitFinished_ = false;
    // The quit's looks at the writes' progress, and what the last one saw.
    QTimer writeLooks_;
    std::uint64_t writtenSeen_ = 0;
    double writtenAt_ = 0;
};

} // namespace kestrune
