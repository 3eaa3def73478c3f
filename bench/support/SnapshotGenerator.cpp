#include "support/SnapshotGenerator.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace kestrune::bench {

namespace {

constexpr const char* applicationsRoot = "/Applications";
constexpr const char* agentsRoot = "/Library/LaunchAgents";
constexpr const char* daemonsRoot = "/Library/LaunchDaemons";
constexpr const char* home = "/home/bench";
constexpr const char* cellar = "/opt/homebrew/Cellar";

const char* const definitionKeys[] = {"KeepAlive",     "ProgramArguments", "RunAtLoad",
                                      "StartInterval", "Disabled",         "EnvironmentVariables"};

std::string hex64(std::mt19937_64& random) {
    static const char digits[] = "0123456789abcdef";
    std::string text(64, '0');
    for (char& c : text) {
        c = digits[random() % 16];
    }
    return text;
}

// A version 4 identifier from the generator, so a series is the same on every run.
Uuid makeUuid(std::mt19937_64& random) {
    Uuid uuid;
    for (std::uint8_t& byte : uuid.bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
    return uuid;
}

std::string numbered(const char* prefix, int number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", number);
    return prefix + std::string(buffer);
}

Application makeApplication(int number, std::mt19937_64& random, Date timestamp) {
    Application app;
    app.name = numbered("App ", number);
    app.bundleID = numbered("com.bench.app", number);
    app.version = std::to_string(1 + random() % 20) + "." + std::to_string(random() % 10);
    app.build = std::to_string(1000 + random() % 9000);
    app.path = std::string(applicationsRoot) + "/" + app.name + ".app";
    app.modified = timestamp.addingSeconds(-static_cast<double>(random() % 10'000'000));
    return app;
}

StorageMeasurementRecord measure(const Application& app, std::mt19937_64& random, Date at) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::application(app);
    record.measuredItem = record.item;
    record.bytes = static_cast<std::int64_t>(10'000'000 + random() % 2'000'000'000);
    record.allocatedBytes = *record.bytes + 4096;
    record.measuredAt = at;
    record.attemptedAt = at;
    record.lastAttemptDuration = 0.25;
    record.visitedEntries = static_cast<std::int64_t>(100 + random() % 20'000);
    return record;
}

BackgroundItem makeBackgroundItem(int number, std::mt19937_64& random, int applications) {
    const bool daemon = number % 4 == 0;
    BackgroundItem item;
    item.identifier = numbered("com.bench.agent", number);
    item.path = std::string(daemon ? daemonsRoot : agentsRoot) + "/" + item.identifier + ".plist";
    item.kind = daemon ? BackgroundItem::Kind::daemon : BackgroundItem::Kind::agent;
    std::map<std::string, std::string> fingerprints;
    for (const char* key : definitionKeys) {
        fingerprints[key] = hex64(random);
    }
    item.definitionFingerprints = std::move(fingerprints);
    item.safeSettings = std::map<std::string, std::string>{
        {"RunAtLoad", "Yes"}, {"KeepAlive", "No"}, {"Disabled", "No"}};
    if (applications > 0 && number % 3 == 0) {
        const int owner = static_cast<int>(random() % static_cast<unsigned>(applications));
        item.associatedAppID = numbered("com.bench.app", owner);
        item.program = std::string(applicationsRoot) + "/" + numbered("App ", owner) +
                       ".app/Contents/MacOS/helper";
        item.association = "Executable inside application bundle";
    } else {
        item.program = "/usr/local/bin/" + item.identifier;
    }
    return item;
}

// Recomputes a root's total and report from its breakdown, as a capture would have measured it.
void refreshRoot(FolderSize& folder, FolderStorageReport& report, Date at) {
    std::int64_t total = 0;
    for (const auto& [name, bytes] : folder.breakdown) {
        total += bytes;
    }
    folder.bytes = total;
    folder.measuredAt = at;
    report.sampledAt = at;
    report.children.observedAt = at;
    for (StorageMeasurementRecord& child : report.children.records) {
        child.bytes = folder.breakdown[child.item.name];
        child.measuredAt = at;
    }
}

} // namespace

Snapshot SnapshotGenerator::initial(const Options& options) {
    std::mt19937_64 random(options.seed);
    const Date at(options.timestamp);
    Snapshot snapshot;
    snapshot.id = makeUuid(random);
    snapshot.timestamp = at;
    snapshot.coverage.applicationRoots = {applicationsRoot};
    snapshot.coverage.backgroundRoots = {agentsRoot, daemonsRoot};
    snapshot.coverage.issues = {"The folder “/Library/Private” could not be read."};
    snapshot.coverage.excludedPaths = std::set<std::string>{"/Applications/Broken.app"};

    StorageMeasurementReport applicationStorage;
    applicationStorage.observedAt = at;
    for (int i = 0; i < options.applications; ++i) {
        snapshot.applications.push_back(makeApplication(i, random, at));
        applicationStorage.records.push_back(measure(snapshot.applications.back(), random, at));
    }
    snapshot.applicationStorage = std::move(applicationStorage);

    for (int i = 0; i < options.backgroundItems; ++i) {
        snapshot.backgroundItems.push_back(makeBackgroundItem(i, random, options.applications));
    }

    std::vector<FolderStorageReport> reports;
    for (int r = 0; r < options.storageRoots; ++r) {
        const std::string path = std::string(home) + "/" + numbered("Root ", r);
        FolderSize folder;
        folder.path = path;
        folder.name = numbered("Root ", r);
        folder.rollingMeasurement = true;
        folder.itemCount = options.childrenPerRoot + 3;
        FolderStorageReport report;
        report.path = path;
        report.name = folder.name;
        report.itemCount = folder.itemCount;
        report.directAllocatedBytes = 0;
        report.directFileSizes = std::map<std::string, std::int64_t>{};
        for (int c = 0; c < options.childrenPerRoot; ++c) {
            const std::string child = numbered("Child ", c);
            folder.breakdown[child] = static_cast<std::int64_t>(random() % 3'000'000'000);
            StorageMeasurementRecord record;
            record.item = StorageMeasurementItem::directory(path + "/" + child, at);
            record.measuredItem = record.item;
            record.breakdownComplete = true;
            record.attempts = 0;
            report.children.records.push_back(std::move(record));
        }
        refreshRoot(folder, report, at);
        snapshot.folders.push_back(std::move(folder));
        reports.push_back(std::move(report));
    }
    snapshot.folderStorage = std::move(reports);

    VolumeContext volume;
    volume.name = "Data";
    volume.capacity = 994'662'584'320;
    volume.fileSystem = "ext4";
    volume.local = true;
    volume.internalDevice = true;
    volume.readOnly = false;
    snapshot.volumeContext = volume;
    snapshot.freeBytes = 400'000'000'000;
    snapshot.volumeID = "0A81F3B1-51D9-3335-B3E3-169C3640360D";
    snapshot.expectedCaptureInterval = options.interval;
    snapshot.operatingSystem = OperatingSystemObservation{"6.1.0", "6.1.0-18-amd64"};
    snapshot.captureDuration = 4.5;

    MetadataReport formulae;
    formulae.scope = cellar;
    formulae.complete = true;
    for (int i = 0; i < options.formulae; ++i) {
        const std::string name = numbered("formula", i);
        formulae.items.push_back(ObservedMetadata::make(ObservedMetadata::Kind::homebrew,
                                                        std::string(cellar) + "/" + name, name,
                                                        std::to_string(1 + random() % 9) + ".0"));
    }
    snapshot.additionalReports = std::vector<MetadataReport>{std::move(formulae)};
    snapshot.scanTimings = std::vector<ScanTiming>{};
    return snapshot;
}

Snapshot SnapshotGenerator::next(const Snapshot& previous, const Options& options,
                                 std::uint64_t step) {
    std::mt19937_64 random(options.seed * 1'000'003 + step);
    std::bernoulli_distribution changed(std::clamp(options.changeFraction, 0.0, 1.0));
    Snapshot snapshot = previous;
    snapshot.id = makeUuid(random);
    snapshot.timestamp = previous.timestamp.addingSeconds(options.interval);
    const Date at = snapshot.timestamp;

    // Applications: a changed one is updated, removed, or replaced by a new installation.
    std::vector<Application> applications;
    for (const Application& app : previous.applications) {
        if (!changed(random)) {
            applications.push_back(app);
            continue;
        }
        switch (random() % 3) {
        case 0: {
            Application updated = app;
            updated.version += ".1";
            updated.build = std::to_string(std::stoll(app.build) + 1);
            applications.push_back(updated);
            break;
        }
        case 1:
            break; // removed
        default:
            applications.push_back(app);
            applications.push_back(makeApplication(
                options.applications + static_cast<int>(step * 100'000 + random() % 100'000),
                random, at));
            break;
        }
    }
    snapshot.applications = std::move(applications);
    StorageMeasurementReport applicationStorage;
    applicationStorage.observedAt = at;
    for (const Application& app : snapshot.applications) {
        applicationStorage.records.push_back(measure(app, random, at));
    }
    snapshot.applicationStorage = std::move(applicationStorage);

    // Background items: a changed one gets a new definition, a new program, or goes away.
    std::vector<BackgroundItem> items;
    for (const BackgroundItem& item : previous.backgroundItems) {
        if (!changed(random)) {
            items.push_back(item);
            continue;
        }
        BackgroundItem edited = item;
        switch (random() % 3) {
        case 0:
            (*edited.definitionFingerprints)["StartInterval"] = hex64(random);
            items.push_back(std::move(edited));
            break;
        case 1:
            edited.program = *item.program + "-" + std::to_string(step);
            items.push_back(std::move(edited));
            break;
        default:
            break; // removed
        }
    }
    snapshot.backgroundItems = std::move(items);

    // Child folders: a changed one moves by at least the child threshold.
    for (std::size_t r = 0; r < snapshot.folders.size(); ++r) {
        FolderSize& folder = snapshot.folders[r];
        for (auto& [name, bytes] : folder.breakdown) {
            if (changed(random)) {
                bytes += static_cast<std::int64_t>(500'000'000 + random() % 1'000'000'000);
            }
        }
        refreshRoot(folder, (*snapshot.folderStorage)[r], at);
    }
    snapshot.freeBytes = *previous.freeBytes - 6'000'000'000;

    // Formulae: a changed one is upgraded.
    for (MetadataReport& report : *snapshot.additionalReports) {
        for (ObservedMetadata& formula : report.items) {
            if (changed(random)) {
                formula.value += ", " + std::to_string(step);
            }
        }
    }
    return snapshot;
}

} // namespace kestrune::bench
