/*
 * Takes one snapshot in stages: first the inventory without storage roots, then the storage roots
 * one after another, then the application bundles together. The stages share the snapshot, the
 * list of timings and one storage deadline, which starts only once the inventory is done.
 * Measuring a root gives a report, a size or an issue text, and record() files it in the snapshot,
 * so a root that cannot be measured leaves an issue and the capture moves on. With a scanner,
 * bundle roots are set aside during the root loop and measured last with the time that is left;
 * without one they are walked like other folders.
 */
#include "core/capture/ApplicationsCollector.h"
#include "core/capture/CaptureTexts.h"
#include "core/capture/FolderWalks.h"
#include "core/capture/StorageCollector.h"
#include "core/capture/SystemObserver.h"
#include "core/platform/Paths.h"
#include "core/platform/ShortTime.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>

namespace kestrune::SystemObserver {

namespace {

// The names of the stages' timings, stored with the capture.
constexpr const char* inventoryStage = translatable("Applications and Background Inventory");
constexpr const char* bundlesStage = translatable("Application Bundle Sizes");

// A root's issue from one of the stored patterns, which name the root and why it has no size.
std::string storageIssue(const char* pattern, const std::string& component,
                         std::string_view failure) {
    return fillIn(pattern, {{"folder", component}, {"failure", failure}});
}

// What measuring one root gave: the scanner's report, the walk's size, or the root's issue.
using RootMeasurement = std::variant<FolderStorageReport, FolderSize, std::string>;

// Measures one root with the scanner, or by walking it without one. It touches nothing of the
// capture, so it may run on a thread of its own.
RootMeasurement measureRootFolder(const std::string& root, const std::string& component,
                                  double seconds, ComponentStorageScanner* scanner, Clock& clock,
                                  FileTreeSystem& tree, const std::stop_token& stop) {
    // The scanner's exceptions end here as issue text, so the caller finds them as the string
    // alternative of the variant. A StorageMeasurementError carries a code that can be named;
    // anything else is reported as not measured.
    if (scanner != nullptr) {
        try {
            return scanner->collectFolder(root, seconds, stop);
        } catch (const StorageMeasurementError& error) {
            return storageIssue(CaptureTexts::storageKept, component, toRaw(error.code));
        } catch (...) {
            // The cache could not be read or saved.
            return storageIssue(CaptureTexts::storageKept, component, CaptureTexts::notMeasured);
        }
    }
    // This walk returns its failure as a value instead of throwing it. Besides the seconds, it is
    // handed an entry limit, a batch size and a pause.
    StorageMeasurementResult result = StorageCollector::measureProgressively(
        root, seconds, progressiveWalkEntryLimit, progressiveWalkBatch, progressiveWalkPause, stop,
        clock, tree);
    if (auto* size = std::get_if<FolderSize>(&result)) {
        return std::move(*size);
    }
    return storageIssue(CaptureTexts::storageNotCompared, component,
                        toRaw(std::get<StorageMeasurementFailure>(result)));
}

// The state one progressive capture carries from stage to stage.
class ProgressiveCapture {
public:
    // Options, progress and machine are kept by reference and must outlive the object. The
    // machine's clock is dereferenced here, so it may not be null.
    ProgressiveCapture(const ObservationOptions& options, ComponentStorageScanner* scanner,
                       const Progress& progress, std::stop_token stop, const Machine& machine)
        : options_(options), scanner_(scanner), progress_(progress), stop_(std::move(stop)),
          machine_(machine), clock_(*machine.clock) {}

    // Good for one call per object, since the timings and the snapshot are moved out at the end.
    Snapshot run() {
        const Date start = clock_.now();
        report(translatable("Scanning Applications and Background Items…"));
        // beginCapture() comes before any measuring and endCapture() after the last of it. The
        // cursors are retained for all storage roots, including the bundle roots that are measured
        // later.
        if (scanner_ != nullptr) {
            scanner_->beginCapture();
            scanner_->retainCursors(options_.storageRoots);
        }
        // The inventory works on a copy without storage roots, because the roots are measured
        // below under the shared deadline.
        ObservationOptions inventory = options_;
        inventory.storageRoots.clear();
        // This replaces the whole snapshot, so it has to come before anything adds folders or
        // issues to it.
        snapshot_ = capture(inventory, stop_, machine_);
        timings_.push_back(
            {inventoryStage, clock_.now().secondsSince(start), snapshot_.coverage.issues.empty()});
        // Set after the inventory, so a slow inventory takes nothing from the storage budget.
        deadline_ = clock_.continuousNow() + storageBudgetSeconds;

        // Shorter paths go first, counted in graphemes: "/srv" (4), then "/home" (5), then
        // "/var/log" (8). A parent folder thus comes before the folders inside it, and equal
        // lengths keep the order of the options. The longest paths are the ones that may find the
        // budget spent.
        std::vector<std::string> roots = options_.storageRoots;
        std::ranges::stable_sort(roots, {},
                                 [](const std::string& root) { return Text::graphemeCount(root); });
        for (const std::string& root : roots) {
            measureRoot(root);
        }
        if (scanner_ != nullptr) {
            // bundleRoots_ is filled only when there is a scanner, which measureBundles() relies
            // on when it dereferences scanner_.
            if (!bundleRoots_.empty()) {
                measureBundles();
            }
            if (std::optional<std::string> kept = scanner_->takeUnreportedUnreadableCache()) {
                issues().push_back(fillIn(CaptureTexts::measurementsKeptAside, {{"name", *kept}}));
            }
            scanner_->endCapture();
        }

        // The snapshot is dated at the end of the capture, and its duration counts back to the
        // start, storage included.
        snapshot_.timestamp = clock_.now();
        snapshot_.captureDuration = snapshot_.timestamp.secondsSince(start);
        // Replaces any timings that came with the inventory's snapshot; that stage already has its
        // own entry in timings_.
        snapshot_.scanTimings = std::move(timings_);
        report(translatable("Saving Observation…"));
        // The move is explicit because snapshot_ is a member, which a plain return would copy.
        return std::move(snapshot_);
    }

private:
    void report(const std::string& text) {
        if (progress_) {
            progress_(text);
        }
    }

    // Stages compare the size of this list before and after their work: a timing is marked
    // complete only if no issue was added in between.
    std::vector<std::string>& issues() { return snapshot_.coverage.issues; }

    // Either the last component is "Applications", as in "/data/Applications", or the root is
    // listed among the application roots in exactly the same spelling.
    bool isBundleRoot(const std::string& root) const {
        return Paths::lastComponent(root) == "Applications" ||
               std::ranges::find(options_.applicationRoots, root) !=
                   options_.applicationRoots.end();
    }

    void measureRoot(const std::string& root) {
        // A root set aside here gets no timing of its own; its time is counted in the bundle
        // stage.
        if (scanner_ != nullptr && isBundleRoot(root)) {
            bundleRoots_.push_back(root);
            return;
        }
        const std::string component = Paths::lastComponent(root);
        report(component == ".Trash"
                   ? std::string(translatable("Scanning Trash…"))
                   : fillIn(CaptureTexts::scanningFolder, {{"folder", component}}));
        const Date rootStart = clock_.now();
        const std::size_t issuesBefore = issues().size();
        const double remaining = deadline_ - clock_.continuousNow();
        // A root skipped for lack of time or because of a stop request still gets an issue and a
        // timing, so the snapshot shows that it was not measured. The negated comparison also
        // catches a remainder that is not a number.
        if (!(remaining > 0) || stop_.stop_requested()) {
            issues().push_back(storageIssue(CaptureTexts::storageNotCompared, component,
                                            CaptureTexts::budgetSpent));
        } else {
            // A root gets its own limit or what is left of the shared budget, whichever is
            // smaller, so one large folder cannot use more than its share.
            measureFolder(root, component, std::min(remaining, perRootSeconds));
        }
        timings_.push_back(
            {component, clock_.now().secondsSince(rootStart), issues().size() == issuesBefore});
    }

    void measureFolder(const std::string& root, const std::string& component, double seconds) {
        // Without walks the measurement runs on this thread, and a folder that blocks holds up the
        // capture until it returns.
        if (machine_.walks == nullptr) {
            record(component, measureRootFolder(root, component, seconds, scanner_, clock_,
                                                *machine_.tree, stop_));
            return;
        }
        // On a walk of its own, waited for a little longer than its budget: a root that does not
        // answer is named, and the capture goes on without it.
        FolderWalks::Walked<RootMeasurement> walked;
        try {
            // The walk may be given up while its thread is still busy, so the closure owns copies
            // of the strings and captures neither this nor a reference to a local. The copy of
            // walkedWith is not used in the body; it is held for as long as the closure exists.
            walked = machine_.walks->walk<RootMeasurement>(
                root, seconds + walkGraceSeconds,
                [root, component, seconds, scanner = scanner_, clock = &clock_,
                 tree = machine_.tree, kept = machine_.walkedWith](std::stop_token stop) {
                    // The token is the one the walk passes in, not stop_.
                    return measureRootFolder(root, component, seconds, scanner, *clock, *tree,
                                             stop);
                },
                // A folder past its own budget has had time to end its last step: still
                // waiting then, the person is told which folder holds the capture up.
                stop_, seconds + walkGraceSeconds / 2,
                [this, &component] {
                    // This callback does refer to this and component, so it may run only while
                    // walk() has not yet returned.
                    report(fillIn(CaptureTexts::folderNotAnsweringStage, {{"folder", component}}));
                });
        } catch (...) {
            // No thread for the walk.
            issues().push_back(
                storageIssue(CaptureTexts::storageKept, component, CaptureTexts::notMeasured));
            return;
        }
        if (walked.result) {
            record(component, std::move(*walked.result));
        } else if (walked.notAnsweringSince) {
            issues().push_back(fillIn(
                CaptureTexts::storageNotAnswering,
                {{"folder", component}, {"time", shortTimeText(*walked.notAnsweringSince)}}));
        } else {
            // Neither a result nor a time since which the folder has been silent: the root is
            // recorded as out of budget.
            issues().push_back(storageIssue(CaptureTexts::storageNotCompared, component,
                                            CaptureTexts::budgetSpent));
        }
    }

    void record(const std::string& component, RootMeasurement measured) {
        if (auto* issue = std::get_if<std::string>(&measured)) {
            issues().push_back(std::move(*issue));
        } else if (auto* size = std::get_if<FolderSize>(&measured)) {
            snapshot_.folders.push_back(std::move(*size));
        } else {
            recordReport(component, std::move(std::get<FolderStorageReport>(measured)));
        }
    }

    // The parameter hides the report() method in this body. The report is stored even when it
    // yields no total, so the sizes of its children are not lost.
    void recordReport(const std::string& component, FolderStorageReport report) {
        if (!snapshot_.folderStorage) {
            snapshot_.folderStorage.emplace();
        }
        // The counts and the total are read before the report is moved into the snapshot; it must
        // not be read after that.
        const std::size_t records = report.children.records.size();
        const std::int64_t matching = report.children.matchingCount();
        const std::int64_t measured = report.children.measuredCount();
        std::optional<FolderSize> size = report.folderSize();
        snapshot_.folderStorage->push_back(std::move(report));
        if (size) {
            snapshot_.folders.push_back(std::move(*size));
            // With a total but only 7 of 10 records matching, the size is recorded and the issue
            // says that a refresh is pending. With no total and 7 of 10 measured, no size is
            // recorded and the issue gives both numbers.
            if (matching < static_cast<std::int64_t>(records)) {
                issues().push_back(
                    fillIn(CaptureTexts::storageAwaitingRefresh, {{"folder", component}}));
            }
        } else {
            issues().push_back(
                fillIn(CaptureTexts::storagePartly, {{"folder", component},
                                                     {"measured", std::to_string(measured)},
                                                     {"count", std::to_string(records)}}));
        }
    }

    void measureBundles() {
        report(translatable("Scanning Application Bundles…"));
        const Date stageStart = clock_.now();
        // Taken before the collector's issues are appended, so that those also mark the stage as
        // incomplete.
        const std::size_t issuesBefore = issues().size();
        const ApplicationsCollector::Result found = ApplicationsCollector::collect(
            bundleRoots_, stop_, clock_, *machine_.files, machine_.applications);
        issues().insert(issues().end(), found.issues.begin(), found.issues.end());

        std::vector<StorageMeasurementItem> items;
        items.reserve(found.items.size());
        for (const Application& application : found.items) {
            // A desktop entry is one small file, not a bundle of the application's own.
            if (application.path.ends_with(".desktop")) {
                continue;
            }
            items.push_back(StorageMeasurementItem::application(application));
        }
        // Rounded down to whole seconds and never negative: 12.7 becomes 12, while 0.6 and -3.2
        // become 0. The scanner is called even with 0 seconds.
        const double left = std::floor(deadline_ - clock_.continuousNow());
        const double seconds = left > 0 ? left : 0;
        try {
            StorageMeasurementReport measured =
                scanner_->collect(items, seconds, bundleRefreshSeconds, {}, stop_);
            for (const StorageMeasurementRecord& record : measured.records) {
                if (auto size = record.folderSize()) {
                    snapshot_.folders.push_back(std::move(*size));
                }
            }
            // Desktop entries alone (as on most Linux systems) measure no bundle: no bundle
            // total is recorded, rather than a total of nothing.
            if (measured.records.empty()) {
                // The early return skips the timing at the end of the method, so the stage is
                // recorded here.
                timings_.push_back({bundlesStage, clock_.now().secondsSince(stageStart),
                                    issues().size() == issuesBefore});
                return;
            }
            if (!snapshot_.coverage.notes) {
                snapshot_.coverage.notes.emplace();
            }
            snapshot_.coverage.notes->push_back(
                translatable("Application storage records individual app bundles, not all files "
                             "in Applications. Last-measured sizes may have different dates; "
                             "unfinished bundles do not contribute a size."));
            const auto records = static_cast<std::int64_t>(measured.records.size());
            if (measured.matchingCount() < records) {
                issues().push_back(fillIn(CaptureTexts::bundlesPartly,
                                          {{"matching", std::to_string(measured.matchingCount())},
                                           {"count", std::to_string(records)}}));
            }
            // Moved only now, because the counts above still read it.
            snapshot_.applicationStorage = std::move(measured);
        } catch (const std::exception& error) {
            // A failure costs the bundle total but not the capture: the added issue marks the
            // timing below as incomplete.
            issues().push_back(
                fillIn(CaptureTexts::bundleHistoryFailed, {{"failure", englishMessage(error)}}));
        }
        timings_.push_back(
            {bundlesStage, clock_.now().secondsSince(stageStart), issues().size() == issuesBefore});
    }

    const ObservationOptions& options_;
    ComponentStorageScanner* scanner_;
    const Progress& progress_;
    std::stop_token stop_;
    const Machine& machine_;
    Clock& clock_;

    Snapshot snapshot_;
    std::vector<ScanTiming> timings_;
    std::vector<std::string> bundleRoots_;
    // Measured on continuousNow(), not on the clock's dates; it means nothing until the inventory
    // has finished.
    double deadline_ = 0;
};

} // namespace

Snapshot captureProgressively(const ObservationOptions& options, ComponentStorageScanner* scanner,
                              const Progress& progress, std::stop_token stop,
                              const Machine& machine) {
    return ProgressiveCapture(options, scanner, progress, std::move(stop), machine).run();
}

} // namespace kestrune::SystemObserver
