#pragma once

#include "core/activity/ActivityListText.h"
#include "core/activity/BatteryObservation.h"
#include "core/activity/SleepHistory.h"
#include "core/activity/SleepWakeCenter.h"
#include "core/activity/SystemActivity.h"
#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The activity recorder: owns the activity file, through which every activity record passes, and
// records sleep and wake itself. Every record rewrites the whole file (at most the newest
// ActivityFile::recordLimit records) synchronously, before record() returns.
//
// Bound to the main thread: construction, record(), stop() and the center's handlers must all run
// there. Not copyable; the center's handlers refer to this object until stop() or destruction.
class PowerActivityMonitor {
public:
    using DidRecord = std::function<void(const std::vector<SystemActivity>& records)>;
    using DidFail = std::function<void(const Error& error)>;
    using BatteryDone = std::function<void(std::optional<BatteryObservation> reading)>;
    // Takes the present power-source reading for a sleep or wake record and hands it, or nothing,
    // to `done`: at once, or later on the thread that owns the monitor. A sleep record is on disk
    // before the center's handler returns only when `done` runs before the reading returns.
    using BatteryReading = std::function<void(SystemActivity::Kind kind, BatteryDone done)>;

    // What a recorder starts from: the file's newest records, and the name, in the file's folder,
    // under which a file whose bytes were read but do not decode was moved aside (the history then
    // starts empty).
    struct History {
        std::vector<SystemActivity> records;
        std::optional<std::string> keptUnreadableFile;
    };
    // Reads the activity file at `url`; it may run on any thread. Throws FileError when the file
    // cannot be read or the move fails; the file is then untouched.
    static History read(const std::string& url, Clock& clock = systemClock(),
                        FileSystem& fs = FileSystem::real());

    // Starts from `history`, read from `url`, and observes sleep and wake on `center`.
    PowerActivityMonitor(std::string url, History history, SleepWakeCenter& center,
                         DidRecord didRecord, DidFail didFail, BatteryReading battery,
                         Clock& clock = systemClock(), FileSystem& fs = FileSystem::real());
    // Reads the file as read() does, then starts from it; throws as read() does, and nothing is
    // observed then.
    PowerActivityMonitor(std::string url, SleepWakeCenter& center, DidRecord didRecord,
                         DidFail didFail, BatteryReading battery, Clock& clock = systemClock(),
                         FileSystem& fs = FileSystem::real());
    // Stops, as stop() does.
    ~PowerActivityMonitor();
    PowerActivityMonitor(const PowerActivityMonitor&) = delete;
    PowerActivityMonitor& operator=(const PowerActivityMonitor&) = delete;

    // Asked before every record, sleep and wake included; while false, records are dropped and the
    // sleep history stays as it is. Always true until the owner replaces it.
    std::function<bool()> collectionAllowed = [] { return true; };

    // Appends the record, keeps the newest ActivityFile::recordLimit and rewrites the file. On
    // success the list is replaced and didRecord gets it. On failure didFail gets the error once,
    // the list and the file stay as they were, and the record is lost. A write whose new file is
    // in place but whose folder could not be synced counts as written, so list and file agree.
    void record(SystemActivity activity);

    // Ends the recording of sleep and wake: forgets the open sleep start, so a later wake carries
    // no interval, drops sleeps and wakes still waiting for their reading, and removes the
    // handlers from the center. record() still works.
    void stop();

    // The kept records, oldest first.
    const std::vector<SystemActivity>& records() const { return records_; }

    // The name, in the file's folder, under which an undecodable file was kept at construction.
    const std::optional<std::string>& keptUnreadableFile() const { return keptUnreadableFile_; }

private:
    // A sleep or wake waiting for its reading; they are recorded in the order they happened.
    struct PendingSleepOrWake {
        SystemActivity::Kind kind;
        Date time;
        std::optional<BatteryObservation> reading;
        bool read = false;
    };

    void recordSleepOrWake(SystemActivity::Kind kind);
    void receiveReading(std::uint64_t number, std::optional<BatteryObservation> reading);

    std::string url_;
    SleepWakeCenter& center_;
    DidRecord didRecord_;
    DidFail didFail_;
    BatteryReading battery_;
    Clock& clock_;
    FileSystem& fs_;
    SleepHistory sleepHistory_;
    std::vector<SleepWakeCenter::Token> tokens_;
    std::deque<PendingSleepOrWake> pending_;
    // The number of pending_.front(); a reading arriving for a number before it is dropped.
    std::uint64_t firstPending_ = 0;
    // Readings hold it weakly, so none reaches a monitor that is gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::vector<SystemActivity> records_;
    // The file's text for records_, built at the first record.
    std::optional<ActivityListText> text_;
    std::optional<std::string> keptUnreadableFile_;
};

// What the application tells the user after the undecodable activity file `file` was kept as
// `keptName` beside it.
std::string unreadableActivityHistoryMessage(std::string_view file, std::string_view keptName);
// What it tells the user when the activity file `file` cannot be read, for `reason`.
std::string unopenedActivityHistoryMessage(std::string_view file, std::string_view reason);

} // namespace kestrune
