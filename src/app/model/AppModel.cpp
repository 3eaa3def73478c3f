#include "app/model/AppModel.h"

#include "app/access/AdditionalHistoryOptions.h"
#include "app/access/BookmarkOperations.h"
#include "app/access/FolderAccess.h"
#include "app/platform/BackgroundRelease.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/FolderProbe.h"
#include "app/platform/Preferences.h"
#include "app/platform/SystemEvents.h"
#include "app/platform/SystemEventsSleepWakeCenter.h"
#include "app/platform/TakenResult.h"
#include "app/storage/StorageHistoryService.h"
#include "core/activity/PowerActivityMonitor.h"
#include "core/history/HistoryTimeWindow.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/storage/StorageHistoryFile.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace kestrune {

namespace {

constexpr std::string_view memoryFileName = "memory-history.json";

ComparisonRunner normalPriorityRunner() {
    return [](std::function<std::vector<Event>()> work) {
        return QtConcurrent::run(QThreadPool::globalInstance(), std::move(work));
    };
}

} // namespace

AppModel::NoDataFolderError::NoDataFolderError()
    : Error(translate("Kestrune can’t find a folder for its history: neither XDG_DATA_HOME nor a "
                      "home folder is set.")) {}

AppModel::AppModel(Preferences& preferences, ModelServices& services, AppModelArguments arguments,
                   QObject* parent)
    : QObject(parent), preferences_(preferences), scheduler_(arguments.scheduler),
      clock_(*arguments.clock),
      comparisons_(arguments.comparisons ? std::move(arguments.comparisons)
                                         : normalPriorityRunner()),
      scanProgress_(std::make_unique<CaptureProgress>()), observationNow_(clock_.now()) {
    // Checked first, so that a model that cannot be built has written no setting.
    if (!arguments.dataHome) {
        throw NoDataFolderError();
    }
    readSettings();
    buildServices(services, arguments);

    // The memory history's own change notifications pass through as the model's, and its archive
    // is delivered now and at each replacement.
    QPointer<AppModel> self(this);
    connect(memory_.get(), &MemoryHistory::changed, this, &AppModel::memoryStateChanged);
    connect(memory_.get(), &MemoryHistory::recordsChanged, this, &AppModel::applyArchive);
    applyArchive();
    memory_->setCollectionAllowed([self] { return self && self->canRecord(); });
}

AppModel::~AppModel() {
    if (comparisonTask_) {
        comparisonTask_->cancelled = true;
    }
}

void AppModel::readSettings() {
    // Corrected values are not written back here; only a later assignment stores them.
    listingTextSize_ =
        std::clamp(preferences_.integer(listingTextSizeKey).value_or(minimumListingTextSize),
                   minimumListingTextSize, maximumListingTextSize);
    customWindowDays_ = std::clamp(preferences_.integer(customWindowDaysKey).value_or(3),
                                   std::int64_t{1}, std::int64_t{365});
    const auto storedRange = preferences_.text(timeWindowKey);
    range_ = storedRange && fromRaw<HistoryTimeWindow>(*storedRange) ? *storedRange : "week";
}

void AppModel::buildServices(ModelServices& services, AppModelArguments& arguments) {
    connectionMonitor_ = services.connectionMonitor(preferences_);
    additionalHistory_ = std::make_unique<AdditionalHistoryOptions>(preferences_);
    environmentMonitor_ = services.environmentMonitor(preferences_);
    batteryMonitor_ = services.batteryMonitor(preferences_);
    sandboxed_ = arguments.sandboxed;
    systemEvents_ = arguments.systemEvents;
    if (systemEvents_ == nullptr) {
        quietEvents_ = std::make_unique<SystemEvents>();
        systemEvents_ = quietEvents_.get();
    }
    sleepWakeCenter_ = std::make_unique<SystemEventsSleepWakeCenter>(*systemEvents_);
    readBattery_ = std::move(arguments.readBattery);
    activityFiles_ = arguments.activityFiles;
    storeWork_ = std::make_unique<SerialExecutor>();
    recentHistory_ =
        arguments.recentHistory ? std::move(arguments.recentHistory) : services.recentHistory();
    previewReader_ = services.installationPreview();

    const auto storedSchedule = preferences_.text(captureScheduleKey);
    captureSchedule_ =
        storedSchedule
            ? fromRaw<CaptureSchedule>(*storedSchedule).value_or(CaptureSchedule::halfHourly)
            : CaptureSchedule::halfHourly;

    // Folder access reads this switch when it migrates the stored grants, so the former
    // product's value must be in place before it is built.
    if (!preferences_.boolValue(storageEnabledKey) && !sandboxed_ &&
        arguments.legacyStorageEnabled) {
        preferences_.setBool(storageEnabledKey, *arguments.legacyStorageEnabled);
    }
    folderAccess_ = arguments.folderAccess;
    if (folderAccess_ == nullptr) {
        // Linux has no security-scoped bookmarks: both editions open folders directly.
        const FolderProbe& probe = FolderProbe::system();
        ownedFolderAccess_ = std::make_unique<FolderAccess>(
            preferences_, BookmarkOperations::direct(probe), sandboxed_, probe);
        folderAccess_ = ownedFolderAccess_.get();
    }
    // Captures would run without folders: the window tells it at start, not only the setup sheet.
    if (folderAccess_->storedGrantsUnreadable()) {
        addNotice(translate(FolderAccess::unreadableGrantsText));
    }

    const AppDataLocation& location = arguments.location;
    const std::string dataFolder = location.dataFolder(*arguments.dataHome);
    const bool storeGiven = arguments.store != nullptr;
    if (storeGiven) {
        store_ = std::move(arguments.store);
    } else {
        std::optional<std::string> legacy;
        if (!sandboxed_ && !location.isFirstRunBuild() && !location.isBetaBuild()) {
            legacy = location.legacyJournal(*arguments.dataHome);
        }
        store_ = std::make_shared<JournalStore>(
            Paths::appending(dataFolder, JournalStore::journalFileName), legacy,
            Paths::appending(dataFolder, JournalStore::backupFolderPath));
    }

    const std::string filesFolder = storeGiven ? Paths::parent(store_->url()) : dataFolder;
    memory_ = services.memoryHistory(Paths::appending(filesFolder, memoryFileName), preferences_,
                                     !storeGiven);
    activityURL_ = Paths::appending(filesFolder, JournalStore::activityFileName);
    auto* storageHistory =
        new StorageHistoryService(Paths::appending(filesFolder, StorageHistoryFile::fileName),
                                  clock_, FileSystem::real(), this);
    connect(storageHistory, &StorageHistoryService::noticeChanged, this, [this, storageHistory] {
        if (const auto& text = storageHistory->notice()) {
            addNotice(*text);
        }
    });
    // Each journal once loaded; the first comes with start-up.
    connect(this, &AppModel::journalChanged, storageHistory, [this, storageHistory] {
        if (loaded_) {
            storageHistory->update(journal_);
        }
    });
    auto scanner = services.storageScanner(
        Paths::appending(filesFolder, JournalStore::measurementsFileName), storageEntriesPerSlice);
    if (arguments.observe) {
        observe_ = std::move(arguments.observe);
    } else {
        observe_ = services.defaultCapture(std::move(scanner), scanProgress_->reporter());
    }
}

void AppModel::applyArchive() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (memoryBuilding_) {
        memoryArchivePending_ = true;
        return;
    }
    memoryBuilding_ = true;
    QCoro::Task<> building = buildMemoryEvents();
}

QCoro::Task<> AppModel::buildMemoryEvents() {
    QPointer<AppModel> self(this);
    std::shared_ptr<const std::vector<MemoryRecord>> records = memory_->sharedRecords();
    // An empty archive (the one before loading) has nothing to build: it is merged at once.
    MemoryEvents built{std::make_shared<const std::vector<Event>>(),
                       std::make_shared<const MemoryCountKeys>(),
                       std::make_shared<const std::vector<StoredEvent>>(),
                       0,
                       {}};
    if (!records->empty()) {
        // Events equal to ones of the previous run keep their serials; the work keeps the previous
        // events alive while it compares them. It merges them with the other parts held now, and
        // presents the result as a refresh would now, for a main thread that still holds those.
        QFuture<MemoryEvents> building =
            BackgroundWork::run([records, parts = historyParts()]() mutable {
                std::vector<Event> events;
                events.reserve(records->size());
                for (const MemoryRecord& record : *records) {
                    events.push_back(record.event());
                }
                auto shared = BackgroundRelease::shared(std::move(events));
                auto keys = BackgroundRelease::shared(MemoryCountKeys(*shared));
                const std::size_t shown = historyEventsIn(*shared);
                parts.memoryRun = std::make_shared<const std::vector<StoredEvent>>(
                    newestFirst(storedEvents(*shared), *parts.memoryRun));
                parts.memoryEvents = shared;
                parts.memoryKeys = keys;
                parts.memoryShown = shown;
                return MemoryEvents{std::move(shared), std::move(keys), parts.memoryRun, shown,
                                    merged(parts)};
            });
        TakenResult taking(std::move(building));
        built = co_await taking;
        if (!self) {
            co_return;
        }
    }
    // The merged history points into the events held so far until the rebuild.
    const std::shared_ptr<const std::vector<Event>> previous =
        std::exchange(memoryEvents_, std::move(built.events));
    memoryKeys_ = std::move(built.keys);
    memoryRun_ = std::move(built.run);
    memoryHistoryEvents_ = built.historyEvents;
    if (built.merged && holdsPartsOf(*built.merged)) {
        assignHistory(std::move(built.merged->history), false, built.merged->historyEventCount,
                      std::move(built.merged->timeline));
    } else {
        rebuildHistory(false);
    }

    // A selected memory item that the archive no longer holds goes; other events stay selected.
    if (selected_ && selected_->memory) {
        const std::string& id = selected_->memory->id;
        const bool kept =
            std::any_of(records->begin(), records->end(),
                        [&id](const MemoryRecord& record) { return record.id == id; });
        if (!kept) {
            setSelected(std::nullopt);
        }
    }
    memoryBuilding_ = false;
    if (std::exchange(memoryArchivePending_, false)) {
        applyArchive();
    }
}

void AppModel::setObservationNow(Date now) {
    assign(observationNow_, now, &AppModel::observationNowChanged);
}

} // namespace kestrune
