// The file collector and the included folders of the memory-history service.
#include "app/memory/MemoryHistoryService.h"

#include "app/platform/BackgroundWork.h"
#include "app/platform/Bookmarks.h"
#include "app/platform/FilePanels.h"
#include "app/platform/Preferences.h"
#include "app/platform/RecentFiles.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace kestrune {

namespace {

// `records` with copies of the stored downloads of `archive` that they show used later, with that
// later use: merged, they keep the downloads current.
std::vector<MemoryRecord> withDownloadsUsedLater(const MemoryArchive& archive,
                                                 std::vector<MemoryRecord> records) {
    // Gathered in a separate vector first, so the lookup sees only the caller's records and not
    // the copies appended below.
    std::vector<MemoryRecord> refreshed = archive.downloadsUsedLater(records);
    std::move(refreshed.begin(), refreshed.end(), std::back_inserter(records));
    return records;
}

} // namespace

// Carries one reading from the worker to the main thread. `base` and `merged` are set together,
// and both stay null when the reading gave no records or was stopped before merging.
struct MemoryHistoryService::FileConversion {
    // The new records only: the stored downloads they refresh are taken from the archive they are
    // merged into, so that a download removed meanwhile does not come back.
    std::vector<MemoryRecord> records;
    // The published archive the conversion started from, and the records merged into it there:
    // a large batch is merged off the main thread, which only publishes the result.
    std::shared_ptr<const MemoryArchive> base;
    std::shared_ptr<const MemoryArchive> merged;
    // The reader's own match count, not the size of `records`: one observation yields a list of
    // records, so the two can differ.
    std::size_t count = 0;
    bool unavailable = false;
};

void MemoryHistoryService::setFileStatus(std::string status) {
    if (fileStatus_ != status) {
        fileStatus_ = std::move(status);
        emit changed();
    }
}

// Each way out sets a status, but only the last one sets filesQueried_, without which
// metadataChanged() does nothing. Until fileHistoryStarted is set, the cutoff lies 2,592,000
// seconds (30 days of 86,400) back, so a start on 31 March reads from 1 March; afterwards the
// cutoff is the moment of the start.
void MemoryHistoryService::startFiles() {
    const Date now = clock_.now();
    // The look-back holds until a first reading has been converted: a start that reads nothing
    // must not use it up.
    fileCutoff_ = archive_->fileHistoryStarted ? now : now.addingSeconds(-firstLookBackSeconds);
    if (!settings_.allIndexedFiles && settings_.folders.empty()) {
        setFileStatus(translate(chooseAFolder));
        return;
    }
    if (facilities_.recentFiles == nullptr) {
        setFileStatus(translate(filesUnavailable));
        return;
    }
    const RecentFileQuery query{
        .cutoff = fileCutoff_, .allFiles = settings_.allIndexedFiles, .folders = settings_.folders};
    if (!facilities_.recentFiles->start(query)) {
        setFileStatus(translate(filesUnavailable));
        return;
    }
    filesQueried_ = true;
    setFileStatus(translate(readingFiles));
}

// Reads and merges on a worker, then returns to the main thread to publish. A newer call overtakes
// one still under way.
void MemoryHistoryService::metadataChanged() {
    if (!active() || !filesQueried_ || facilities_.recentFiles == nullptr) {
        return;
    }
    // Only the newest change's conversion may save.
    if (fileStop_) {
        // The overtaken conversion keeps its own pointer to this flag, so it still sees the stop
        // after fileStop_ is pointed at a new one.
        fileStop_->store(true);
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    fileStop_ = stop;
    // Everything is captured by value and `this` is not, so the worker touches no member while the
    // main thread goes on changing them. The archive can be shared because it is const: changes
    // publish a new one.
    QFuture<FileConversion> converting = BackgroundWork::runOnFolders(
        [reader = facilities_.recentFiles->reader(), stop, cutoff = fileCutoff_,
         observedAt = clock_.now(), base = archive_, clipboardDays = settings_.clipboardDays] {
            const RecentFileMatches matches = reader(*stop);
            FileConversion conversion;
            conversion.count = matches.count;
            conversion.unavailable = matches.listUnavailable;
            for (const IndexedFileObservation& observation : matches.observations) {
                std::vector<MemoryRecord> records = observation.records(cutoff, observedAt);
                std::move(records.begin(), records.end(), std::back_inserter(conversion.records));
            }
            // A stopped conversion is dropped on return, so its merge would be wasted. The merge
            // gets a copy of the records, since filesConverted() needs the originals if the
            // archive has changed by then.
            if (!conversion.records.empty() && !stop->load()) {
                conversion.base = base;
                conversion.merged = merged(base, withDownloadsUsedLater(*base, conversion.records),
                                           observedAt, clipboardDays);
            }
            return conversion;
        });
    // The values are passed as parameters, not captured: parameters live in the coroutine's frame,
    // while captures would vanish with the temporary lambda at the end of this statement.
    QCoro::Task<> following =
        [](QPointer<MemoryHistoryService> self, QFuture<FileConversion> converting,
           std::shared_ptr<std::atomic<bool>> stop, std::uint64_t generation) -> QCoro::Task<> {
        FileConversion conversion = co_await converting;
        // `self` is tested first because the later tests read through it. A stopped conversion
        // leaves fileStop_ alone, as it may already belong to a newer one.
        if (!self || stop->load() || generation != self->generation_ || !self->active()) {
            co_return;
        }
        // Cleared first, so that convertingFiles() is already false when the signals sent from
        // filesConverted() arrive.
        self->fileStop_.reset();
        self->filesConverted(std::move(conversion));
    }(QPointer<MemoryHistoryService>(this), std::move(converting), stop, generation_);
}

void MemoryHistoryService::filesConverted(FileConversion conversion) {
    std::vector<MemoryRecord>& records = conversion.records;
    // Comparing pointers is enough, as a changed archive is a new object. If a clipboard copy was
    // recorded during the reading, `base` is no longer archive_, and adopting `merged` would lose
    // that copy.
    if (conversion.merged && conversion.base == archive_ && loaded_ && !failure_ &&
        collectionAllowed_()) {
        adopt(std::move(conversion.merged), true);
    } else if (!records.empty()) {
        // The archive changed meanwhile: merged here, into the archive as it is now.
        update(withDownloadsUsedLater(*archive_, std::move(records)), true);
    }
    // A reading without matches also ends the first look-back; an unavailable list does not, so
    // the next start looks back again.
    if (!conversion.unavailable && !archive_->fileHistoryStarted && loaded_ && !failure_) {
        auto next = std::make_shared<MemoryArchive>(*archive_);
        next->fileHistoryStarted = true;
        publish(std::move(next));
        // With no records to merge, this serves to queue the save of the archive just published.
        update({}, true);
    }
    const auto holdsFiles = [this] {
        return std::ranges::any_of(archive_->records,
                                   [](const MemoryRecord& record) { return record.isFile(); });
    };
    if (conversion.unavailable) {
        setFileStatus(translate(filesUnavailable));
    } else if (conversion.count == 0 && !holdsFiles()) {
        // Needs both no matches and no stored file: with three files stored and a count of 0, the
        // normal status is shown.
        setFileStatus(translate(noFileMatches));
    } else {
        setFileStatus(translate(settings_.allIndexedFiles ? allFilesStatus : folderFilesStatus) +
                      translate(matchesPerUpdate));
    }
}

QCoro::Task<> MemoryHistoryService::chooseFolder() {
    if (!facilities_.panels) {
        co_return;
    }
    // The service may be destroyed while the panel is open, so `self` is checked after the wait,
    // and the local `panels` keeps the panels alive until then.
    QPointer<MemoryHistoryService> self(this);
    std::shared_ptr<FilePanels> panels = facilities_.panels;
    OpenPanelRequest request;
    request.choose = OpenPanelRequest::Choose::folders;
    request.prompt = translate("Include Folder");
    request.message =
        translate("Record recent-file metadata from this folder. File contents are not read.");
    QCoro::Task<std::vector<std::string>> choosing = panels->choose(std::move(request));
    const std::vector<std::string> chosen = co_await std::move(choosing);
    if (!self || chosen.empty()) {
        co_return;
    }
    const std::string& path = chosen.front();
    PreferenceValue::Dictionary bookmarks;
    // The stored dictionary is kept only if every value is Bytes; otherwise the new bookmark
    // starts a fresh one that replaces it.
    if (const PreferenceValue* stored = preferences_.value(folderBookmarksKey)) {
        if (const auto* dictionary = std::get_if<PreferenceValue::Dictionary>(&stored->value);
            dictionary != nullptr &&
            std::all_of(dictionary->begin(), dictionary->end(), [](const auto& entry) {
                return std::holds_alternative<Bytes>(entry.second.value);
            })) {
            bookmarks = *dictionary;
        }
    }
    bookmarks[path] = PreferenceValue{Bookmarks::make(path)};
    preferences_.set(folderBookmarksKey, PreferenceValue{std::move(bookmarks)});
    std::vector<std::string> folders = settings_.folders;
    folders.push_back(path);
    // unique() drops only neighbouring duplicates, hence the sort: /a, /c and a second /a become
    // /a, /a, /c and then /a, /c.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    storeFolders(std::move(folders));
}

// Works on a copy of the list, so `path` may refer to an element of settings_.folders;
// storeFolders() ends such a reference, so it comes last.
void MemoryHistoryService::removeFolder(const std::string& path) {
    std::vector<std::string> folders = settings_.folders;
    std::erase(folders, path);
    // Its bookmark goes with it: a removed folder is not opened again.
    if (const PreferenceValue* stored = preferences_.value(folderBookmarksKey)) {
        if (const auto* dictionary = std::get_if<PreferenceValue::Dictionary>(&stored->value);
            dictionary != nullptr && dictionary->contains(path)) {
            PreferenceValue::Dictionary kept = *dictionary;
            kept.erase(path);
            preferences_.set(folderBookmarksKey, PreferenceValue{std::move(kept)});
        }
    }
    storeFolders(std::move(folders));
}

// Shared end of adding and removing a folder. The new list is in settings_ and the preferences
// before reconfigure() runs, so the collectors are set up from it.
void MemoryHistoryService::storeFolders(std::vector<std::string> folders) {
    settings_.folders = std::move(folders);
    preferences_.setTextList(foldersKey, settings_.folders);
    reconfigure();
    emit changed();
}

} // namespace kestrune
