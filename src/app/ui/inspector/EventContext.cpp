#include "app/ui/inspector/EventContext.h"

#include "app/ui/inspector/ActivityContextDetails.h"
#include "app/ui/kit/Formats.h"
#include "core/journal/Event.h"
#include "core/journal/VersionText.h"

namespace kestrune::EventContext {

namespace {

std::string date(Date date) {
    return Formats::abbreviatedDateTime(date);
}

DetailRows activityRows(const SystemActivity& activity) {
    DetailRows rows{DetailRow::field("Recorded at", date(activity.timestamp)),
                    DetailRow::field("Source", std::string(activity.source())),
                    DetailRow::divider()};
    // The record's own rows stand as one column, each field's hairline against the next.
    if (DetailRows context = ActivityContextDetails::rows(activity); !context.empty()) {
        rows.push_back(DetailRow::stack(std::move(context)));
    }
    rows.push_back(
        {DetailRow::Kind::inspectorNote, "About this event", std::string(activity.explanation())});
    rows.push_back({DetailRow::Kind::coverage, "Recording coverage",
                    std::string(activity.coverageExplanation())});
    return rows;
}

// A package of an APT run: its version as shown, what it was before, and, in a run that asked for
// something, whether the run only pulled it in (as the event's title counts it).
DetailRow runPackageRow(const InstallationRecord& record, bool runAsked) {
    std::string value = record.version.empty() ? "Version not recorded"
                                               : "Version " + withoutEpoch(record.version);
    if (record.previousVersion && !record.version.empty() && !record.previousVersion->empty()) {
        value = withoutEpoch(*record.previousVersion) + " → " + withoutEpoch(record.version);
    }
    if (runAsked && !record.requested.value_or(false)) {
        value += " · Dependency";
    }
    return DetailRow::field(record.name, std::move(value));
}

// The rows of an APT run's event: the run, then each of its packages, those it asked for first.
DetailRows runRows(const InstallationRecord& lead, const std::vector<InstallationRecord>& folded) {
    DetailRows rows{DetailRow::field("Source", "Imported from package history"),
                    DetailRow::field("APT run started", date(*lead.aptRun)),
                    DetailRow::field("Imported into Kestrune", date(lead.importedAt)),
                    DetailRow::field("Installer source", std::string(lead.sourceDescription())),
                    DetailRow::divider()};
    const bool asked = lead.requested.value_or(false);
    DetailRows packages{runPackageRow(lead, asked)};
    for (const InstallationRecord& record : folded) {
        packages.push_back(runPackageRow(record, asked));
    }
    rows.push_back(DetailRow::stack(std::move(packages)));
    rows.push_back(DetailRow::note(
        "Read from dpkg’s log and APT’s history. This does not establish whether the software is "
        "still present. Package history does not cover every installation method."));
    return rows;
}

} // namespace

std::string sectionTitle(bool isStateComparison) {
    return isStateComparison ? "STATE DIFFERENCE" : "CHANGE DETAILS";
}

std::string pathTitle(const Event& event) {
    return event.category == EventCategory::storage ? "Folder path" : "Path";
}

DetailRows rows(const Event& event, bool isStateComparison) {
    if (event.systemActivity) {
        return activityRows(*event.systemActivity);
    }
    if (const auto& gap = event.observationGap) {
        return {DetailRow::field("Last capture before gap", date(gap->start)),
                DetailRow::field("Captures resumed", date(gap->end)),
                DetailRow::text(
                    "No system snapshots were saved during this interval. Kestrune may have been "
                    "closed, your computer asleep, or a capture delayed or unsuccessful. This does "
                    "not establish a shutdown or loss of folder access. Sleep/wake notifications "
                    "may still have been recorded.")};
    }
    if (const auto& record = event.installationRecord; record && record->aptRun) {
        return runRows(*record, event.foldedInstallations);
    }
    if (const auto& record = event.installationRecord) {
        return {DetailRow::field("Source", "Imported from package history"),
                DetailRow::field("Recorded installation date", date(record->recordedAt)),
                DetailRow::field("Imported into Kestrune", date(record->importedAt)),
                DetailRow::field("Installer source", std::string(record->sourceDescription())),
                DetailRow::note(
                    "This record does not establish whether the installation was new or an "
                    "update, its previous version, or whether the software is still present. "
                    "Package history does not cover every installation method.")};
    }
    // Formatted once: a date costs more than the rest of these rows.
    const std::string at = date(event.timestamp);
    return {DetailRow::field(isStateComparison ? "Compared at" : "First observed", at),
            DetailRow::field(isStateComparison ? "Compared snapshots" : "Observation interval",
                             date(event.intervalStart) + " – " + at),
            DetailRow::note(isStateComparison
                                ? "This is a difference between two saved observations, not an "
                                  "individual event or its installation time."
                                : "Changes happened between observations; this is not an exact "
                                  "installation time.")};
}

} // namespace kestrune::EventContext
