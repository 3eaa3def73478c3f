#include "support/SnapshotGenerator.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::bench {

namespace {

constexpr const char* applicationsRoot = "/Applications";
constexpr const char* agentsRoot = "/Library/LaunchAgents";
constexpr const char* daemonsRoot = "/Library/LaunchDaemons";
constexpr const char* home = "/home/bench";
constexpr const char* cellar = "/opt/homebrew/Cellar";
constexpr std::int64_t capacity = 994'662'584'320;
constexpr std::int64_t blockSize = 4096;
// Child folders start below this size.
constexpr std::uint64_t childSizes = 3'000'000'000;

// The keys of a launchd definition that a capture fingerprints.
const char* const definitionKeys[] = {
    "Label",     "Program",       "ProgramArguments", "RunAtLoad",
    "KeepAlive", "StartInterval", "MachServices",     "EnvironmentVariables"};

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

std::int64_t allocatedSize(std::int64_t bytes) {
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

// A number that new items of `step` take, above those of the first snapshot.
int newNumber(int first, std::uint64_t step, std::mt19937_64& random) {
    return first + static_cast<int>(step * 100'000 + random() % 100'000);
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
    record.allocatedBytes = allocatedSize(*record.bytes) + blockSize;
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

// Seconds a measurement took, from an eighth of a second to about a second.
double attemptDuration(std::mt19937_64& random) {
    return 0.125 + static_cast<double>(random() % 1000) / 1000;
}

// A file size over several orders of magnitude, from a byte to about a megabyte.
std::int64_t fileSize(std::mt19937_64& random) {
    return static_cast<std::int64_t>(1 + random() % 999) << (random() % 11);
}

// A child folder measured at `at` with `bytes`, along with what the attempt recorded.
void measureChild(StorageMeasurementRecord& record, std::int64_t bytes, std::mt19937_64& random,
                  Date at) {
    record.measuredItem = record.item;
    record.bytes = bytes;
    record.allocatedBytes = allocatedSize(bytes) + blockSize;
    record.measuredAt = at;
    record.attemptedAt = at;
    record.lastAttemptDuration = attemptDuration(random);
    record.visitedEntries = static_cast<std::int64_t>(100 + random() % 20'000);
    // The folders inside it share four fifths of its size between them, each measured anew.
    if (record.breakdown && !record.breakdown->empty()) {
        std::vector<std::pair<std::string, std::uint64_t>> weights;
        std::uint64_t total = 0;
        for (const auto& [name, size] : *record.breakdown) {
            weights.emplace_back(name, 1 + random() % 1000);
            total += weights.back().second;
        }
        std::map<std::string, std::int64_t> breakdown;
        for (const auto& [name, weight] : weights) {
            breakdown.emplace(name, static_cast<std::int64_t>(
                                        static_cast<double>(bytes) * 0.8 *
                                        static_cast<double>(weight) / static_cast<double>(total)));
        }
        record.breakdown = std::move(breakdown);
    }
}

// The names of about `average` folders inside a child folder (none to twice as many, at most the
// scanner's 256), short and long ones as a home folder has them.
std::map<std::string, std::int64_t> subfolders(int average, std::mt19937_64& random) {
    static const char* const prefixes[] = {"Part ", "com.bench.component-", "2024-05 Photos "};
    std::map<std::string, std::int64_t> names;
    const auto count =
        average > 0 ? std::min<std::uint64_t>(random() % (2 * average + 1), 256) : 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        names.emplace(numbered(prefixes[i % 3], static_cast<int>(i)), 0);
    }
    return names;
}

// Sums the direct files of a root's report, as the storage scanner counts them.
void sumDirectFiles(FolderStorageReport& report) {
    std::int64_t bytes = 0;
    std::int64_t allocated = 0;
    for (const auto& [name, size] : *report.directFileSizes) {
        bytes += size;
        allocated += allocatedSize(size);
    }
    report.directFileBytes = bytes;
    report.directAllocatedBytes = allocated;
}

FolderStorageReport makeRoot(int number, const SnapshotGenerator::Options& options,
                             std::mt19937_64& random, Date at) {
    FolderStorageReport report;
    report.name = numbered("Root ", number);
    report.path = std::string(home) + "/" + report.name;
    report.sampledAt = at;
    report.children.observedAt = at;
    for (int c = 0; c < options.childrenPerRoot; ++c) {
        StorageMeasurementRecord record;
        record.item = StorageMeasurementItem::directory(report.path + "/" + numbered("Child ", c),
                                                        at.addingSeconds(-600));
        record.breakdownComplete = true;
        if (options.childBreakdownEntries > 0) {
            record.breakdown = subfolders(options.childBreakdownEntries, random);
        }
        measureChild(record, static_cast<std::int64_t>(random() % childSizes), random, at);
        report.children.records.push_back(std::move(record));
    }
    std::map<std::string, std::int64_t> files;
    for (int f = 0; f < options.directFilesPerRoot; ++f) {
        files[numbered("Document ", f) + ".pdf"] = fileSize(random);
    }
    report.directFileSizes = FileSizes(std::move(files));
    sumDirectFiles(report);
    report.itemCount = options.childrenPerRoot + options.directFilesPerRoot;
    return report;
}

} // namespace

Snapshot SnapshotGenerator::initial(const Options& options) {
    std::mt19937_64 random(options.seed);
    const Date at(options.timestamp);
    Snapshot snapshot;
    snapshot.id = makeUuid(random);
    snapshot.timestamp = at;
    snapshot.coverage = Coverage::make(
        {applicationsRoot}, {agentsRoot, daemonsRoot},
        {"The folder “/Library/Private” could not be read."},
        std::set<std::string>{"/Applications/Broken.app"},
        std::vector<std::string>{"Folder sizes are logical sizes of regular files."});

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
        reports.push_back(makeRoot(r, options, random, at));
        snapshot.folders.push_back(*reports.back().folderSize());
    }
    snapshot.folderStorage = std::move(reports);

    VolumeContext volume;
    volume.name = "Data";
    volume.capacity = capacity;
    volume.fileSystem = "ext4";
    volume.local = true;
    volume.internalDevice = true;
    volume.readOnly = false;
    snapshot.volumeContext = volume;
    // What the storage roots (about 720 GB at the defaults) and the system leave of the capacity.
    snapshot.freeBytes = 200'000'000'000;
    snapshot.volumeID = "0A81F3B1-51D9-3335-B3E3-169C3640360D";
    snapshot.expectedCaptureInterval = options.interval;
    snapshot.operatingSystem = OperatingSystemObservation{"6.1.0", "6.1.0-18-amd64"};
    snapshot.captureDuration = 41.375;

    if (options.formulae > 0) {
        MetadataReport formulae;
        formulae.scope = cellar;
        formulae.complete = true;
        for (int i = 0; i < options.formulae; ++i) {
            const std::string name = numbered("formula", i);
            formulae.items.push_back(ObservedMetadata::make(
                ObservedMetadata::Kind::package, std::string(cellar) + "/" + name, name,
                std::to_string(1 + random() % 9) + ".0"));
        }
        snapshot.additionalReports = std::vector<MetadataReport>{std::move(formulae)};
    }
    snapshot.scanTimings =
        std::vector<ScanTiming>{{"Applications and Background Inventory", 2.5, true},
                                {"Storage Roots", 12.25, true},
                                {"Application Bundle Sizes", 20.125, true}};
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

    // Applications: a changed one is updated, removed, or joined by a new installation. The
    // measurements of the others are kept, as a capture reuses a size whose bundle did not change.
    const std::vector<Shared<StorageMeasurementRecord>>* measured =
        previous.applicationStorage ? &previous.applicationStorage->records : nullptr;
    std::vector<Shared<Application>> applications;
    StorageMeasurementReport applicationStorage;
    applicationStorage.observedAt = at;
    auto add = [&](Shared<Application> app, const Shared<StorageMeasurementRecord>* record) {
        applicationStorage.records.push_back(record ? *record : Shared(measure(app, random, at)));
        applications.push_back(std::move(app));
    };
    std::bernoulli_distribution churned(std::clamp(options.storageChurn, 0.0, 1.0));
    // Without churn no draw is taken, so the series stays what it was.
    const auto churns = [&] { return options.storageChurn > 0 && churned(random); };
    for (std::size_t i = 0; i < previous.applications.size(); ++i) {
        const Shared<Application>& app = previous.applications[i];
        const Shared<StorageMeasurementRecord>* record =
            measured && i < measured->size() ? &(*measured)[i] : nullptr;
        if (!changed(random)) {
            // A churned bundle is measured again: every figure of its record is new.
            if (churns()) {
                StorageMeasurementRecord remeasured = measure(app, random, at);
                remeasured.lastAttemptDuration = attemptDuration(random);
                applicationStorage.records.push_back(std::move(remeasured));
                applications.push_back(app);
            } else {
                add(app, record);
            }
            continue;
        }
        switch (random() % 3) {
        case 0: {
            Application updated = app;
            updated.version += ".1";
            updated.build = std::to_string(std::stoll(app->build) + 1);
            updated.modified = at;
            add(std::move(updated), nullptr);
            break;
        }
        case 1:
            break; // removed
        default:
            add(app, churns() ? nullptr : record);
            add(makeApplication(newNumber(options.applications, step, random), random, at),
                nullptr);
            break;
        }
    }
    snapshot.applications = std::move(applications);
    snapshot.applicationStorage = std::move(applicationStorage);

    // Background items: a changed one gets a new definition, a new program, goes away, or is
    // joined by a new one.
    std::vector<Shared<BackgroundItem>> items;
    for (const Shared<BackgroundItem>& item : previous.backgroundItems) {
        if (!changed(random)) {
            items.push_back(item);
            continue;
        }
        BackgroundItem edited = item;
        switch (random() % 4) {
        case 0:
            (*edited.definitionFingerprints)["StartInterval"] = hex64(random);
            items.push_back(std::move(edited));
            break;
        case 1:
            edited.program = *item->program + "-" + std::to_string(step);
            items.push_back(std::move(edited));
            break;
        case 2:
            break; // removed
        default:
            items.push_back(item);
            items.push_back(makeBackgroundItem(newNumber(options.backgroundItems, step, random),
                                               random, options.applications));
            break;
        }
    }
    snapshot.backgroundItems = std::move(items);

    // Storage roots: a changed child folder grows or shrinks by at least the child threshold and
    // is measured again, large ones shrinking more often so that the folders stay around the sizes
    // they started with; a changed direct file grows. Free space moves the other way.
    std::int64_t grown = 0;
    snapshot.folders.clear();
    for (FolderStorageReport& report : *snapshot.folderStorage) {
        for (Shared<StorageMeasurementRecord>& shared : report.children.records) {
            if (!changed(random)) {
                if (churns()) {
                    StorageMeasurementRecord& child = shared.edit();
                    const auto delta =
                        static_cast<std::int64_t>(random() % 20'000'000) - 10'000'000;
                    measureChild(child, std::max<std::int64_t>(0, *child.bytes + delta), random,
                                 at);
                }
                continue;
            }
            StorageMeasurementRecord& child = shared.edit();
            const auto delta = static_cast<std::int64_t>(500'000'000 + random() % 1'000'000'000);
            const bool shrinks = static_cast<std::int64_t>(random() % childSizes) < *child.bytes;
            const std::int64_t bytes =
                shrinks ? std::max<std::int64_t>(0, *child.bytes - delta) : *child.bytes + delta;
            measureChild(child, bytes, random, at);
        }
        // Unchanged files stay shared with the previous snapshot's. A churned file is rewritten:
        // it grows or shrinks by an amount of the magnitudes file sizes have, larger files
        // shrinking more often, so that the sizes stay around those they started with.
        std::vector<std::pair<std::string, std::int64_t>> resized;
        for (const auto& [name, size] : *report.directFileSizes) {
            if (changed(random)) {
                resized.emplace_back(name,
                                     size + static_cast<std::int64_t>(1 + random() % 1'000'000));
            } else if (churns()) {
                const std::int64_t delta = fileSize(random);
                const bool shrinks = fileSize(random) < size && delta <= size;
                resized.emplace_back(name, shrinks ? size - delta : size + delta);
            }
        }
        if (!resized.empty()) {
            FileSizes& sizes = report.directFileSizes->edit();
            for (const auto& [name, size] : resized) {
                sizes[name] = size;
            }
        }
        sumDirectFiles(report);
        report.sampledAt = at;
        report.children.observedAt = at;
        snapshot.folders.push_back(*report.folderSize());
        grown += snapshot.folders.back().bytes;
    }
    for (const FolderSize& folder : previous.folders) {
        grown -= folder.bytes;
    }
    snapshot.freeBytes = std::clamp<std::int64_t>(*previous.freeBytes - grown, 0, capacity);

    // The capture's own timings are stored values too, new at every capture where sizes are.
    if (options.storageChurn > 0) {
        snapshot.captureDuration = 30 + attemptDuration(random) * 20;
        for (ScanTiming& timing : *snapshot.scanTimings) {
            timing.seconds = attemptDuration(random) * 20;
        }
    }

    // Formulae: a changed one is upgraded.
    if (snapshot.additionalReports) {
        for (MetadataReport& report : *snapshot.additionalReports) {
            for (ObservedMetadata& formula : report.items) {
                if (changed(random)) {
                    formula.value += ", " + std::to_string(step);
                }
            }
        }
    }
    return snapshot;
}

} // namespace kestrune::bench
