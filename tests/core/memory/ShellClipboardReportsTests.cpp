#include "core/memory/ShellClipboardReports.h"

#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr std::int64_t seen = 50'000'000;

ShellClipboardReport report(std::int64_t at, std::string appId = "org.example.Notes.desktop") {
    return {"wayland", std::move(appId), "", "", false, at};
}

TEST(ShellClipboardReports, AReportIsTakenByOneCopyOnly) {
    SteppedClock clock;
    ShellClipboardReports reports(clock);
    reports.add(report(seen - 1'000));
    EXPECT_EQ(reports.take(seen, {}), report(seen - 1'000));
    // Without a shell on the bus nothing is awaited: the second copy is unidentified at once.
    EXPECT_EQ(reports.take(seen + 100, {}), std::nullopt);
}

// What the settings say about the copies' applications follows the extension: told once per
// change, and never after the listener is gone.
TEST(ShellClipboardReports, TheExtensionsReportingIsToldOnlyWhenItChanges) {
    SteppedClock clock;
    ShellClipboardReports reports(clock);
    int told = 0;
    reports.setReportingListener([&told] { ++told; });
    EXPECT_FALSE(reports.extensionReporting());
    reports.setExtensionReporting(true);
    reports.setExtensionReporting(true);
    EXPECT_TRUE(reports.extensionReporting());
    EXPECT_EQ(told, 1);
    reports.setExtensionReporting(false);
    EXPECT_EQ(told, 2);
    reports.setReportingListener({});
    reports.setExtensionReporting(true);
    EXPECT_EQ(told, 2);
}

TEST(ShellClipboardReports, TheReaderWaitsOnItsThreadForAReportOnItsWay) {
    SteppedClock clock;
    ShellClipboardReports reports(clock);
    reports.setShellPresent(true);
    // An earlier copy's report, used already.
    reports.add(report(seen - 300'000, "org.example.Old.desktop"));
    ASSERT_TRUE(reports.take(seen - 200'000, {}));

    auto taken = std::async(std::launch::async, [&] { return reports.take(seen, {}); });
    clock.waitForSleeps(1);
    // Time short of the bound passes; then the copy's report comes from another thread.
    clock.advance(0.1);
    clock.waitForSleeps(1);
    std::thread([&] { reports.add(report(seen - 2'000)); }).join();
    EXPECT_EQ(taken.get(), report(seen - 2'000));
}

TEST(ShellClipboardReports, TheWaitEndsAtItsBoundOrWhenTheReaderStops) {
    SteppedClock clock;
    ShellClipboardReports reports(clock);
    reports.setShellPresent(true);

    auto late = std::async(std::launch::async, [&] { return reports.take(seen, {}); });
    clock.waitForSleeps(1);
    clock.advance(double(ShellClipboardNaming::waitMicroseconds) / 1e6);
    EXPECT_EQ(late.get(), std::nullopt);
    // A report that comes after the copy gave up stays for the next one.
    reports.add(report(seen + 100'000));
    EXPECT_EQ(reports.take(seen + 150'000, {}), report(seen + 100'000));

    std::stop_source stop;
    auto stopped = std::async(std::launch::async,
                              [&] { return reports.take(seen + 10'000'000, stop.get_token()); });
    clock.waitForSleeps(1);
    stop.request_stop();
    EXPECT_EQ(stopped.get(), std::nullopt);
}

TEST(ShellClipboardReports, OnlyTheNewestReportsAreKept) {
    SteppedClock clock;
    ShellClipboardReports reports(clock);
    reports.add(report(seen - 10'000'000, "org.example.Old.desktop"));
    for (std::size_t i = 0; i < ShellClipboardReports::maxReports; ++i) {
        reports.add(report(seen - 1'000'000 + std::int64_t(i)));
    }
    // The oldest went to make room: its copy finds nothing.
    EXPECT_EQ(reports.take(seen - 10'000'000, {}), std::nullopt);
    EXPECT_EQ(reports.take(seen, {}),
              report(seen - 1'000'000 + std::int64_t(ShellClipboardReports::maxReports) - 1));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
