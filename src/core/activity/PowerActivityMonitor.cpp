/*
 * Keeps a bounded list of activity records in step with a file, and adds sleep and wake records
 * from the center's notifications. Each notification is queued in pending_ while its battery
 * reading is fetched; receiveReading() then passes finished entries, in order, through
 * sleepHistory_ to record(). record() writes the file before it touches records_, so a failed
 * write leaves the list as it was.
 */
#include "core/activity/PowerActivityMonitor.h"

#include "core/activity/ActivityFile.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/platform/UnreadableFile.h"

#include <cstddef>

namespace kestrune {

PowerActivityMonitor::History PowerActivityMonitor::read(const std::string& url, Clock& clock,
                                                         FileSystem& fs) {
    History history;
    try {
        history.records = ActivityFile::read(url, fs);
    } catch (const DecodingError&) {
        // Every later start would read the same bytes and fail again, ending live activity for
        // good; keep them aside instead and start afresh.
        history.keptUnreadableFile = Files::keepUnreadable(url, clock.now(), fs);
    }
    // The list is oldest first, so the surplus is cut from the front.
    if (history.records.size() > ActivityFile::recordLimit) {
        history.records.erase(history.records.begin(),
                              history.records.end() -
                                  static_cast<std::ptrdiff_t>(ActivityFile::recordLimit));
    }
    return history;
}

PowerActivityMonitor::PowerActivityMonitor(std::string url, SleepWakeCenter& center,
                                           DidRecord didRecord, DidFail didFail,
                                           BatteryReading battery, Clock& clock, FileSystem& fs)
    : PowerActivityMonitor(url, read(url, clock, fs), center, std::move(didRecord),
                           std::move(didFail), std::move(battery), clock, fs) {}

PowerActivityMonitor::PowerActivityMonitor(std::string url, History history,
                                           SleepWakeCenter& center, DidRecord didRecord,
                                           DidFail didFail, BatteryReading battery, Clock& clock,
                                           FileSystem& fs)
    : url_(std::move(url)), center_(center), didRecord_(std::move(didRecord)),
      didFail_(std::move(didFail)), battery_(std::move(battery)), clock_(clock), fs_(fs),
      records_(std::move(history.records)),
      keptUnreadableFile_(std::move(history.keptUnreadableFile)) {
    tokens_.push_back(center_.observe(SleepWakeCenter::Kind::willSleep, [this] {
        recordSleepOrWake(SystemActivity::Kind::sleepRequested);
    }));
    tokens_.push_back(center_.observe(SleepWakeCenter::Kind::didWake,
                                      [this] { recordSleepOrWake(SystemActivity::Kind::woke); }));
}

PowerActivityMonitor::~PowerActivityMonitor() {
    stop();
}

void PowerActivityMonitor::record(SystemActivity activity) {
    if (!collectionAllowed()) {
        return;
    }
    // Makes room for the new record: with a limit of 5 and 7 records held, 3 are dropped, and the
    // 4 left plus the new one make 5. Testing the size first keeps the unsigned subtraction from
    // wrapping on a short list.
    const std::size_t dropped = records_.size() < ActivityFile::recordLimit
                                    ? 0
                                    : records_.size() - (ActivityFile::recordLimit - 1);
    // Declared outside the try because an unsynced write carries on below and still has to install
    // this text.
    std::optional<ActivityListText> next;
    try {
        // Built from records_ before anything is dropped. If the write then fails, text_ still
        // describes the unchanged list and can be used by the next call.
        if (!text_) {
            text_.emplace(records_);
        }
        next = text_->following(dropped, activity);
        ActivityFile::write(url_, next->text(), fs_);
    } catch (const UnsyncedWriteError&) {
        // The new file is in place; only its durability is in doubt.
    } catch (const Error& error) {
        if (didFail_) {
            didFail_(error);
        }
        return;
    }
    // text_ and records_ must change together: the next call extends this text by a drop count
    // taken from the list.
    text_ = std::move(next);
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(dropped));
    records_.push_back(std::move(activity));
    if (didRecord_) {
        didRecord_(records_);
    }
}

void PowerActivityMonitor::stop() {
    sleepHistory_.reset();
    // Moves past the dropped entries, so readings still on their way no longer match. With
    // firstPending_ at 4 and two entries waiting it becomes 6, and late readings for 4 and 5 are
    // ignored. It has to run before the queue is cleared.
    firstPending_ += pending_.size();
    pending_.clear();
    for (const auto token : tokens_) {
        center_.remove(token);
    }
    tokens_.clear();
}

void PowerActivityMonitor::recordSleepOrWake(SystemActivity::Kind kind) {
    if (!collectionAllowed()) {
        return;
    }
    // Unlike an index, this number stays valid while earlier entries leave the queue.
    const std::uint64_t number = firstPending_ + pending_.size();
    // Queued before the reading is requested, because `done` may run at once and must find its
    // entry. The time is that of the notification, not of the reading.
    pending_.push_back({kind, clock_.now(), std::nullopt});
    if (!battery_) {
        receiveReading(number, std::nullopt);
        return;
    }
    battery_(kind, [this, alive = std::weak_ptr<char>(alive_),
                    number](std::optional<BatteryObservation> reading) {
        if (alive.lock()) {
            receiveReading(number, std::move(reading));
        }
    });
}

void PowerActivityMonitor::receiveReading(std::uint64_t number,
                                          std::optional<BatteryObservation> reading) {
    // The first test guards the unsigned subtraction in the second, which would otherwise wrap for
    // an entry that has already left the queue.
    if (number < firstPending_ || number - firstPending_ >= pending_.size()) {
        return;
    }
    PendingSleepOrWake& pending = pending_[number - firstPending_];
    pending.reading = std::move(reading);
    pending.read = true;
    // If 7 and 8 are waiting and 8 is answered first, nothing is recorded until 7 is answered;
    // then both are, in that order.
    while (!pending_.empty() && pending_.front().read) {
        PendingSleepOrWake next = std::move(pending_.front());
        // Removed and counted before record() runs its callbacks, so one that calls stop() finds
        // the queue and firstPending_ in step.
        pending_.pop_front();
        ++firstPending_;
        record(sleepHistory_.receive(next.kind, next.time, std::move(next.reading)));
    }
}

std::string unreadableActivityHistoryMessage(std::string_view file, std::string_view keptName) {
    // TRANSLATORS: {file} is a file's path; {kept} the path it was moved to.
    return fillIn(translate("Activity history couldn’t be read from “{file}”. It was kept as "
                            "“{kept}” and a new history was started."),
                  {{"file", file}, {"kept", Paths::appending(Paths::parent(file), keptName)}});
}

std::string unopenedActivityHistoryMessage(std::string_view file, std::string_view reason) {
    // TRANSLATORS: {file} is a file's path; {reason} a sentence saying what failed.
    return fillIn(translate("Activity history couldn’t be opened from “{file}”. The existing file "
                            "has not been replaced. {reason}"),
                  {{"file", file}, {"reason", reason}});
}

} // namespace kestrune
