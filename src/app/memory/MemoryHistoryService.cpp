#include "app/memory/MemoryHistoryService.h"

#include "app/model/FailureText.h"
#include "app/platform/ApplicationLaunches.h"
#include "app/platform/Clipboard.h"
#include "app/platform/Preferences.h"
#include "app/platform/RecentFiles.h"
#include "app/platform/SystemEvents.h"
#include "core/memory/ApplicationUnit.h"
#include "core/memory/ClipboardOffer.h"
#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

namespace kestrune {

namespace {

constexpr std::string_view sleepReason = "sleep";
constexpr std::string_view screenReason = "screen";
constexpr std::string_view sessionReason = "session";

// The archive with what the load could not read of its payloads, or where it kept a history it
// could not read.
struct LoadedArchive {
    MemoryArchive archive;
    std::optional<std::string> payloadIssue;
    std::optional<MemoryHistoryStore::KeptAside> keptAside;
};

std::string keptAsideText(const std::string& url, const MemoryHistoryStore::KeptAside& kept) {
    if (kept.payloads) {
        // TRANSLATORS: {url}, {file} and {payloads} are file paths.
        return fillIn(translate("The memory history in “{url}” couldn’t be read, so a new one was "
                                "started. The old one was kept as “{file}”, its copied items as "
                                "“{payloads}”."),
                      {{"url", url}, {"file", kept.file}, {"payloads", *kept.payloads}});
    }
    // TRANSLATORS: {url} and {file} are file paths.
    return fillIn(translate("The memory history in “{url}” couldn’t be read, so a new one was "
                            "started. The old one was kept as “{file}”."),
                  {{"url", url}, {"file", kept.file}});
}
using LoadOutcome = std::variant<LoadedArchive, std::exception_ptr>;

std::size_t pinnedClips(const MemoryArchive& archive) {
    return static_cast<std::size_t>(
        std::count_if(archive.records.begin(), archive.records.end(), [](const MemoryRecord& r) {
            return r.kind == MemoryRecord::Kind::clipboard && r.pinned;
        }));
}

} // namespace

MemoryHistoryService::MemoryHistoryService(std::string url, Preferences& preferences,
                                           bool observeLive, Facilities facilities,
                                           const Clock& clock, QObject* parent)
    : MemoryHistory(parent), preferences_(preferences), observeLive_(observeLive),
      facilities_(std::move(facilities)), clock_(clock),
      store_(std::make_shared<MemoryHistoryStore>(
          std::move(url), facilities_.files ? *facilities_.files : FileSystem::real(), clock)),
      blocked_(std::make_shared<std::atomic<bool>>(false)),
      archive_(std::make_shared<const MemoryArchive>()),
      settings_(readSettings(preferences, facilities_.defaultFolders)) {
    retention_.setInterval(retentionIntervalMilliseconds);
    connect(&retention_, &QTimer::timeout, this, &MemoryHistoryService::applyRetention);
    saveDelay_.setSingleShot(true);
    connect(&saveDelay_, &QTimer::timeout, this, &MemoryHistoryService::startSave);
    if (facilities_.clipboard != nullptr) {
        connect(facilities_.clipboard, &Clipboard::offered, this,
                &MemoryHistoryService::clipboardOffered);
        connect(facilities_.clipboard, &Clipboard::availabilityChanged, this,
                &MemoryHistory::changed);
    }
    if (facilities_.recentFiles != nullptr) {
        connect(facilities_.recentFiles, &RecentFiles::changed, this,
                &MemoryHistoryService::metadataChanged);
    }
    if (facilities_.launches != nullptr) {
        connect(facilities_.launches, &ApplicationLaunches::launched, this,
                [this](const LaunchedApplication& app) { applicationEvent(app, true); });
        connect(facilities_.launches, &ApplicationLaunches::quit, this,
                [this](const LaunchedApplication& app) { applicationEvent(app, false); });
        connect(facilities_.launches, &ApplicationLaunches::availabilityChanged, this,
                &MemoryHistory::changed);
    }
}

MemoryHistoryService::~MemoryHistoryService() {
    // The executor, going last, waits for it.
    flushSave();
}

const std::vector<MemoryRecord>& MemoryHistoryService::records() const {
    return archive_->records;
}

std::shared_ptr<const std::vector<MemoryRecord>> MemoryHistoryService::sharedRecords() const {
    // Archives are replaced, never changed in place: the records live as long as their archive.
    return {archive_, &archive_->records};
}

MemorySettings MemoryHistoryService::readSettings(const Preferences& preferences,
                                                  std::vector<std::string> defaultFolders) {
    MemorySettings settings;
    settings.filesEnabled = preferences.boolValue(filesKey).value_or(true);
    settings.appsEnabled = preferences.boolValue(appsKey).value_or(true);
    settings.clipboardEnabled = preferences.boolValue(clipboardKey).value_or(false);
    settings.recordUnidentified = preferences.boolValue(unidentifiedKey).value_or(false);
    settings.clipboardDays =
        std::max<std::int64_t>(1, preferences.integer(clipboardDaysKey).value_or(7));
    settings.excludedApps = preferences.text(excludedAppsKey).value_or(defaultExcludedApps());
    if (defaultFolders.empty()) {
        const std::string home = Paths::home();
        defaultFolders = {Paths::appending(home, "Documents"), Paths::appending(home, "Desktop"),
                          Paths::appending(home, "Downloads")};
    }
    settings.folders = preferences.textList(foldersKey).value_or(std::move(defaultFolders));
    settings.allIndexedFiles = preferences.boolValue(allIndexedFilesKey).value_or(true);
    return settings;
}

std::string MemoryHistoryService::defaultExcludedApps() {
    // The password managers of the other platform first, then their IDs and names on this
    // desktop (a window's class is often only the name).
    return "com.1password.1password, com.agilebits.onepassword7, com.bitwarden.desktop, "
           "com.apple.Passwords, org.keepassxc.KeePassXC, 1Password, Bitwarden, KeePassXC, "
           "org.gnome.World.Secrets, org.gnome.seahorse.Application";
}

bool MemoryHistoryService::excludes(const std::string& list, const std::optional<std::string>& id) {
    if (!id) {
        return false;
    }
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (ApplicationUnit::entryNames(std::string_view(list).substr(start, end - start), *id)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

QCoro::Task<> MemoryHistoryService::load() {
    if (loaded_) {
        co_return;
    }
    QPointer<MemoryHistoryService> self(this);
    const std::string url = store_->url();
    // The retention pass runs with the reading: it copies what it keeps of the archive, which
    // held the main thread for a hundred milliseconds and more at start.
    const Date now = clock_.now();
    const std::int64_t clipboardDays = settings_.clipboardDays;
    QFuture<LoadOutcome> reading = executor_.run([store = store_, now,
                                                  clipboardDays]() -> LoadOutcome {
        try {
            MemoryArchive archive =
                MemoryArchive::upserted(store->load(), {}, now, clipboardDays);
            return LoadedArchive{std::move(archive), store->payloadIssue(), store->keptAside()};
        } catch (...) {
            return std::current_exception();
        }
    });
    LoadOutcome outcome = co_await reading;
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        // The JSON's own reason may name no file: say which, so the intact journal is not
        // suspected. The history stays off and its file is never written; one that was read but
        // did not decode was kept aside instead, so this is a file that cannot be read at all.
        const std::string text = fillIn(
            // TRANSLATORS: {url} is a file path; {reason} the system's explanation of the failure.
            translate("The memory history couldn’t be read from “{url}”, so it is off. The file "
                      "has not been overwritten: make it readable, or move it away to start a new "
                      "history, and start Kestrune again. {reason}"),
            {{"url", url}, {"reason", describeFailure(*failure)}});
        if (self) {
            failure_ = text;
            emit changed();
        }
        throw Error(text);
    }
    if (!self || loaded_) {
        co_return;
    }
    LoadedArchive& loaded = std::get<LoadedArchive>(outcome);
    loadIssue_ =
        loaded.keptAside ? keptAsideText(url, *loaded.keptAside) : std::move(loaded.payloadIssue);
    publish(std::make_shared<const MemoryArchive>(std::move(loaded.archive)));
    loaded_ = true;
    retention_.start();
    if (settings_.clipboardDays != clipboardDays) {
        // Changed during the reading: the pass runs again with the new setting.
        update({}, true);
    } else if (!failure_) {
        // Saved as a retention pass saves it, without copying it again.
        adopt(archive_, true);
    }
}

bool MemoryHistoryService::active() const {
    return collectionAllowed_() && loaded_ && running_ && reasons_.empty() && !failure_;
}

void MemoryHistoryService::start() {
    if (!observeLive_ || !loaded_) {
        return;
    }
    wanted_ = true;
    if (failure_) {
        // Suspension and resume stay observed, so a later resume can try again too.
        observe();
        retryAfterFailure();
        return;
    }
    if (running_) {
        return;
    }
    running_ = true;
    reasons_.clear();
    observe();
    reconfigure();
    emit changed();
}

void MemoryHistoryService::stop() {
    wanted_ = false;
    stopCollectors();
    running_ = false;
    unobserve();
    emit changed();
}

void MemoryHistoryService::stopCollectors() {
    if (facilities_.clipboard != nullptr) {
        facilities_.clipboard->stop();
    }
    if (facilities_.launches != nullptr) {
        facilities_.launches->stop();
    }
    ++generation_;
    if (fileStop_) {
        fileStop_->store(true);
        fileStop_.reset();
    }
    if (facilities_.recentFiles != nullptr) {
        facilities_.recentFiles->stop();
    }
    filesQueried_ = false;
    setFileStatus(translate(settings_.filesEnabled ? filesPaused : filesOff));
    collecting_ = false;
}

void MemoryHistoryService::reconfigure() {
    if (!loaded_) {
        return;
    }
    stopCollectors();
    if (!active()) {
        return;
    }
    // The clipboard offers only changes after its start: what was copied while collection was
    // off is never recorded.
    if (settings_.clipboardEnabled && facilities_.clipboard != nullptr &&
        !facilities_.clipboard->unavailable()) {
        facilities_.clipboard->start();
    }
    if (settings_.appsEnabled && facilities_.launches != nullptr &&
        !facilities_.launches->unavailable()) {
        facilities_.launches->start();
    }
    if (settings_.filesEnabled) {
        startFiles();
    }
    collecting_ = true;
}

void MemoryHistoryService::observe() {
    if (observing_ || facilities_.events == nullptr) {
        return;
    }
    observing_ = true;
    SystemEvents* events = facilities_.events;
    const auto on = [this, events](auto signal, std::string_view reason, bool suspending) {
        observers_.push_back(connect(events, signal, this, [this, reason, suspending] {
            if (suspending) {
                suspend(std::string(reason));
            } else {
                resume(std::string(reason));
            }
        }));
    };
    on(&SystemEvents::willSleep, sleepReason, true);
    on(&SystemEvents::didWake, sleepReason, false);
    on(&SystemEvents::screenLocked, screenReason, true);
    on(&SystemEvents::screenUnlocked, screenReason, false);
    on(&SystemEvents::sessionResignedActive, sessionReason, true);
    on(&SystemEvents::sessionBecameActive, sessionReason, false);
}

void MemoryHistoryService::unobserve() {
    for (const QMetaObject::Connection& observer : observers_) {
        disconnect(observer);
    }
    observers_.clear();
    observing_ = false;
}

void MemoryHistoryService::suspend(const std::string& reason) {
    stopCollectors();
    reasons_.insert(reason);
    emit changed();
}

void MemoryHistoryService::resume(const std::string& reason) {
    reasons_.erase(reason);
    if (!reasons_.empty()) {
        emit changed();
        return;
    }
    if (failure_ && wanted_) {
        retryAfterFailure();
        return;
    }
    reconfigure();
    applyRetention();
    emit changed();
}

void MemoryHistoryService::setCollectionAllowed(std::function<bool()> allowed) {
    collectionAllowed_ = std::move(allowed);
}

QCoro::Task<> MemoryHistoryService::finishWrites() {
    QPointer<MemoryHistoryService> self(this);
    // A save queued while this waits (the retention of a load that was still reading, a last
    // clip) is waited for too: the quit ends the process once this returns.
    for (;;) {
        flushSave();
        const std::uint64_t started = savesStarted_;
        QFuture<void> earlier = executor_.run([] {});
        co_await earlier;
        if (!self || (savesStarted_ == started && !saveDelay_.isActive())) {
            co_return;
        }
    }
}

void MemoryHistoryService::update(std::vector<MemoryRecord> records, bool persist) {
    merge(std::move(records), persist, false);
}

void MemoryHistoryService::applyRetention() {
    update({}, true);
}

void MemoryHistoryService::merge(std::vector<MemoryRecord> records, bool persist, bool userChange) {
    if (!loaded_ || (failure_ && !userChange)) {
        return;
    }
    if (!collectionAllowed_()) {
        records.clear();
    }
    adopt(merged(archive_, std::move(records), clock_.now(), settings_.clipboardDays), persist);
}

std::shared_ptr<const MemoryArchive>
MemoryHistoryService::merged(const std::shared_ptr<const MemoryArchive>& base,
                             std::vector<MemoryRecord> records, Date now,
                             std::int64_t clipboardDays) {
    auto next = std::make_shared<MemoryArchive>(
        MemoryArchive::upserted(*base, std::move(records), now, clipboardDays));
    if (*next == *base) {
        return base;
    }
    return next;
}

void MemoryHistoryService::adopt(std::shared_ptr<const MemoryArchive> result, bool persist) {
    if (result != archive_) {
        publish(result);
    }
    if (!persist) {
        return;
    }
    if (lastEnqueued_ && (lastEnqueued_ == result || *lastEnqueued_ == *result)) {
        return;
    }
    enqueueSave(std::move(result), failure_.has_value());
}

void MemoryHistoryService::enqueueSave(std::shared_ptr<const MemoryArchive> archive, bool retry) {
    lastEnqueued_ = archive;
    {
        // A save that has not started yet writes this newer archive instead: the one it held
        // would be written over at once.
        const std::lock_guard<std::mutex> guard(queued_->lock);
        const bool waiting = queued_->archive != nullptr;
        queued_->archive = std::move(archive);
        queued_->retry = queued_->retry || retry;
        if (waiting) {
            return;
        }
    }
    // Saves start at most once a second, so a burst of clips costs two writes, not one each.
    const double since = clock_.now().secondsSince(lastSaveStarted_);
    if (since >= 0 && since < saveSpacingSeconds) {
        saveDelay_.start(static_cast<int>((saveSpacingSeconds - since) * 1000) + 1);
        return;
    }
    startSave();
}

void MemoryHistoryService::flushSave() {
    if (saveDelay_.isActive()) {
        saveDelay_.stop();
        startSave();
    }
}

void MemoryHistoryService::startSave() {
    lastSaveStarted_ = clock_.now();
    ++savesStarted_;
    QFuture<SaveOutcome> saving =
        executor_.run([store = store_, blocked = blocked_, queued = queued_] {
            std::shared_ptr<const MemoryArchive> archive;
            bool retry = false;
            {
                const std::lock_guard<std::mutex> guard(queued->lock);
                archive = std::exchange(queued->archive, nullptr);
                retry = std::exchange(queued->retry, false);
            }
            if (blocked->load() && !retry) {
                return SaveOutcome::skipped;
            }
            try {
                store->save(*archive);
                blocked->store(false);
                return SaveOutcome::saved;
            } catch (const std::exception&) {
                blocked->store(true);
                return SaveOutcome::failed;
            }
        });
    QCoro::Task<> following = [](QPointer<MemoryHistoryService> self,
                                 QFuture<SaveOutcome> saving) -> QCoro::Task<> {
        const SaveOutcome outcome = co_await saving;
        if (self) {
            self->saved(outcome);
        }
    }(QPointer<MemoryHistoryService>(this), std::move(saving));
}

void MemoryHistoryService::saved(SaveOutcome outcome) {
    ++savesFinished_;
    if (outcome == SaveOutcome::failed) {
        // The same archive must be tried again, not taken as saved.
        lastEnqueued_.reset();
        if (!failure_) {
            stopCollectors();
            running_ = false;
            setFailure(translate(saveFailure));
        }
        return;
    }
    if (outcome == SaveOutcome::saved && failure_) {
        setFailure(std::nullopt);
        if (wanted_ && reasons_.empty()) {
            start();
        }
    }
}

void MemoryHistoryService::retryAfterFailure() {
    enqueueSave(archive_, true);
}

void MemoryHistoryService::setFailure(std::optional<std::string> failure) {
    if (failure_ == failure) {
        return;
    }
    failure_ = std::move(failure);
    emit changed();
}

void MemoryHistoryService::publish(std::shared_ptr<const MemoryArchive> archive) {
    archive_ = std::move(archive);
    std::optional<std::string> note;
    if (pinnedClips(*archive_) >= MemoryArchive::maxClipboardRecords) {
        note = translate(pinnedFullNote);
    }
    clipboardNote_ = std::move(note);
    emit recordsChanged();
    emit changed();
}

void MemoryHistoryService::changeArchive(const std::function<void(MemoryArchive&)>& change) {
    if (!loaded_) {
        return;
    }
    auto next = std::make_shared<MemoryArchive>(*archive_);
    change(*next);
    if (*next != *archive_) {
        publish(std::move(next));
    }
    merge({}, true, true);
}

void MemoryHistoryService::togglePin(const std::string& id) {
    const auto& records = archive_->records;
    const bool found = std::any_of(records.begin(), records.end(), [&](const MemoryRecord& r) {
        return r.id == id && r.kind == MemoryRecord::Kind::clipboard;
    });
    if (!found) {
        return;
    }
    changeArchive([&id](MemoryArchive& archive) {
        for (MemoryRecord& record : archive.records) {
            if (record.id == id && record.kind == MemoryRecord::Kind::clipboard) {
                record.pinned = !record.pinned;
                return;
            }
        }
    });
}

void MemoryHistoryService::remove(const std::string& id) {
    changeArchive([&id](MemoryArchive& archive) {
        std::erase_if(archive.records, [&id](const MemoryRecord& r) { return r.id == id; });
    });
}

void MemoryHistoryService::clearClipboard() {
    changeArchive([](MemoryArchive& archive) {
        std::erase_if(archive.records, [](const MemoryRecord& r) {
            return r.kind == MemoryRecord::Kind::clipboard;
        });
    });
}

void MemoryHistoryService::copyAgain(const MemoryRecord& record) {
    if (record.kind != MemoryRecord::Kind::clipboard || facilities_.clipboard == nullptr) {
        return;
    }
    const auto& records = archive_->records;
    const auto stored = std::find_if(records.begin(), records.end(),
                                     [&](const MemoryRecord& r) { return r.id == record.id; });
    if (stored == records.end()) {
        return;
    }
    std::vector<std::pair<std::string, Bytes>> contents;
    if (stored->payload && stored->pasteboardType) {
        contents.emplace_back(ClipboardRecording::mimeType(*stored->pasteboardType),
                              *stored->payload);
        if (stored->text) {
            contents.emplace_back(std::string(ClipboardOffer::textType), bytesOf(*stored->text));
        }
    } else if (stored->text) {
        const std::string type = ClipboardRecording::mimeType(
            stored->pasteboardType.value_or(std::string(ClipboardOffer::textType)));
        if (type == ClipboardOffer::uriListType) {
            // File managers paste files from their own list; text fields take the address.
            contents.emplace_back(type, bytesOf(*stored->text + "\r\n"));
            contents.emplace_back(std::string(ClipboardOffer::copiedFilesType),
                                  bytesOf("copy\n" + *stored->text));
            contents.emplace_back(std::string(ClipboardOffer::textType), bytesOf(*stored->text));
        } else {
            contents.emplace_back(type, bytesOf(*stored->text));
        }
    }
    if (!contents.empty()) {
        facilities_.clipboard->write(contents);
    }
}

void MemoryHistoryService::clipboardOffered(const ClipboardOffer& offer) {
    if (!active() || !settings_.clipboardEnabled) {
        return;
    }
    // Our own copy, or a content the clipboard has already moved past (a newer offer follows).
    if (offer.announces(ClipboardOffer::ownType) ||
        (facilities_.clipboard != nullptr && offer.change < facilities_.clipboard->change())) {
        return;
    }
    const std::string& excludedApps = settings_.excludedApps;
    ClipboardRecording::RecordingRules rules;
    rules.excluded = [&excludedApps](const std::string& id) { return excludes(excludedApps, id); };
    rules.unidentified = settings_.recordUnidentified;
    if (refusedCopies_.holds(offer)) {
        return;
    }
    if (ClipboardRecording::refuses(offer, rules)) {
        refusedCopies_.refuse(offer);
        return;
    }
    std::optional<MemoryRecord> record =
        ClipboardRecording::record(offer, clock_.now(), rules, clock_);
    if (!record) {
        return;
    }
    const auto& records = archive_->records;
    const auto newest = std::find_if(records.begin(), records.end(), [](const MemoryRecord& r) {
        return r.kind == MemoryRecord::Kind::clipboard;
    });
    if (ClipboardRecording::repeats(*record, newest == records.end() ? nullptr : &*newest)) {
        return;
    }
    std::vector<MemoryRecord> batch;
    batch.push_back(std::move(*record));
    update(std::move(batch), true);
}

void MemoryHistoryService::applicationEvent(const LaunchedApplication& application, bool launched) {
    if (!active() || !settings_.appsEnabled || !application.regular) {
        return;
    }
    if (application.id.value_or(std::string()) == facilities_.ownID ||
        excludes(settings_.excludedApps, application.id) ||
        excludes(settings_.excludedApps, application.name)) {
        return;
    }
    const Date now = clock_.now();
    std::vector<MemoryRecord> batch;
    batch.push_back(MemoryRecord::make(
        launched ? MemoryRecord::Kind::appLaunched : MemoryRecord::Kind::appClosed, now,
        application.name.value_or("Application") + (launched ? " Launched" : " Closed"),
        application.path, application.name, application.id, clock_));
    update(std::move(batch), true);
}

void MemoryHistoryService::setSettings(const MemorySettings& settings) {
    const MemorySettings previous = std::exchange(settings_, settings);
    writeSettings(previous);
    const bool switched = previous.filesEnabled != settings.filesEnabled ||
                          previous.appsEnabled != settings.appsEnabled ||
                          previous.clipboardEnabled != settings.clipboardEnabled ||
                          previous.allIndexedFiles != settings.allIndexedFiles ||
                          previous.folders != settings.folders;
    if (switched) {
        reconfigure();
    }
    if (previous.clipboardDays != settings.clipboardDays) {
        update({}, true);
    }
    emit changed();
}

void MemoryHistoryService::writeSettings(const MemorySettings& previous) {
    const MemorySettings& now = settings_;
    if (previous.filesEnabled != now.filesEnabled) {
        preferences_.setBool(filesKey, now.filesEnabled);
    }
    if (previous.appsEnabled != now.appsEnabled) {
        preferences_.setBool(appsKey, now.appsEnabled);
    }
    if (previous.clipboardEnabled != now.clipboardEnabled) {
        preferences_.setBool(clipboardKey, now.clipboardEnabled);
    }
    if (previous.recordUnidentified != now.recordUnidentified) {
        preferences_.setBool(unidentifiedKey, now.recordUnidentified);
    }
    if (previous.clipboardDays != now.clipboardDays) {
        preferences_.set(clipboardDaysKey, {now.clipboardDays});
    }
    if (previous.excludedApps != now.excludedApps) {
        preferences_.set(excludedAppsKey, {now.excludedApps});
    }
    if (previous.folders != now.folders) {
        preferences_.setTextList(foldersKey, now.folders);
    }
    if (previous.allIndexedFiles != now.allIndexedFiles) {
        preferences_.setBool(allIndexedFilesKey, now.allIndexedFiles);
    }
}

std::optional<std::string> MemoryHistoryService::launchesUnavailable() const {
    if (facilities_.launches == nullptr) {
        return translate("Application launches can’t be recorded on this desktop.");
    }
    return facilities_.launches->unavailable();
}

std::optional<std::string> MemoryHistoryService::clipboardUnavailable() const {
    if (facilities_.clipboard == nullptr) {
        return translate("Clipboard history can’t be recorded on this desktop.");
    }
    return facilities_.clipboard->unavailable();
}

std::optional<std::string> MemoryHistoryService::clipboardWithoutApplications() const {
    if (facilities_.clipboard == nullptr) {
        return std::nullopt;
    }
    return facilities_.clipboard->withoutApplications();
}

std::optional<std::string> MemoryHistoryService::recentFilesUnavailable() const {
    if (fileStatus_ == translate(filesUnavailable) || fileStatus_ == translate(chooseAFolder)) {
        return fileStatus_;
    }
    return std::nullopt;
}

// The download folder is read whether or not the recent-files list can be.
std::optional<std::string> MemoryHistoryService::downloadsUnavailable() const {
    if (facilities_.recentFiles == nullptr) {
        return translate("Downloads can’t be recorded on this desktop.");
    }
    if (fileStatus_ == translate(chooseAFolder)) {
        return fileStatus_;
    }
    return std::nullopt;
}

std::optional<DesktopSession> MemoryHistoryService::session() const {
    if (facilities_.clipboard == nullptr) {
        return std::nullopt;
    }
    return facilities_.clipboard->session();
}

} // namespace kestrune
