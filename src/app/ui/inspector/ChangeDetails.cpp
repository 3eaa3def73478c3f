/*
 * Builds the inspector's detail rows for one recorded change. changeDetails picks the branch for
 * the change's payload: package, file and report metadata, applications and background items go to
 * helpers, and the smaller cases are built in place. The event adds what the payload lacks, such
 * as size measurements and the volume, and the latest snapshot serves only the current status of
 * applications and background items. Notes beside the values say how far the observation reaches.
 * Folder rows point into the change, so it must outlive the rows returned.
 */
#include "app/ui/inspector/ChangeDetails.h"

#include "app/ui/inspector/ActivityContextDetails.h"
#include "app/ui/inspector/InspectorStatus.h"
#include "app/ui/kit/Formats.h"
#include "core/capture/BackgroundDefinition.h"
#include "core/capture/CaptureTexts.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/Event.h"
#include "core/journal/VersionText.h"
#include "core/platform/Checked.h"
#include "core/platform/Translate.h"

namespace kestrune {

namespace {

// The separator goes only between lines: "a" and "b" with a line break give two lines with none
// trailing. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            result += separator;
        }
        result += lines[i];
    }
    return result;
}

// A version as shown: a Debian epoch left out, the stored English "Unknown version" in the
// person's language.
std::string shownVersion(const std::string& version) {
    // The comparison is with the stored English text, before any translation, so that text also
    // serves as a marker in saved records. Translating it earlier would make the match fail.
    return version == CaptureTexts::unknownVersion ? translate(CaptureTexts::unknownVersion)
                                                   : withoutEpoch(version);
}

// The two texts are stored as marked, untranslated literals. They are translated when the rows are
// built, so the table itself can be a compile-time constant.
struct PackageSource {
    ObservedMetadata::PackageManager manager;
    const char* source;
    const char* note;
};

// Homebrew has no casks on Linux; what a package adds to the menus shows under Applications.
constexpr PackageSource packageSources[] = {
    {ObservedMetadata::PackageManager::homebrew, translatable("Homebrew Cellar metadata"),
     translatable("Installed formula versions only. Custom Homebrew locations are not included.")},
    {ObservedMetadata::PackageManager::dpkg, translatable("dpkg status database"),
     translatable("Installed package versions, read from dpkg’s database without running dpkg. "
                  "Packages with desktop entries also appear under Applications.")},
    {ObservedMetadata::PackageManager::flatpak, translatable("Flatpak installation"),
     translatable("The active deployment of each installed application and runtime. Flatpak "
                  "applications also appear under Applications.")},
    {ObservedMetadata::PackageManager::snap, translatable("Snap folder"),
     translatable("The current revision of each installed snap. Snaps with desktop entries also "
                  "appear under Applications.")},
};

// A manager without an entry gets the first one, so the order of the table matters and a new
// manager needs its own entry to be described by its own source and note. The reference returned
// points into the static table and stays valid.
const PackageSource& packageSource(ObservedMetadata::PackageManager manager) {
    for (const PackageSource& source : packageSources) {
        if (source.manager == manager) {
            return source;
        }
    }
    return packageSources[0];
}

DetailRows metadataRows(const Change::MetadataChanged& change) {
    // The later side describes the item when there is one; a removal has only the earlier side.
    // With neither there is nothing to name, and the result is empty.
    const std::optional<ObservedMetadata>& subject = change.after ? change.after : change.before;
    if (!subject) {
        return {};
    }
    DetailRows rows;
    switch (subject->kind) {
    case ObservedMetadata::Kind::package: {
        const PackageSource& source = packageSource(subject->manager);
        rows.push_back(DetailRow::field(translate("Package"), subject->name));
        rows.push_back(DetailRow::field(translate("Source"), translate(source.source)));
        auto [before, after] = shownPackageValues(change);
        rows.push_back(DetailRow::field(translate("Before"), std::move(before)));
        rows.push_back(DetailRow::field(translate("After"), std::move(after)));
        rows.push_back(DetailRow::note(translate(source.note)));
        break;
    }
    case ObservedMetadata::Kind::configuration:
        rows.push_back(
            DetailRow::field(translate("Selected file"), shownCaptureText(subject->name)));
        // Both sizes are needed for a comparison, as in "1.2 KB → 1.5 KB". Otherwise the size of
        // the side chosen above is shown alone, so a later side without a size gives no row even
        // when the earlier size is known.
        if (change.before && change.after && change.before->bytes && change.after->bytes) {
            // TRANSLATORS: {before} and {after} are file sizes, as "1.2 KB".
            rows.push_back(DetailRow::field(translate("File size"),
                                            fillIn(translate("{before} → {after}"),
                                                   {{"before", byteString(*change.before->bytes)},
                                                    {"after", byteString(*change.after->bytes)}})));
        } else if (subject->bytes) {
            rows.push_back(DetailRow::field(translate("File size"), byteString(*subject->bytes)));
        }
        rows.push_back(DetailRow::note(translate(
            "Content changed in an explicitly selected file. Kestrune stores a fingerprint, not "
            "the file contents or a text diff.")));
        break;
    case ObservedMetadata::Kind::diagnostic:
        // Both facts are optional and the note is not, so a report with neither still gets the
        // note that limits what its appearance proves.
        if (subject->reportType) {
            rows.push_back(
                DetailRow::field(translate("Report type"), shownCaptureText(*subject->reportType)));
        }
        if (subject->inferredApplication) {
            rows.push_back(DetailRow::field(
                translate("Possible application"),
                // TRANSLATORS: {application} is an application's name, as "Firefox".
                fillIn(translate("{application} · inferred from filename"),
                       {{"application", *subject->inferredApplication}})));
        }
        rows.push_back(DetailRow::note(translate(
            "A report file first appeared between captures. Report contents were not read. This "
            "does not establish when or why a crash occurred; copied reports can also appear "
            "here.")));
        break;
    }
    return rows;
}

// Both records measured exactly the two sides of the update.
std::optional<std::string> bundleSizeChange(const Event& event, const Application& before,
                                            const Application& after) {
    // Each condition guards against subtracting unrelated sizes. Both records must exist and each
    // must match its observed metadata; a single failure leaves out the whole comparison, not just
    // one side of it.
    const auto& earlier = event.applicationSizeBefore;
    const auto& later = event.applicationSizeAfter;
    if (!earlier || !later || !earlier->matchesObservedMetadata() ||
        !later->matchesObservedMetadata()) {
        return std::nullopt;
    }
    // Version and build must both be equal. A size taken at 2.0 build 5 does not stand for 2.0
    // build 6, and a record that names no measured item does not count.
    const auto measured = [](const StorageMeasurementRecord& record, const Application& side) {
        return record.measuredItem && (*record.measuredItem)->version == side.version &&
               (*record.measuredItem)->build == side.build;
    };
    // The byte counts are checked last and are dereferenced only after this test. The difference
    // is later minus earlier, so growth is positive and a smaller bundle gives a negative change.
    if (!measured(*earlier, before) || !measured(*later, after) || !earlier->bytes ||
        !later->bytes) {
        return std::nullopt;
    }
    // TRANSLATORS: {before} and {after} are sizes, as "1.2 GB"; {change} the signed difference,
    // as "+12 MB".
    return fillIn(translate("{before} → {after} · {change}"),
                  {{"before", byteString(*earlier->bytes)},
                   {"after", byteString(*later->bytes)},
                   {"change", signedBytes(Checked::sub(*later->bytes, *earlier->bytes))}});
}

// Installed and removed share most rows; the case decides which size record is read and whether
// two versions are compared.
enum class AppCase { installed, removed, updated };

// `before` must be set when `which` is `updated`, since that case dereferences it without a check;
// the other cases pass null. `application` is the newer side of an update, and the removed
// application after a removal.
DetailRows applicationRows(AppCase which, const Application& application, const Application* before,
                           const Event& event, const Snapshot* latest) {
    // A removal prefers the size recorded for the removed application and falls back to the size
    // before the event. Installations and updates use the size after it. This binds a reference to
    // one of the event's own records, so nothing is copied.
    const std::optional<StorageMeasurementRecord>& record =
        which == AppCase::removed ? (event.removedApplicationSize ? event.removedApplicationSize
                                                                  : event.applicationSizeBefore)
                                  : event.applicationSizeAfter;

    DetailRows rows{DetailRow::field(translate("Latest observation"),
                                     InspectorStatus::appStatus(application, latest))};
    if (which == AppCase::updated) {
        // Only an epoch apart, the versions are shown in full.
        const bool epochOnly = before->version != application.version &&
                               withoutEpoch(before->version) == withoutEpoch(application.version);
        // Versions 1:2.0 and 2:2.0 would both be shown as 2.0 and the update would seem to change
        // nothing, so here both keep their epoch. 1:2.0 and 1:2.1 are shown as 2.0 and 2.1. An
        // empty version becomes "Not reported", so an update always has both rows.
        const auto shown = [epochOnly](const Application& side) {
            return side.version.empty() ? translate("Not reported")
                   : epochOnly          ? side.version
                                        : shownVersion(side.version);
        };
        rows.push_back(DetailRow::field(translate("Previous version"), shown(*before)));
        rows.push_back(DetailRow::field(translate("Observed version"), shown(application)));
        if (!before->build.empty()) {
            rows.push_back(DetailRow::field(translate("Previous build"), before->build));
        }
        // This row needs exact measurements of both sides, while the size row further down needs
        // only a record. An update can therefore show its last measured size without a size
        // change.
        if (auto change = bundleSizeChange(event, *before, application)) {
            rows.push_back(
                DetailRow::field(translate("Recorded bundle-size change"), std::move(*change)));
        }
    } else if (!application.version.empty()) {
        rows.push_back(
            DetailRow::field(translate("Observed version"), shownVersion(application.version)));
    }
    // A record may exist without a byte count, which reads "Not measured yet". That differs from
    // having no record at all, which the two branches at the end explain.
    if (record) {
        rows.push_back(DetailRow::field(translate("Last measured bundle size"),
                                        record->bytes ? byteString(*record->bytes)
                                                      : translate("Not measured yet")));
        if (record->measuredAt) {
            rows.push_back(DetailRow::field(translate("Size measured"),
                                            Formats::abbreviatedDateTime(*record->measuredAt)));
        }
        if (which == AppCase::removed) {
            rows.push_back(DetailRow::note(translate(
                "This is the bundle’s last recorded logical size, not confirmed disk space freed. "
                "The app may have been moved to Trash or another location.")));
            // The last measurement may predate the removed version. If 2.1 was removed but the
            // size was taken at 2.0, the extra row names 2.0 so the size is not read as that of
            // 2.1. Matching version and build give no row.
            const auto& measured = record->measuredItem;
            if (measured && ((*measured)->version != application.version ||
                             (*measured)->build != application.build)) {
                rows.push_back(DetailRow::field(
                    translate("Size measured for version"),
                    // TRANSLATORS: {version} is a version, as "128.0"; {build} a build, as "1".
                    fillIn(translate("{version} · Build {build}"),
                           {{"version", (*measured)->version}, {"build", (*measured)->build}})));
            }
        } else if (!record->matchesObservedMetadata()) {
            rows.push_back(DetailRow::secondaryText(
                translate("The event-time size measurement did not yet match this app version.")));
        }
    } else if (application.path.ends_with(".desktop")) {
        // Only application folders are measured; a desktop entry's program lies among its
        // package's files.
        rows.push_back(
            DetailRow::field(translate("Size"), translate("Not measured · a desktop entry has no "
                                                          "application folder of its own")));
    } else {
        rows.push_back(
            DetailRow::field(translate("Size at the event"),
                             translate("Unavailable · no complete measurement was recorded")));
    }
    // This applies to all three cases. For an update it is the newer build; the previous one was
    // listed with the versions.
    if (!application.build.empty()) {
        rows.push_back(DetailRow::field(translate("Observed build"), application.build));
    }
    return rows;
}

// `before` is null for items added or removed, which have one side to show. After a removal,
// `item` is the definition that was removed, and the status row tells how it stands in the latest
// snapshot.
DetailRows backgroundRows(const BackgroundItem& item, const BackgroundItem* before,
                          const Snapshot* latest) {
    DetailRows rows{DetailRow::field(item.kindText(), item.identifier),
                    DetailRow::field(translate("Latest observation"),
                                     InspectorStatus::backgroundStatus(item, latest))};
    if (item.association) {
        rows.push_back(DetailRow::field(translate("Application relationship"),
                                        shownCaptureText(*item.association)));
    }
    // The descriptions go into one field, one per line. When the comparison finds nothing to
    // describe, the row is left out rather than shown empty.
    if (before) {
        const auto descriptions = BackgroundDefinition::changeDescriptions(*before, item);
        if (!descriptions.empty()) {
            rows.push_back(
                DetailRow::field(translate("Changed settings"), joined(descriptions, "\n")));
        }
    }
    if (item.safeSettings) {
        // A std::map is already in plain key order.
        for (const auto& [key, value] : *item.safeSettings) {
            rows.push_back(DetailRow::field(BackgroundDefinition::label(key),
                                            BackgroundDefinition::shownSetting(value)));
        }
    }
    // The program has its own optional field and row, apart from the settings listed above.
    if (item.program) {
        rows.push_back(DetailRow::field(translate("Executable"), *item.program));
    }
    rows.push_back(DetailRow::note(
        translate("A definition on disk does not confirm that this item is enabled or running.")));
    return rows;
}

} // namespace

// The payload's type alone selects the branch, at compile time. The lambda states its return type
// because several branches return braced lists, from which none could be deduced, and std::visit
// needs the same type from each.
DetailRows changeDetails(const Change& change, const Event& event, const Snapshot* latest) {
    return std::visit(
        [&](const auto& payload) -> DetailRows {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, Change::MetadataChanged>) {
                return metadataRows(payload);
            } else if constexpr (std::is_same_v<Case, Change::OperatingSystemChanged>) {
                return {DetailRow::field(translate("Previous Linux"), payload.before.label()),
                        DetailRow::field(translate("Observed Linux"), payload.after.label()),
                        DetailRow::note(
                            translate("The version or build changed between observations. The "
                                      "exact installation time and cause are unknown; a restore "
                                      "or downgrade can also change the version."))};
            } else if constexpr (std::is_same_v<Case, Change::ApplicationInstalled>) {
                return applicationRows(AppCase::installed, payload.application, nullptr, event,
                                       latest);
            } else if constexpr (std::is_same_v<Case, Change::ApplicationRemoved>) {
                return applicationRows(AppCase::removed, payload.application, nullptr, event,
                                       latest);
            } else if constexpr (std::is_same_v<Case, Change::ApplicationUpdated>) {
                // An update is described by its newer side, with the older one passed by address
                // for comparison. The changed background item below follows the same pattern.
                return applicationRows(AppCase::updated, payload.after, &payload.before, event,
                                       latest);
            } else if constexpr (std::is_same_v<Case, Change::BackgroundAdded> ||
                                 std::is_same_v<Case, Change::BackgroundRemoved>) {
                return backgroundRows(payload.item, nullptr, latest);
            } else if constexpr (std::is_same_v<Case, Change::BackgroundChanged>) {
                return backgroundRows(payload.after, &payload.before, latest);
            } else if constexpr (std::is_same_v<Case, Change::FolderSizeChanged>) {
                // The row carries pointers to the two measurements instead of finished text. They
                // point into `change`, so the rows must not be used after the change is destroyed.
                DetailRow row{DetailRow::Kind::storageChange};
                row.folderBefore = &payload.before;
                row.folderAfter = &payload.after;
                return {std::move(row)};
            } else if constexpr (std::is_same_v<Case, Change::FreeDiskSpaceChanged>) {
                // The volume's facts come first, if the event recorded them. Otherwise the list
                // starts with the heading, and the heading, comparison and note are present either
                // way.
                DetailRows rows;
                if (event.volumeContext) {
                    rows = VolumeContextDetails::rows(*event.volumeContext);
                }
                rows.push_back(DetailRow::heading(translate("Available Disk Space")));
                // The two values are handed on unformatted, and the row's kind tells how they are
                // to be shown.
                DetailRow card{DetailRow::Kind::sizeComparison};
                card.before = payload.before;
                card.after = payload.after;
                rows.push_back(std::move(card));
                rows.push_back(DetailRow::note(translate(
                    "Volume-wide available space can change independently of tracked folders, "
                    "including system activity and file-system snapshots.")));
                return rows;
            } else {
                // This last branch takes whatever remains, so the assertion stops the build when a
                // new payload type is added without a branch of its own.
                static_assert(std::is_same_v<Case, Change::TrashBecameEmpty>);
                // Only the earlier count comes from the payload. The latest count is a fixed "0",
                // because this change stands for a Trash observed empty.
                return {DetailRow::field(translate("Previously observed items"),
                                         std::to_string(payload.previousItemCount)),
                        DetailRow::field(translate("Latest observed items"), "0"),
                        DetailRow::note(translate(
                            "Trash was observed empty after containing items. Its previous size "
                            "was not completely measured. Items may have been deleted, restored, "
                            "or moved elsewhere; this does not confirm disk space was freed."))};
            }
        },
        change.payload);
}

} // namespace kestrune
