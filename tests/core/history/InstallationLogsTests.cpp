#include "core/history/InstallationLogs.h"

#include "core/history/ImportFailure.h"
#include "core/history/InstallationHistory.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"
#include "support/Gzipped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using InstallationHistory::ImportError;
using Log = InstallationLogs::Log;

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::unique_ptr<icu::TimeZone> utc() {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC"));
}

const Date now = *parseIso8601("2024-04-08T00:00:00Z");

std::string dpkgEntry(const char* dateTime, const char* name) {
    return std::string(dateTime) + " install " + name + ":amd64 <none> 1.0\n";
}

TEST(InstallationLogsTests, ReadsEachGenerationPlainOrCompressed) {
    FixtureTree tree;
    tree.file("dpkg.log", "current\n");
    tree.file("dpkg.log.1", "rotated\n");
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
    EXPECT_EQ(logs.read(Log::dpkg, 4, limit), std::nullopt);
    EXPECT_EQ(logs.read(Log::apt, 0, limit), std::nullopt);
    EXPECT_EQ(logs.read(Log::apt, 1, limit), "apt rotated\n");
    EXPECT_EQ(logs.read(Log::aptStates, 0, limit), std::nullopt);

    // APT's states lie beside the log folder, as /var/lib does beside /var/log.
    tree.file("var/lib/apt/extended_states", "Package: a\nAuto-Installed: 1\n");
    SystemInstallationLogs beside(tree.path("var/log"));
    EXPECT_EQ(beside.read(Log::aptStates, 0, limit), "Package: a\nAuto-Installed: 1\n");
    EXPECT_EQ(beside.read(Log::aptStates, 1, limit), std::nullopt);
}

TEST(InstallationLogsTests, TextOfTheLimitIsReadAndOneByteMoreIsTooLarge) {
    FixtureTree tree;
    const std::size_t limit = InstallationHistory::maximumLogBytes;
    tree.file("dpkg.log", std::string(limit, 'x'));
    tree.file("dpkg.log.1", std::string(limit + 1, 'x'));
    tree.file("dpkg.log.2.gz", gzipped(std::string(limit + 1, 'x')));
    SystemInstallationLogs logs(tree.root());
    EXPECT_EQ(logs.read(Log::dpkg, 0, limit)->size(), limit);
    EXPECT_EQ(importFailure([&] { logs.read(Log::dpkg, 1, limit); }), ImportError::Code::tooLarge);
    EXPECT_EQ(importFailure([&] { logs.read(Log::dpkg, 2, limit); }), ImportError::Code::tooLarge);
}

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

TEST(InstallationLogsTests, DamagedCompressedLogIsAnInvalidReport) {
    FixtureTree tree;
    tree.file("dpkg.log", dpkgEntry("2024-04-05 10:00:00", "recent"));
    Bytes damaged = gzipped(dpkgEntry("2024-04-04 10:00:00", "rotated"));
    damaged.resize(damaged.size() - 4);
    tree.file("dpkg.log.1.gz", damaged);
    SystemInstallationLogs logs(tree.root());
    EXPECT_EQ(importFailure([&] { InstallationHistory::collect(now, logs, *utc()); }),
              ImportError::Code::invalidReport);
}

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
