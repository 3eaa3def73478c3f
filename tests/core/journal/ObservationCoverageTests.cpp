/*
 * Checks two uses of the rule about captures that lie too far apart: a pair of snapshots yields an
 * optional event, and a list of snapshots with a time window yields a report of gaps and access
 * issues. They differ when no usable schedule is known: the pair gives no event, while the report
 * falls back to a limit of one day. Report entries are turned into short texts, so that a table
 * can state the expected list and its order.
 */
#include "core/journal/ObservationCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

Snapshot captureAt(double seconds, std::optional<double> interval,
                   std::vector<std::string> issues = {}) {
    return Snapshot::make(Uuid::random(), Date(seconds), {}, {}, {}, std::nullopt, std::nullopt,
                          Coverage::make({}, {}, std::move(issues)), interval);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(ObservationGapEvent, IsMadeOnlyWhenTheIntervalExceedsTheThreshold) {
    struct Case {
        std::optional<double> fromInterval;
        std::optional<double> toInterval;
        double apart;
        bool gap;
    };
    // The limit is the larger of twice the longer schedule and that schedule plus 900 s, and the
    // distance must exceed it. For 60 s that is max(120, 960) = 960; for 1,800 s it is max(3,600,
    // 2,700) = 3,600. One missing, zero, negative, infinite or NaN schedule is enough to give no
    // event, even 1e9 s apart.
    const Case cases[] = {
        {1800, 1800, 3600, false},                                  // threshold 2 × 1,800
        {1800, 1800, 3601, true},     {60, 60, 960, false},         // 60 + 900 beats 2 × 60
        {60, 60, 961, true},          {1800, 86400, 172800, false}, // the longer schedule decides
        {86400, 1800, 172801, true},  {std::nullopt, 1800, 1e9, false},
        {1800, 0, 1e9, false},        {-60, 1800, 1e9, false},
        {1800, infinity, 1e9, false}, {nan, 1800, 1e9, false},
    };
    for (const Case& c : cases) {
        // A missing interval is printed as -1 in the failure trace.
        SCOPED_TRACE(::testing::Message() << c.fromInterval.value_or(-1) << " / "
                                        << c.toInterval.value_or(-1) << " / " << c.apart);
        const Snapshot from = captureAt(1000, c.fromInterval);
        const Snapshot to = captureAt(1000 + c.apart, c.toInterval);
        EXPECT_EQ(ObservationGap::completedEvent(from, to).has_value(), c.gap);
    }
}

TEST(ObservationGapEvent, DescribesTheResumedCaptures) {
    const Snapshot from = captureAt(1000, 1800);
    const Snapshot to = captureAt(9000.5, 1800);
    Event expected;
    // Built from both snapshot ids, earlier one first, so the same pair leads to the same event id
    // again.
    expected.id = "coverage-" + from.id.text() + "-" + to.id.text();
    expected.timestamp = Date(9000.5);
    expected.intervalStart = Date(1000);
    expected.title = "Captures Resumed";
    expected.subtitle = "An extended interval without saved captures";
    expected.category = EventCategory::system;
    expected.importance = Importance::prominent;
    expected.symbol = "clock.badge.checkmark";
    expected.observationGap = ObservationGap{Date(1000), Date(9000.5), false};
    EXPECT_EQ(ObservationGap::completedEvent(from, to), expected);
}

// Gaps and issues as comparable text: "start-end[ ongoing]" and "time message".
std::vector<std::string> gapsOf(const ObservationCoverageReport& report) {
    // Entries keep the report's order, so comparing these texts checks the order as well.
    std::vector<std::string> texts;
    for (const ObservationGap& gap : report.gaps) {
        texts.push_back(shortestDecimal(gap.start.secondsSince2001) + "-" +
                        shortestDecimal(gap.end.secondsSince2001) +
                        (gap.isOngoing ? " ongoing" : ""));
    }
    return texts;
}

std::vector<std::string> issuesOf(const ObservationCoverageReport& report) {
    std::vector<std::string> texts;
    for (const ObservationAccessIssue& issue : report.accessIssues) {
        texts.push_back(shortestDecimal(issue.timestamp.secondsSince2001) + " " + issue.message);
    }
    return texts;
}

using Texts = std::vector<std::string>;

TEST(ObservationCoverageReport, ListsGapsInsideTheWindow) {
    constexpr double day = 86400;
    struct Case {
        const char* name;
        std::vector<Snapshot> snapshots;
        double after;
        double through;
        Texts gaps;
    };
    // Distance is judged before it is cut to the window: 0 to 10,000 counts as a gap although only
    // 1,000 s lie after 9,000. The stretch from the last capture to the window's end is judged
    // too, giving an ongoing gap after two days but none after 3,000 s. Without a valid schedule,
    // exactly 86,400 s is no gap, while 86,401 s is one.
    const Case cases[] = {
        {"no snapshot at or before the window's end", {captureAt(5000, 1800)}, 0, 4000, {}},
        {"captures on schedule", {captureAt(0, 1800), captureAt(3600, 1800)}, 0, 3600, {}},
        {"a closed gap", {captureAt(0, 1800), captureAt(3601, 1800)}, 0, 3601, {"0.0-3601.0"}},
        {"the last capture long ago is an ongoing gap",
         {captureAt(0, 1800)},
         -10,
         2 * day,
         {"0.0-172800.0 ongoing"}},
        {"a gap reaching into the window starts at the window",
         {captureAt(0, 1800), captureAt(10000, 1800)},
         9000,
         10000,
         {"9000.0-10000.0"}},
        {"a gap ending at the window's start is left out",
         {captureAt(0, 1800), captureAt(10000, 1800)},
         10000,
         10000,
         {}},
        {"captures after the window's end are ignored",
         {captureAt(0, 1800), captureAt(100000, 1800)},
         0,
         3000,
         {}},
        {"without a valid schedule the threshold is one day",
         {captureAt(0, std::nullopt), captureAt(day, 0.0), captureAt(2 * day + 1, nan)},
         -1,
         2 * day + 1,
         {"86400.0-172801.0"}},
        {"newest first gives the same report",
         {captureAt(20000, 1800), captureAt(10000, 1800), captureAt(0, 1800)},
         -1,
         20000,
         {"0.0-10000.0", "10000.0-20000.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report =
            ObservationCoverageReport::build(c.snapshots, Date(c.after), Date(c.through));
        EXPECT_EQ(gapsOf(report), c.gaps);
    }
}

TEST(ObservationCoverageReport, ListsEachCapturesDistinctIssuesInTextOrder) {
    const std::vector<Snapshot> snapshots = {
        captureAt(300, 1800, {"zeta", "Beta", "alpha", "zeta"}),
        captureAt(100, 1800, {"too early"}),
        captureAt(200, 1800, {"Álpha", "alpha"}),
        captureAt(400, 1800, {"too late"}),
    };
    // Captures exactly at either end of the window count, so 200 and 300 stay while 100 and 400
    // go. Entries are ordered by time first, then by text with capitals before small letters and
    // "Á" after both; the repeated "zeta" appears once.
    const auto report = ObservationCoverageReport::build(snapshots, Date(200), Date(300));
    EXPECT_EQ(issuesOf(report),
              (Texts{"200.0 alpha", "200.0 Álpha", "300.0 Beta", "300.0 alpha", "300.0 zeta"}));
}

TEST(ObservationCoverageReport, IdentifiersUseSecondsSince1970) {
    // Dates count from the start of 2001, which is 978,307,200 s after the start of 1970, so
    // Date(0) gives that number. Whole seconds keep a ".0" in the identifier.
    const ObservationAccessIssue issue{Date(0), "Couldn’t read “/Applications”"};
    EXPECT_EQ(issue.id(), "978307200.0-Couldn’t read “/Applications”");
    EXPECT_EQ((ObservationAccessIssue{Date(0.25), "x"}).id(), "978307200.25-x");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
