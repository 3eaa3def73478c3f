#include "app/ui/inspector/EventContext.h"

#include "app/ui/inspector/ActivityContextDetails.h"
#include "app/ui/kit/Formats.h"
#include "core/journal/Event.h"
#include "core/journal/VersionText.h"
#include "core/platform/Translate.h"

namespace kestrune::EventContext {

namespace {

std::string date(Date date) {
    return Formats::abbreviatedDateTime(date);
}

DetailRows activityRows(const SystemActivity& activity) {
    DetailRows rows{DetailRow::field(translate("Recorded at"), date(activity.timestamp)),
                    DetailRow::field(translate("Source"), std::string(activity.source())),
                    DetailRow::divider()};
    // The record's own rows stand as one column, each field's hairline against the next.
    if (DetailRows context = ActivityContextDetails::rows(activity); !context.empty()) {
        rows.push_back(DetailRow::stack(std::move(context)));
    }
    rows.push_back({DetailRow::Kind::inspectorNote, translate("About this event"),
                    std::string(activity.explanation())});
    rows.push_back({DetailRow::Kind::coverage, translate("Recording coverage"),
                    std::string(activity.coverageExplanation())});
    return rows;
}

// A package of an APT run: its version as shown, what it was before, and, in a run that asked for
// something, whether the run only pulled it in (as the event's title counts it).
DetailRow runPackageRow(const InstallationRecord& record, bool runAsked) {
    std::string value = record.eventSubtitle(EventWording::shown());
    if (record.previousVersion && !record.version.empty() && !record.previousVersion->empty()) {
        // TRANSLATORS: {before} and {after} are a package's versions, as "2.41-4" and "2.41-5".
        value = fillIn(translate("{before} → {after}"),
                       {{"before", withoutEpoch(*record.previousVersion)},
                        {"after", withoutEpoch(record.version)}});
    }
    if (runAsked && !record.requested.value_or(false)) {
        // TRANSLATORS: {version} is a package's version text, as "Version 2.41-5" or
        // "2.41-4 → 2.41-5"; the package came only as another one's dependency.
        value = fillIn(translate("{version} · Dependency"), {{"version", value}});
    }
    return DetailRow::field(record.name, std::move(value));
}

// The rows of an APT run's event: the run, then each of its packages, those it asked for first.
DetailRows runRows(const InstallationRecord& lead, const std::vector<InstallationRecord>& folded) {
    DetailRows rows{
        DetailRow::field(translate("Source"), translate("Imported from package history")),
        DetailRow::field(translate("APT run started"), date(*lead.aptRun)),
        DetailRow::field(translate("Imported into Kestrune"), date(lead.importedAt)),
        DetailRow::field(translate("Installer source"), std::string(lead.sourceDescription())),
        DetailRow::divider()};
    const bool asked = lead.requested.value_or(false);
    DetailRows packages{runPackageRow(lead, asked)};
    for (const InstallationRecord& record : folded) {
        packages.push_back(runPackageRow(record, asked));
    }
    rows.push_back(DetailRow::stack(std::move(packages)));
    rows.push_back(DetailRow::note(translate(
        "Read from dpkg’s log and APT’s history. This does not establish whether the software is "
        "still present. Package history does not cover every installation method.")));
    return rows;
}

} // namespace

std::string sectionTitle(bool isStateComparison) {
    return isStateComparison ? translate("STATE DIFFERENCE") : translate("CHANGE DETAILS");
}

std::string pathTitle(const Event& event) {
    return event.category == EventCategory::storage ? translate("Folder path") : translate("Path");
}

DetailRows rows(const Event& event, bool isStateComparison) {
    if (event.systemActivity) {
        return activityRows(*event.systemActivity);
    }
    if (const auto& gap = event.observationGap) {
        return {DetailRow::field(translate("Last capture before gap"), date(gap->start)),
                DetailRow::field(translate("Captures resumed"), date(gap->end)),
                DetailRow::text(translate(
                    "No system snapshots were saved during this interval. Kestrune may have been "
                    "closed, your computer asleep, or a capture delayed or unsuccessful. This does "
                    "not establish a shutdown or loss of folder access. Sleep/wake notifications "
                    "may still have been recorded."))};
    }
    if (const auto& record = event.installationRecord; record && record->aptRun) {
        return runRows(*record, event.foldedInstallations);
    }
    if (const auto& record = event.installationRecord) {
        return {DetailRow::field(translate("Source"), translate("Imported from package history")),
                DetailRow::field(translate("Recorded installation date"), date(record->recordedAt)),
                DetailRow::field(translate("Imported into Kestrune"), date(record->importedAt)),
                DetailRow::field(translate("Installer source"),
                                 std::string(record->sourceDescription())),
                DetailRow::note(translate(
                    "This record does not establish whether the installation was new or an "
                    "update, its previous version, or whether the software is still present. "
                    "Package history does not cover every installation method."))};
    }
    // Formatted once: a date costs more than the rest of these rows.
    const std::string at = date(event.timestamp);
    return {DetailRow::field(
                isStateComparison ? translate("Compared at") : translate("First observed"), at),
            DetailRow::field(isStateComparison ? translate("Compared snapshots")
                                               : translate("Observation interval"),
                             // TRANSLATORS: {start} and {end} are dates and times, as
                             // "Dec 17, 2026, 9:41 AM".
                             fillIn(translate("{start} – {end}"),
                                    {{"start", date(event.intervalStart)}, {"end", at}})),
            DetailRow::note(isStateComparison
                                ? translate("This is a difference between two saved observations, "
                                            "not an individual event or its installation time.")
                                : translate("Changes happened between observations; this is not "
                                            "an exact installation time."))};
}

} // namespace kestrune::EventContext
