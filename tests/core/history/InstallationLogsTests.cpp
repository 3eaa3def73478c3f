/*
 * Runs the log source that reads from disk on small folder trees, first alone and then as the
 * input of collect, up to the events of a journal. The source is given the log folder, turns a log
 * and generation into a plain or .gz file name there, and looks for APT's states and dpkg's
 * database in the lib folder beside it. Where a test must see which files were opened, or make an
 * open fail, a FaultyFiles goes between the source and the disk. The larger tests cover damaged
 * and oversized logs and the limits that keep a reading small.
 */
#include "core/history/InstallationLogs.h"

#include "core/history/ImportFailure.h"
#include "core/history/InstallationHistory.h"
#include "core/history/JournalInstallations.h"
#include "core/history/PackageLogs.h"
#include "core/platform/JsonWriter.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"
#include "support/Gzipped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using InstallationHistory::ImportError;
using Log = InstallationLogs::Log;

// Takes the first part by value, so it can be extended without changing the caller's bytes.
Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each call makes a zone that the caller owns. Written as *utc() in an argument, it lives until
// the whole call is done.
std::unique_ptr<icu::TimeZone> utc() {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC"));
}

// With collect's seven days the window starts at 2024-04-01T00:00:00Z, so the March entries below
// lie outside it.
const Date now = *parseIso8601("2024-04-08T00:00:00Z");

std::string dpkgEntry(const char* dateTime, const char* name) {
    return std::string(dateTime) + " install " + name + ":amd64 <none> 1.0\n";
}

TEST(InstallationLogsTests, ReadsEachGenerationPlainOrCompressed) {
    FixtureTree tree;
    tree.file("dpkg.log", "current\n");
    tree.file("dpkg.log.1", "rotated\n");
    // A gzip file may consist of several members in a row, and the text is all of them joined. A
    // reader that stops at the first member's end would lose the second line.
    tree.file("dpkg.log.2.gz", joined(gzipped("first member\n"), gzipped("second member\n")));
    tree.file("dpkg.log.3", "plain wins\n");
    tree.file("dpkg.log.3.gz", gzipped("compressed loses\n"));
    tree.file("apt/history.log.1.gz", gzipped("apt rotated\n"));
    SystemInstallationLogs logs(tree.root());
    const std::size_t limit = 1000;
    EXPECT_EQ(logs.read(Log::dpkg, 0, limit), "current\n");
    EXPECT_EQ(logs.read(Log::dpkg, 1, limit), "rotated\n");
    EXPECT_EQ(logs.read(Log::dpkg, 2, limit), "first member\nsecond member\n");
    EXPECT_EQ(logs.read(Log::dpkg, 3, limit), "plain wins\n");
    // A generation that does not exist gives nullopt and does not throw, which is how collect
    // recognises the end of a series.
    EXPECT_EQ(logs.read(Log::dpkg, 4, limit), std::nullopt);
    EXPECT_EQ(logs.read(Log::apt, 0, limit), std::nullopt);
    EXPECT_EQ(logs.read(Log::apt, 1, limit), "apt rotated\n");
    // Here the tree's root is itself the log folder, so the states would have to lie beside the
    // tree, where there are none.
    EXPECT_EQ(logs.read(Log::aptStates, 0, limit), std::nullopt);

    // APT's states lie beside the log folder, as /var/lib does beside /var/log.
    tree.file("var/lib/apt/extended_states", "Package: a\nAuto-Installed: 1\n");
    SystemInstallationLogs beside(tree.path("var/log"));
    EXPECT_EQ(beside.read(Log::aptStates, 0, limit), "Package: a\nAuto-Installed: 1\n");
    EXPECT_EQ(beside.read(Log::aptStates, 1, limit), std::nullopt);
}

TEST(InstallationLogsTests, ARunInARotatedCompressedHistoryIsOneEventAndItsApplicationsKnown) {
    FixtureTree tree;
    tree.file("var/log/dpkg.log", "2024-04-05 10:00:02 install liba:amd64 <none> 3.0\n"
                                  "2024-04-05 10:00:03 install gimp:amd64 <none> 2.10-1\n"
                                  "2024-04-05 11:00:00 install libz:amd64 <none> 1.3\n"
                                  "2024-04-05 11:00:01 install helper:amd64 <none> 1.0\n");
    // The current history holds no run and so nothing older than the window; collect therefore
    // goes on to the compressed generation, where the run is.
    tree.file("var/log/apt/history.log", "\n");
    tree.file("var/log/apt/history.log.1.gz",
              gzipped("Start-Date: 2024-04-05  10:00:00\nCommandline: apt install gimp\n"
                      "Install: gimp:amd64 (2.10-1), liba:amd64 (3.0, automatic)\n"
                      "End-Date: 2024-04-05  10:00:09\n"));
    // Builds one installed package's entry of dpkg's status file; the blank line at its end
    // separates it from the next.
    const auto stanza = [](const char* name, const char* version, const char* extra = "") {
        return std::string("Package: ") + name +
               "\nStatus: install ok installed\nArchitecture: amd64\n" + extra +
               "Version: " + version + "\n\n";
    };
    tree.file("var/lib/dpkg/status", stanza("gimp", "2.10-1") +
                                         stanza("liba", "3.0", "Multi-Arch: same\n") +
                                         stanza("helper", "1.0"));
    tree.file("var/lib/dpkg/info/gimp.list", "/.\n/usr/bin/gimp\n/usr/share/applications/gimp.desktop\n");
    // dpkg puts the architecture into the list's file name for packages marked Multi-Arch: same,
    // so liba's list is found only if the reading heeds that field.
    tree.file("var/lib/dpkg/info/liba:amd64.list", "/.\n/usr/lib/liba.so.3\n");
    // An autostart entry is no application.
    tree.file("var/lib/dpkg/info/helper.list", "/.\n/etc/xdg/autostart/helper.desktop\n");
    // libz was removed since: not known.
    SystemInstallationLogs logs(tree.path("var/log"));

    const InstallationPreview preview = InstallationHistory::collect(now, logs, *utc());
    // The optional keeps three answers apart: an application, no application, and unknown because
    // the package is no longer installed.
    std::map<std::string, std::optional<bool>> applications;
    for (const InstallationRecord& record : preview.records) {
        applications[record.name] = record.application;
    }
    EXPECT_EQ(applications, (std::map<std::string, std::optional<bool>>{
                                {"gimp", true}, {"liba", false}, {"helper", false}, {"libz", std::nullopt}}));
    Journal journal;
    importInstallations(journal, preview.records);
    const std::vector<Event> events = installationEvents(journal);
    // Four records make three events: gimp and liba share the APT run of 10:00:00 and become one,
    // titled after the package that was asked for. The other two belong to no run and stand alone,
    // here in order of time.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].displayTitle(), "gimp and 1 dependency Installed");
    EXPECT_EQ(events[0].category, EventCategory::applications);
    EXPECT_EQ(events[1].displayTitle(), "libz Installation Recorded");
    // An unknown package is filed under applications; only helper, known to have none, goes to
    // system.
    EXPECT_EQ(events[1].category, EventCategory::applications);
    EXPECT_EQ(events[2].displayTitle(), "helper Installation Recorded");
    EXPECT_EQ(events[2].category, EventCategory::system);
}

TEST(InstallationLogsTests, PackageNamesFromTheLogsNeverNameFilesOutsideDpkgsLists) {
    FixtureTree tree;
    tree.file("var/log/dpkg.log", "");
    tree.file("var/lib/dpkg/status", "Package: a\nStatus: install ok installed\n"
                                     "Architecture: amd64\nVersion: 1\n\n");
    tree.file("var/lib/dpkg/info/a.list", "/usr/share/applications/a.desktop\n");
    tree.file("var/lib/secret.list", "/usr/share/applications/secret.desktop\n");
    SystemInstallationLogs logs(tree.path("var/log"));
    // A name without an entry in the status file is absent from the answer, not false. That is why
    // such a record's application stays unset.
    EXPECT_EQ(logs.applications({"a", "../secret", "../../lib/secret", ""}),
              (std::map<std::string, bool>{{"a", true}}));
}

TEST(InstallationLogsTests, TextOfTheLimitIsReadAndOneByteMoreIsTooLarge) {
    FixtureTree tree;
    const std::size_t limit = InstallationHistory::maximumLogBytes;
    tree.file("dpkg.log", std::string(limit, 'x'));
    tree.file("dpkg.log.1", std::string(limit + 1, 'x'));
    // The limit applies to the unpacked text: a run of one repeated letter shrinks to a small
    // file, so checking the file's size on disk would let it through.
    tree.file("dpkg.log.2.gz", gzipped(std::string(limit + 1, 'x')));
    SystemInstallationLogs logs(tree.root());
    EXPECT_EQ(logs.read(Log::dpkg, 0, limit)->size(), limit);
    EXPECT_EQ(importFailure([&] { logs.read(Log::dpkg, 1, limit); }), ImportError::Code::tooLarge);
    EXPECT_EQ(importFailure([&] { logs.read(Log::dpkg, 2, limit); }), ImportError::Code::tooLarge);
}

// dpkg.log.1 begins on 2024-03-28, before the window, so no later generation is needed.
// FaultyFiles is given no fault here and serves only to list the opened paths.
TEST(InstallationLogsTests, CollectLeavesFilesOlderThanTheWindowUnopened) {
    FixtureTree tree;
    tree.file("dpkg.log", dpkgEntry("2024-04-05 10:00:00", "recent"));
    tree.file("dpkg.log.1",
              dpkgEntry("2024-03-28 10:00:00", "old") + dpkgEntry("2024-04-02 10:00:00", "edge"));
    tree.file("dpkg.log.2.gz", gzipped(dpkgEntry("2024-03-20 10:00:00", "older")));
    tree.file("apt/history.log",
              "Start-Date: 2024-04-02  10:00:00\nCommandline: apt install edge\n"
              "Install: edge:amd64 (1.0, automatic)\nEnd-Date: 2024-04-02  10:00:01\n");
    FaultyFiles files;
    SystemInstallationLogs logs(tree.root(), files);
    const InstallationPreview preview = InstallationHistory::collect(now, logs, *utc());
    ASSERT_EQ(recordNames(preview), (std::vector<std::string>{"recent", "edge"}));
    EXPECT_EQ(preview.records[1].packageSource, "package_source_apt_automatic");
    EXPECT_EQ(preview.outsideWindowRecords, 1);
    const auto opened = files.openedPaths();
    EXPECT_TRUE(std::none_of(opened.begin(), opened.end(), [](const std::string& path) {
        return path.find("dpkg.log.2") != std::string::npos;
    }));
}

// Logs that a hostile package or a failing disk left: each costs at most its own lines, and what a
// reading keeps stays bounded whatever the logs hold.
TEST(InstallationLogsTests, HostileLogsCostOnlyTheirOwnLinesAndTheReadingStaysBounded) {
    // Each case writes its own tree. names lists the expected records newest first, and damaged
    // gives paths relative to the tree, made absolute before the comparison.
    struct Case {
        const char* situation;
        std::function<void(FixtureTree&)> write;
        std::vector<std::string> names;
        std::int64_t skipped = 0;
        std::vector<std::string> damaged;
    };
    const std::string huge(10'000'000, 'n');
    const std::string recent = dpkgEntry("2024-04-05 10:00:00", "recent");
    Bytes truncated = gzipped(dpkgEntry("2024-04-04 10:00:00", "lost"));
    // A gzip member ends with a checksum and a length of four bytes each, so this removes just the
    // length. The packed data is still whole, yet its entry must not be used: a file that does not
    // end properly counts as damaged altogether.
    truncated.resize(truncated.size() - 4);
    // At the name limit, 249 letters and the six bytes of :amd64 make 255, and the line is kept;
    // 250 letters make 256, and it is skipped. A damaged generation, unlike a missing one, does
    // not end the series: older in generation 2 is still read after the cut generation 1. Plain
    // text under a .gz name is not taken as text either, so that entry is missing from the names.
    const std::vector<Case> cases = {
        {"a package name of 10 MB",
         [&](FixtureTree& tree) {
             tree.file("dpkg.log",
                       recent + "2024-04-05 11:00:00 install " + huge + ":amd64 <none> 1.0\n");
         },
         {"recent"},
         1},
        {"a version of 10 MB",
         [&](FixtureTree& tree) {
             tree.file("dpkg.log",
                       recent + "2024-04-05 11:00:00 upgrade long:amd64 1.0 " + huge + "\n");
         },
         {"recent"},
         1},
        {"names and versions at the file-name limit",
         [&](FixtureTree& tree) {
             tree.file("dpkg.log", recent + "2024-04-05 11:00:00 install " + std::string(249, 'a') +
                                       ":amd64 <none> " + std::string(255, '1') + "\n" +
                                       "2024-04-05 12:00:00 install " + std::string(250, 'b') +
                                       ":amd64 <none> 1.0\n");
         },
         {std::string(249, 'a'), "recent"},
         1},
        {"a rotated log cut short",
         [&](FixtureTree& tree) {
             tree.file("dpkg.log", recent);
             tree.file("dpkg.log.1.gz", truncated);
             tree.file("dpkg.log.2.gz", gzipped(dpkgEntry("2024-04-02 10:00:00", "older")));
         },
         {"recent", "older"},
         0,
         {"dpkg.log.1.gz"}},
        {"a rotated log that is not gzip",
         [&](FixtureTree& tree) {
             tree.file("dpkg.log", recent);
             tree.file("dpkg.log.1.gz", dpkgEntry("2024-04-04 10:00:00", "plain"));
             tree.file("apt/history.log", "");
             tree.file("apt/history.log.1.gz", "not gzip either");
         },
         {"recent"},
         0,
         {"dpkg.log.1.gz", "apt/history.log.1.gz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        FixtureTree tree;
        c.write(tree);
        SystemInstallationLogs logs(tree.root());
        const InstallationPreview preview = InstallationHistory::collect(now, logs, *utc());
        EXPECT_EQ(recordNames(preview), c.names);
        EXPECT_EQ(preview.skippedRecords, c.skipped);
        std::vector<std::string> damaged;
        for (const std::string& name : c.damaged) {
            damaged.push_back(tree.path(name));
        }
        // Damaged files are reported by full path, dpkg's before APT's.
        EXPECT_EQ(preview.damagedLogs, damaged);
        for (const InstallationRecord& record : preview.records) {
            EXPECT_LE(record.name.size(), maximumPackageFieldBytes);
            EXPECT_LE(record.version.size(), maximumPackageFieldBytes);
        }
    }
}

// A dpkg log of 260,000 distinct lines, as a hostile or runaway package manager could leave it
// within the reading's byte limit: the reading keeps 10,000 records, the routine ones left out
// first, then the oldest, and says how many it left out; so an import adds at most that many.
TEST(InstallationLogsTests, AReadingOfAHugeLogKeepsAtMostTheRecordLimit) {
    constexpr int lines = 260'000;
    constexpr int routine = 1'000;
    std::string dpkg;
    // The longest line has 61 bytes, so 64 for each avoids growing the string on the way.
    dpkg.reserve(static_cast<std::size_t>(lines) * 64);
    std::string states;
    // One line a second back from the window's end: the newest lines are the first packages.
    const Date end = *parseIso8601("2024-04-07T23:59:59Z");
    const std::unique_ptr<icu::TimeZone> zone = utc();
    // 260,000 seconds are a little over three days, so the oldest line falls on 2024-04-04, still
    // inside the window. What is left out is therefore due to the record limit alone.
    for (int i = 0; i < lines; ++i) {
        const std::string at = iso8601(end.addingSeconds(-i));
        const std::string name = "package" + std::to_string(i);
        // Cuts the date and the time out of text such as 2024-04-07T23:59:59Z, because dpkg
        // separates them with a space and writes no zone.
        dpkg += at.substr(0, 10) + " " + at.substr(11, 8) + " install " + name +
                ":amd64 <none> 1.0-1\n";
        if (i < routine) {
            // The newest ones APT pulled in as dependencies.
            states += "Package: " + name + "\nArchitecture: amd64\nAuto-Installed: 1\n\n";
        }
    }
    // Above the byte limit collect would throw tooLarge, and the record limit would never come
    // into play.
    ASSERT_LE(dpkg.size(), InstallationHistory::maximumLogBytes);
    FixtureTree tree;
    tree.file("log/dpkg.log", dpkg);
    tree.file("lib/apt/extended_states", states);
    // Assigning a new string gives up the buffer of some 16 MB before the reading starts; clear()
    // would keep it.
    dpkg = std::string();
    SystemInstallationLogs logs(tree.path("log"));
    const InstallationPreview preview = InstallationHistory::collect(now, logs, *zone);

    ASSERT_EQ(preview.records.size(), InstallationHistory::maximumRecords);
    // The size alone would not show a vector that was cut down but still holds the memory for many
    // more records.
    EXPECT_LE(preview.records.capacity(), InstallationHistory::maximumRecords);
    // The 250,000 left out are the 1,000 automatic ones and the 249,000 oldest of the rest, so
    // package1000 to package10999 remain.
    EXPECT_EQ(preview.leftOutRecords, lines - 10'000);
    // The routine ones went first; of the others, the newest stayed.
    EXPECT_EQ(preview.records.front().name, "package" + std::to_string(routine));
    EXPECT_EQ(preview.records.back().name, "package" + std::to_string(routine + 9'999));
    EXPECT_TRUE(std::none_of(preview.records.begin(), preview.records.end(),
                             [](const InstallationRecord& r) { return r.isRoutine(); }));

    // What the journal then holds stays bounded too.
    Journal journal;
    // The journal starts empty, so every record kept is new to it. The size below allows fewer
    // than 300 bytes of JSON for each on average.
    EXPECT_EQ(importInstallations(journal, preview.records), 10'000);
    EXPECT_LT(encodeJson(journal).size(), 3'000'000u);
}

// An APT history alone is not enough, and a log folder that does not exist is treated like one
// without a dpkg log.
TEST(InstallationLogsTests, NoLogsAtAllIsAFailedReport) {
    FixtureTree tree;
    tree.file("apt/history.log", "Start-Date: 2024-04-02  10:00:00\n");
    SystemInstallationLogs logs(tree.root());
    EXPECT_EQ(importFailure([&] { InstallationHistory::collect(now, logs, *utc()); }),
              ImportError::Code::reportFailed);
    SystemInstallationLogs missingFolder(tree.path("nothing-here"));
    EXPECT_EQ(importFailure([&] { InstallationHistory::collect(now, missingFolder, *utc()); }),
              ImportError::Code::reportFailed);
}

TEST(InstallationLogsTests, AccessDeniedPassesUnchanged) {
    FixtureTree tree;
    tree.file("dpkg.log", dpkgEntry("2024-04-05 10:00:00", "recent"));
    tree.file("apt/history.log", "Start-Date: 2024-04-02  10:00:00\n");
    FaultyFiles files;
    // dpkg's log still opens normally, so the error comes from APT's history. Denied access ends
    // the collection, whereas a damaged file is only noted in damagedLogs.
    files.failPath("open", "history.log", EACCES);
    SystemInstallationLogs logs(tree.root(), files);
    try {
        InstallationHistory::collect(now, logs, *utc());
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code, EACCES);
        EXPECT_EQ(error.path, tree.path("apt/history.log"));
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
