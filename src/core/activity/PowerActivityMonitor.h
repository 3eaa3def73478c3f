#pragma once

#include "core/activity/ActivityListText.h"
#include "core/activity/BatteryObservation.h"
#include "core/activity/SleepHistory.h"
#include "core/activity/SleepWakeCenter.h"
#include "core/activity/SystemActivity.h"
#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"

#include <functional>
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
    // The present power-source reading, or nothing.
    using BatteryReading = std::function<std::optional<BatteryObservation>()>;

    // Reads the activity file at `url`, keeps its newest records and starts observing sleep and
    // wake on `center`. A file whose bytes were read but do not decode is moved aside (see
    // keptUnreadableFile()) and the history starts empty. Throws FileError when the file cannot
    // be read or the move fails; the file is then untouched and nothing is observed.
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
    // no interval, and removes the handlers from the center. record() still works.
    void stop();

    // The kept records, oldest first.
    const std::vector<SystemActivity>& records() const { return records_; }

    // The name, in the file's folder, under which an undecodable file was kept at construction.
    const std::optional<std::string>& keptUnreadableFile() const { return keptUnreadableFile_; }

private:
    void recordSleepOrWake(SystemActivity::Kind kind);

    std::string url_;
    SleepWakeCenter& center_;
    DidRecord didRecord_;
    DidFail didFail_;
    BatteryReading battery_;
    Clock& clock_;
    FileSystem& fs_;
    SleepHistory sleepHistory_;
    std::vector<SleepWakeCenter::Token> tokens_;
    std::vector<SystemActivity> records_;
    // The file's text for records_, built at the first record.
    std::optional<ActivityListText> text_;
    std::optional<std::string> keptUnreadableFile_;
};

// What the application tells the user after an undecodable activity file was kept as `keptName`.
std::string unreadableActivityHistoryMessage(std::string_view keptName);

} // namespace kestrune
