#include "support/JournalGenerator.h"

#include <algorithm>
#include <string>

namespace kestrune::bench {

namespace {

constexpr double captureInterval = 1800;
constexpr Date firstCapture(700000000);

std::string number(int value) {
    return std::to_string(value);
}

// Spreads sizes over several orders of magnitude without a random source.
std::int64_t sizeFor(int a, int b, std::int64_t scale) {
    const auto mixed =
        static_cast<std::uint64_t>(a) * 2654435761u + static_cast<std::uint64_t>(b) * 40503u;
    return static_cast<std::int64_t>(mixed % 997 + 1) * scale;
}

std::string fingerprint(int item, int key) {
    const std::string hex = "0123456789abcdef";
    std::string text;
    std::uint64_t state =
        static_cast<std::uint64_t>(item) * 6364136223846793005u + key * 1442695040888963407u + 1;
    for (int i = 0; i < 64; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        text.push_back(hex[(state >> 60) & 0xF]);
    }
    return text;
}

Application application(int j, int index) {
    Application app;
    app.bundleID = "com.example.vendor" + number(j % 40) + ".application" + number(j);
    app.name = "Application " + number(j);
    // Every application is updated now and then, a few at each capture.
    const int release = (index + j) / 97;
    app.version = number(1 + j % 9) + "." + number(release) + "." + number(j % 5);
    app.build = number(1000 + release * 7 + j);
    app.path = "/Applications/" + app.name + ".app";
    app.modified = firstCapture.addingSeconds(-86400.0 * (j + 1) + release * 3600.0);
    return app;
}

BackgroundItem backgroundItem(int k, int index) {
    const bool daemon = k % 3 == 0;
    const std::string identifier = "com.example.helper" + number(k);
    BackgroundItem item = BackgroundItem::make(
        identifier,
        std::string(daemon ? "/Library/LaunchDaemons/" : "/Library/LaunchAgents/") + identifier +
            ".plist",
        daemon ? BackgroundItem::Kind::daemon : BackgroundItem::Kind::agent,
        "/Applications/Application " + number(k) + ".app/Contents/MacOS/Helper");
    item.safeSettings = std::map<std::string, std::string>{
        {"KeepAlive", k % 2 == 0 ? "Yes" : "No"},
        {"ProgramArguments",
         "/Applications/Application " + number(k) + ".app/Contents/MacOS/Helper --daemon"},
        {"RunAtLoad", "Yes"},
        {"StartInterval", number(3600 + (index / 200) * 60)}};
    std::map<std::string, std::string> fingerprints;
    for (const char* key : {"Label", "Program", "ProgramArguments", "RunAtLoad", "KeepAlive",
                            "StartInterval", "MachServices", "EnvironmentVariables"}) {
        fingerprints[key] = fingerprint(k + index / 300, static_cast<int>(fingerprints.size()));
    }
    item.definitionFingerprints = std::move(fingerprints);
    item.associatedAppID = "com.example.vendor" + number(k % 40) + ".application" + number(k);
    item.association = "Executable inside application bundle";
    return item;
}

std::string rootPath(int r) {
    return "/Users/someone/Storage Root " + number(r);
}

StorageMeasurementRecord childRecord(int r, int c, int index, Date when) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::directory(rootPath(r) + "/Child Folder " + number(c),
                                                    when.addingSeconds(-600));
    const std::int64_t bytes = sizeFor(r, c, 1000000) + index * 4096;
    record.breakdownComplete = true;
    record.allocatedBytes = bytes + 4096 * c;
    record.lastAttemptDuration = 0.125 + c * 0.001;
    record.visitedEntries = 1000 + c;
    record.bytes = bytes;
    record.measuredAt = when;
    record.measuredItem = record.item;
    record.attemptedAt = when;
    return record;
}

FolderStorageReport folderReport(const JournalShape& shape, int r, int index, Date when) {
    FolderStorageReport report;
    report.path = rootPath(r);
    report.name = "Storage Root " + number(r);
    StorageMeasurementReport children;
    children.observedAt = when;
    for (int c = 0; c < shape.childrenPerRoot; ++c) {
        children.records.push_back(childRecord(r, c, index, when));
    }
    report.children = std::move(children);
    report.sampledAt = when;
    std::map<std::string, std::int64_t> files;
    std::int64_t direct = 0;
    for (int f = 0; f < shape.directFilesPerRoot; ++f) {
        const std::int64_t bytes = sizeFor(r, f, 1024);
        files["Document " + number(f) + ".pdf"] = bytes;
        direct += bytes;
    }
    report.directFileBytes = direct;
    report.itemCount = shape.childrenPerRoot + shape.directFilesPerRoot;
    report.directAllocatedBytes = direct + 4096 * shape.directFilesPerRoot;
    report.directFileSizes = std::move(files);
    return report;
}

StorageMeasurementRecord applicationRecord(const Application& app, int j, Date when) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::application(app);
    record.allocatedBytes = sizeFor(j, 7, 1000000) + 8192;
    record.lastAttemptDuration = 0.25;
    record.visitedEntries = 2000 + j;
    record.bytes = sizeFor(j, 7, 1000000);
    record.measuredAt = when;
    record.measuredItem = record.item;
    record.attemptedAt = when;
    return record;
}

} // namespace

Snapshot generatedSnapshot(const JournalShape& shape, int index) {
    const Date when = firstCapture.addingSeconds(index * captureInterval);
    Snapshot snapshot;
    snapshot.id = Uuid::random();
    snapshot.timestamp = when;
    for (int j = 0; j < shape.applications; ++j) {
        snapshot.applications.push_back(application(j, index));
    }
    for (int k = 0; k < shape.backgroundItems; ++k) {
        snapshot.backgroundItems.push_back(backgroundItem(k, index));
    }
    std::vector<FolderStorageReport> reports;
    for (int r = 0; r < shape.storageRoots; ++r) {
        reports.push_back(folderReport(shape, r, index, when));
        if (auto folder = reports.back().folderSize()) {
            snapshot.folders.push_back(std::move(*folder));
        }
    }
    snapshot.folderStorage = std::move(reports);
    snapshot.volumeContext = VolumeContext{"Macintosh HD", 994662584320, "APFS", true, true, false};
    snapshot.freeBytes = 400000000000 - static_cast<std::int64_t>(index) * 250000000;
    snapshot.volumeID = "5C2A8F0E-7D31-4B6A-9E55-2F8C1D0B3A71";
    snapshot.coverage = Coverage::make(
        {"/Applications", "/Users/someone/Applications"},
        {"/Library/LaunchAgents", "/Library/LaunchDaemons", "/Users/someone/Library/LaunchAgents"},
        {"Couldn’t read “/Users/someone/Library/Containers”: Operation not permitted."},
        std::set<std::string>{"/Users/someone/Library/Containers"},
        std::vector<std::string>{"Folder sizes are logical sizes of regular files."});
    StorageMeasurementReport applicationStorage;
    applicationStorage.observedAt = when;
    for (int j = 0; j < shape.applications; ++j) {
        applicationStorage.records.push_back(applicationRecord(snapshot.applications[j], j, when));
    }
    snapshot.applicationStorage = std::move(applicationStorage);
    snapshot.expectedCaptureInterval = captureInterval;
    snapshot.operatingSystem = OperatingSystemObservation{"14.6.1", "23G93"};
    snapshot.captureDuration = 41.375;
    snapshot.scanTimings =
        std::vector<ScanTiming>{{"Applications and Background Inventory", 2.5, true},
                                {"Storage Root 0", 12.25, true},
                                {"Application Bundle Sizes", 20.125, true}};
    return snapshot;
}

Journal generatedJournal(const JournalShape& shape) {
    Journal journal;
    for (int i = 0; i < shape.snapshots; ++i) {
        journal.snapshots.push_back(generatedSnapshot(shape, i));
    }
    const Snapshot& sample = journal.snapshots.back();
    for (int e = 0; e < shape.events; ++e) {
        Event event;
        event.id = Uuid::random().text() + "-" + Uuid::random().text() + "-" + number(e % 7);
        event.timestamp = firstCapture.addingSeconds(e * 6.0);
        event.intervalStart = event.timestamp.addingSeconds(-captureInterval);
        event.importance = e % 3 == 0 ? Importance::routine : Importance::prominent;
        switch (e % 5) {
        case 0:
        case 1: {
            const int j = e % shape.applications;
            Application before = application(j, e);
            Application after = before;
            after.version += ".1";
            event.title = after.name + " Updated";
            event.subtitle = before.version + " → " + after.version;
            event.category = EventCategory::applications;
            event.changes = {Change::applicationUpdated(before, after)};
            event.path = after.path;
            event.identifier = after.bundleID;
            event.appID = after.bundleID;
            event.symbol = "arrow.triangle.2.circlepath";
            event.applicationSizeBefore = applicationRecord(before, j, event.intervalStart);
            event.applicationSizeAfter = applicationRecord(after, j, event.timestamp);
            break;
        }
        case 2: {
            const FolderSize& after = sample.folders[e % sample.folders.size()];
            FolderSize before = after;
            before.bytes -= 2000000000;
            event.title = after.name + " Grew in Size";
            event.subtitle = "+2 GB";
            event.category = EventCategory::storage;
            event.changes = {Change::folderSizeChanged(before, after)};
            event.path = after.path;
            event.symbol = "externaldrive";
            break;
        }
        case 3: {
            const BackgroundItem& after = sample.backgroundItems[e % sample.backgroundItems.size()];
            BackgroundItem before = after;
            before.program = "/usr/local/bin/old-helper";
            event.title = "Background Item Changed";
            event.subtitle = after.identifier;
            event.category = EventCategory::background;
            event.changes = {Change::backgroundChanged(before, after)};
            event.path = after.path;
            event.identifier = after.identifier;
            event.symbol = "gearshape.2";
            break;
        }
        default:
            event.title = "Less Space Available";
            event.subtitle = "6 GB decrease in free space";
            event.category = EventCategory::storage;
            event.changes = {Change::freeDiskSpaceChanged(406000000000, 400000000000)};
            event.symbol = "internaldrive";
            event.volumeContext = sample.volumeContext;
            if (e % 10 == 9) {
                event.observationGap = ObservationGap{event.intervalStart, event.timestamp, false};
            }
        }
        journal.events.push_back(std::move(event));
    }
    for (int b = 0; b < shape.baselines; ++b) {
        const std::size_t at = static_cast<std::size_t>(b) * journal.snapshots.size() /
                               static_cast<std::size_t>(shape.baselines);
        const Snapshot& snapshot = journal.snapshots[at];
        journal.baselines.push_back(Baseline::make("Baseline " + number(b), snapshot));
    }
    journal.lastChecked = journal.snapshots.back().timestamp;
    journal.eventsPrunedThrough = firstCapture.addingSeconds(-1);
    return journal;
}

} // namespace kestrune::bench
