/*
 * Turns dpkg and APT log text into installation records and checks the records, their order and
 * the counts of lines left out. The first half passes texts straight to parse, mostly through a
 * helper with a fixed week in UTC. The second half runs collect on a fake log source that
 * remembers its reads, so the choice of files to read is tested along with the result. In both,
 * dpkg lines make the records, while APT's history adds the run, the source and whether the
 * package was asked for. APT's saved states decide only about records that no run holds.
 */
#include "core/history/InstallationHistory.h"

#include "core/history/ImportFailure.h"
#include "core/history/InstallationLogs.h"
#include "core/history/PackageLogs.h"
#include "support/FakeInstallationLogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <set>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using InstallationHistory::ImportError;
using Log = InstallationLogs::Log;

// The optional is dereferenced unchecked, so the text must be a valid ISO 8601 moment.
Date at(std::string_view iso) {
    return *parseIso8601(iso);
}

// ICU hands the new zone to the caller, hence the unique_ptr. An unknown id gives ICU's unknown
// zone, which behaves like GMT, and not null, so a misspelt id would show only as wrong times.
std::unique_ptr<icu::TimeZone> zone(const char* id) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(id));
}

// These bounds lie seven days apart, the same span collect takes back from its moment: the collect
// tests pass `through` as now and expect the preview to start at `from`.
const Date from = at("2024-04-01T00:00:00Z");
const Date through = at("2024-04-08T00:00:00Z");

// An empty apt text adds no APT log at all, which is different from adding one empty log. The
// temporary zone lives until parse has returned, so passing it by reference is fine.
InstallationPreview parsed(std::string dpkg, std::string apt = "") {
    PackageLogTexts texts;
    texts.dpkg.push_back(std::move(dpkg));
    if (!apt.empty()) {
        texts.apt.push_back(std::move(apt));
    }
    return InstallationHistory::parse(texts, from, through, *zone("UTC"));
}

// Gives the first record of that name, or null. The pointer leads into the preview's own vector,
// so the preview must outlive it and its records must not change meanwhile.
const InstallationRecord* findRecord(const InstallationPreview& preview, std::string_view name) {
    for (const InstallationRecord& record : preview.records) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

// A dpkg line belongs to an APT run when its time lies within the run and the run lists the same
// package with the same version. For an upgrade the second version in APT's parentheses counts, so
// tzdata pairs on 2024a-1. The run then gives the source: unattended-upgrade has its own, an entry
// marked automatic has another, and the rest are plain APT. Lines that pair with no run stay with
// dpkg.
TEST(InstallationHistoryTests, PackageSourceComesFromTheAptTransactionHoldingTheInstallation) {
    const std::string apt = "\n"
                            "Start-Date: 2024-04-02  10:00:00\n"
                            "Commandline: apt install editor\n"
                            "Requested-By: someone (1000)\n"
                            "Install: editor:amd64 (2.1-1), libedit:amd64 (3.0-2, automatic)\n"
                            "Upgrade: tzdata:all (2024a-0, 2024a-1)\n"
                            "End-Date: 2024-04-02  10:00:30\n"
                            "\n"
                            "Start-Date: 2024-04-03  06:10:00\n"
                            "Commandline: /usr/bin/unattended-upgrade\n"
                            "Upgrade: libssl3:amd64 (3.0.11-1, 3.0.13-1)\n"
                            "End-Date: 2024-04-03  06:10:20\n"
                            "\n"
                            "Start-Date: 2024-04-04  09:00:00\n"
                            "Commandline: apt install viewer\n"
                            "Install: viewer:amd64 (1.0)\n"
                            "\n"
                            "Start-Date: 2024-04-04  12:00:00\n"
                            "Commandline: apt install other\n"
                            "Install: other:amd64 (1.0)\n"
                            "End-Date: 2024-04-04  12:00:05\n";
    const std::string dpkg = "2024-04-02 10:00:05 install libedit:amd64 <none> 3.0-2\n"
                             "2024-04-02 10:00:06 install editor:amd64 <none> 2.1-1\n"
                             "2024-04-02 10:00:07 upgrade tzdata:all 2024a-0 2024a-1\n"
                             "2024-04-02 10:00:31 install late:amd64 <none> 1.0\n"
                             "2024-04-03 06:10:10 upgrade libssl3:amd64 3.0.11-1 3.0.13-1\n"
                             "2024-04-04 11:59:59 install viewer:amd64 <none> 1.0\n"
                             "2024-04-04 12:00:01 install other:amd64 <none> 2.0\n"
                             "2024-04-05 08:00:00 install manual:amd64 <none> 0.9\n";
    const InstallationPreview preview = parsed(dpkg, apt);
    struct Case {
        const char* name;
        const char* version;
        const char* source;
    };
    const Case cases[] = {
        {"editor", "2.1-1", "package_source_apt"},
        {"libedit", "3.0-2", "package_source_apt_automatic"},
        {"tzdata", "2024a-1", "package_source_apt"},
        // after the transaction's end
        {"late", "1.0", "package_source_dpkg"},
        {"libssl3", "3.0.13-1", "package_source_unattended"},
        // no end: the transaction lasts until the next one starts
        {"viewer", "1.0", "package_source_apt"},
        // the transaction installed another version
        {"other", "2.0", "package_source_dpkg"},
        {"manual", "0.9", "package_source_dpkg"},
    };
    // The count is checked first, so a surplus record fails the test too; the loop below looks up
    // only the expected names.
    ASSERT_EQ(preview.records.size(), std::size(cases));
    for (const Case& c : cases) {
        const InstallationRecord* record = findRecord(preview, c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->version, c.version) << c.name;
        EXPECT_EQ(record->packageSource, c.source) << c.name;
        // The import moment is the end of the window handed to parse, not the clock's time, which
        // keeps the result repeatable.
        EXPECT_EQ(record->importedAt, through);
    }
    EXPECT_EQ(preview.skippedRecords, 0);
    EXPECT_EQ(preview.outsideWindowRecords, 0);
}

// What one record of a reading says of its APT run: the run's start (empty without one), whether
// the run asked for the package, and the version it replaced.
struct RunOf {
    std::string run;
    bool requested = false;
    std::optional<std::string> previous;

    // Lets EXPECT_EQ compare whole maps of runs.
    friend bool operator==(const RunOf&, const RunOf&) = default;
};

// Keyed by name, so of several records with one name the last in the preview's order wins; the
// cases below use each name once. A record that does not say whether it was requested reads as
// false here, so the two cannot be told apart in the expected values.
std::map<std::string, RunOf> runsOf(const InstallationPreview& preview) {
    std::map<std::string, RunOf> runs;
    for (const InstallationRecord& record : preview.records) {
        runs[record.name] = {record.aptRun ? iso8601(*record.aptRun) : "",
                             record.requested.value_or(false), record.previousVersion};
    }
    return runs;
}

// A package counts as asked for when the command line names it, also with a version or release
// attached: vim=2:9.0-2 matches vim and curl/bookworm-backports matches curl, while vim-runtime in
// the same run does not match. When the command line is missing or names none of the packages,
// installed entries without the automatic mark count as asked for, but upgraded ones do not: gimp
// is, libz is not. An unattended run asks for nothing, even though its entry lacks the mark.
TEST(InstallationHistoryTests, AptHistoryTellsEachRecordItsRunAndWhatTheRunAskedFor) {
    // The start of most runs below, read in UTC. runsOf writes a record's run in this same form,
    // so the texts can be compared directly.
    const std::string started = "2024-04-02T10:00:00Z";
    const struct {
        // The damaged cases need the rule that a run without a readable end lasts until the next
        // start. The cut run starts at 10:00:00 and the next at 10:00:10, so tree at 10:00:03
        // falls to the first and nano at 10:00:12 to the second. liba's entry has no closing
        // parenthesis and is dropped, which leaves its record without a run. In the garbled case,
        // stray is listed before any Start-Date, so it belongs to no run, and the nonsense
        // End-Date leaves tree's run open.
        const char* situation;
        std::string apt;
        std::string dpkg;
        // An empty RunOf stands for a record that no run holds. That is so for other, which lies
        // within ghost's run but is not listed there, and for ghost itself, installed at 11:00:00,
        // long after the run's end at 10:00:09.
        std::map<std::string, RunOf> expected;
    } cases[] = {
        {"install with dependencies",
         "Start-Date: 2024-04-02  10:00:00\nCommandline: apt install tree\n"
         "Requested-By: someone (1000)\n"
         "Install: libb:amd64 (1.0, automatic), tree:amd64 (2.1-1), liba:amd64 (3.0, automatic)\n"
         "End-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 install liba:amd64 <none> 3.0\n"
         "2024-04-02 10:00:03 install libb:amd64 <none> 1.0\n"
         "2024-04-02 10:00:04 install tree:amd64 <none> 2.1-1\n",
         {{"tree", {started, true}}, {"liba", {started, false}}, {"libb", {started, false}}}},
        {"an upgrade of libraries only",
         "Start-Date: 2024-04-02  10:00:00\nCommandline: apt upgrade -y\n"
         "Requested-By: someone (1000)\n"
         "Upgrade: libc6:amd64 (2.36-9, 2.36-9+deb12u4), libssl3:amd64 (3.0.11-1, 3.0.13-1)\n"
         "End-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 upgrade libc6:amd64 2.36-9 2.36-9+deb12u4\n"
         "2024-04-02 10:00:03 upgrade libssl3:amd64 3.0.11-1 3.0.13-1\n",
         {{"libc6", {started, false, "2.36-9"}}, {"libssl3", {started, false, "3.0.11-1"}}}},
        {"an upgrade asked for by name, with a version and release",
         "Start-Date: 2024-04-02  10:00:00\n"
         "Commandline: apt-get install --only-upgrade vim=2:9.0-2 curl/bookworm-backports\n"
         "Upgrade: vim:amd64 (2:9.0-1, 2:9.0-2), vim-runtime:all (2:9.0-1, 2:9.0-2), "
         "curl:amd64 (7.88-10, 8.5-2)\n"
         "End-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 upgrade vim:amd64 2:9.0-1 2:9.0-2\n"
         "2024-04-02 10:00:03 upgrade vim-runtime:all 2:9.0-1 2:9.0-2\n"
         "2024-04-02 10:00:04 upgrade curl:amd64 7.88-10 8.5-2\n",
         {{"vim", {started, true, "2:9.0-1"}},
          {"vim-runtime", {started, false, "2:9.0-1"}},
          {"curl", {started, true, "7.88-10"}}}},
        {"a removal in the run is no record, and the installation beside it stays",
         "Start-Date: 2024-04-02  10:00:00\nCommandline: apt install nano vim-\n"
         "Install: nano:amd64 (7.2-1)\nRemove: vim:amd64 (2:9.0-2)\nPurge: vim-runtime:all (2:9.0-2)\n"
         "End-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 remove vim:amd64 2:9.0-2 <none>\n"
         "2024-04-02 10:00:03 purge vim-runtime:all 2:9.0-2 <none>\n"
         "2024-04-02 10:00:04 install nano:amd64 <none> 7.2-1\n",
         {{"nano", {started, true}}}},
        {"a run without Requested-By or Commandline: what it installed unmarked was asked for",
         "Start-Date: 2024-04-02  10:00:00\n"
         "Install: gimp:amd64 (2.10-1), libgimp:amd64 (2.10-1, automatic)\n"
         "Upgrade: libz:amd64 (1.2, 1.3)\nEnd-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 install gimp:amd64 <none> 2.10-1\n"
         "2024-04-02 10:00:03 install libgimp:amd64 <none> 2.10-1\n"
         "2024-04-02 10:00:04 upgrade libz:amd64 1.2 1.3\n",
         {{"gimp", {started, true}}, {"libgimp", {started, false}}, {"libz", {started, false, "1.2"}}}},
        {"a command line that names none of the packages (a local file)",
         "Start-Date: 2024-04-02  10:00:00\nCommandline: apt install ./tool_1.0_amd64.deb\n"
         "Install: tool:amd64 (1.0), libtool:amd64 (2.0, automatic)\n"
         "End-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 install libtool:amd64 <none> 2.0\n"
         "2024-04-02 10:00:03 install tool:amd64 <none> 1.0\n",
         {{"tool", {started, true}}, {"libtool", {started, false}}}},
        {"an unattended run asks for nothing",
         "Start-Date: 2024-04-02  10:00:00\nCommandline: /usr/bin/unattended-upgrade\n"
         "Install: libnew:amd64 (1.0)\nEnd-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 install libnew:amd64 <none> 1.0\n",
         {{"libnew", {started, false}}}},
        {"a run that matches no dpkg record, and a record no run holds",
         "Start-Date: 2024-04-02  10:00:00\nCommandline: apt install ghost\n"
         "Install: ghost:amd64 (1.0)\nEnd-Date: 2024-04-02  10:00:09\n",
         "2024-04-02 10:00:02 install other:amd64 <none> 1.0\n"
         "2024-04-02 11:00:00 install ghost:amd64 <none> 1.0\n",
         {{"other", {}}, {"ghost", {}}}},
        {"a truncated run: its cut entry is left out, the next run reads",
         "Start-Date: 2024-04-02  10:00:00\nCommandline: apt install tree\n"
         "Install: tree:amd64 (2.1-1), liba:amd64 (3.0, autom\n"
         "Start-Date: 2024-04-02  10:00:10\nCommandline: apt install nano\n"
         "Install: nano:amd64 (7.2-1)\nEnd-Date: 2024-04-02  10:00:19\n",
         "2024-04-02 10:00:02 install liba:amd64 <none> 3.0\n"
         "2024-04-02 10:00:03 install tree:amd64 <none> 2.1-1\n"
         "2024-04-02 10:00:12 install nano:amd64 <none> 7.2-1\n",
         {{"tree", {started, true}}, {"liba", {}}, {"nano", {"2024-04-02T10:00:10Z", true}}}},
        {"garbled lines between runs are passed over",
         "\x01\xff garbage: (((\nInstall: stray:amd64 (1.0)\n"
         "Start-Date: 2024-04-02  10:00:00\nCommandline: apt install tree\n"
         "Install: tree:amd64 (2.1-1)\n: \nInstall: \nEnd-Date: nonsense\n",
         "2024-04-02 10:00:03 install tree:amd64 <none> 2.1-1\n"
         "2024-04-02 10:00:04 install stray:amd64 <none> 1.0\n",
         {{"tree", {started, true}}, {"stray", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // Comparing the whole map also catches records that should not exist, such as one made
        // from a removal or purge line.
        EXPECT_EQ(runsOf(parsed(c.dpkg, c.apt)), c.expected);
    }
}

// Berlin's clocks went back from 03:00 to 02:00 on 2024-10-27, so 02:30 happened twice. The first
// pass is still summer time, two hours ahead of UTC, and gives 00:30Z; the second would give
// 01:30Z. The days on either side check the two plain offsets: noon is 10:00Z before the change
// and 11:00Z after it.
TEST(InstallationHistoryTests, WallTimesAreReadInTheZoneAndARepeatedHourAsItsFirstPass) {
    PackageLogTexts texts;
    texts.dpkg = {"2024-10-27 02:30:00 install first:amd64 <none> 1\n"
                  "2024-10-26 12:00:00 install summer:amd64 <none> 1\n"
                  "2024-10-28 12:00:00 install winter:amd64 <none> 1\n"};
    // The window is passed here because the shared one covers only a week in April and would leave
    // out all three entries.
    const InstallationPreview preview = InstallationHistory::parse(
        texts, at("2024-10-20T00:00:00Z"), at("2024-10-30T00:00:00Z"), *zone("Europe/Berlin"));
    ASSERT_EQ(preview.records.size(), 3u);
    EXPECT_EQ(findRecord(preview, "first")->recordedAt, at("2024-10-27T00:30:00Z"));
    EXPECT_EQ(findRecord(preview, "summer")->recordedAt, at("2024-10-26T10:00:00Z"));
    EXPECT_EQ(findRecord(preview, "winter")->recordedAt, at("2024-10-28T11:00:00Z"));
}

// Three outcomes are kept apart: a readable install or upgrade becomes a record, a readable line
// with another action is dropped silently, and an unreadable line is counted as skipped.
TEST(InstallationHistoryTests, LinesThatCannotBeReadAreSkippedAndOtherActionsIgnored) {
    const std::string dpkg = "2024-04-02 10:00:00 startup archives unpack\n"
                             "2024-04-02 10:00:01 install good:amd64 <none> 1.0\n"
                             "2024-04-02 10:00:02 status half-installed good:amd64 1.0\n"
                             "2024-04-02 10:00:03 configure good:amd64 1.0 <none>\n"
                             "2024-04-02 10:00:04 remove gone:amd64 1.0 <none>\n"
                             "\n"
                             "not a log line\n"
                             "2024-04-31 10:00:00 install baddate:amd64 <none> 1.0\n"
                             "2024-04-02 25:00:00 install badtime:amd64 <none> 1.0\n"
                             "2024-04-02 10:00:05 install short:amd64 1.0\n"
                             "2024-04-02 10:00:06 upgrade long:amd64 1.0 1.1 extra\n"
                             "2024-04-02 10:00:07 install :amd64 <none> 1.0\n"
                             "2024-04-02 10:00:08 install bad\xff:amd64 <none> 1.0\n"
                             "2024-04-02 10:00:09\n"
                             "2024-04-02 10:00:10 upgrade crlf:amd64 1.0 1.1\r\n"
                             "2024-04-02 10:00:11 install noarch <none> 2.0";
    const InstallationPreview preview = parsed(dpkg);
    // Newest first, the reverse of the log. noarch shows that a package without an architecture is
    // accepted, and that the last line is read even without a line break.
    ASSERT_EQ(recordNames(preview), (std::vector<std::string>{"noarch", "crlf", "good"}));
    // The carriage return at the end of crlf's line must not become part of the version.
    EXPECT_EQ(preview.records[1].version, "1.1");
    // The eight are the line that is no log line, the impossible date, the impossible time, short
    // with a field too few, long with one too many, the empty package name, the name with an
    // invalid UTF-8 byte, and the line that ends after its time. The blank line is not counted.
    EXPECT_EQ(preview.skippedRecords, 8);
    EXPECT_EQ(preview.outsideWindowRecords, 0);
}

// A line exactly on either bound is in, and one second beyond is out.
TEST(InstallationHistoryTests, WindowBoundsAreInclusiveAndOutsideEntriesCounted) {
    const std::string dpkg = "2024-03-31 23:59:59 install before:amd64 <none> 1\n"
                             "2024-04-01 00:00:00 install atStart:amd64 <none> 1\n"
                             "2024-04-08 00:00:00 install atEnd:amd64 <none> 1\n"
                             "2024-04-08 00:00:01 install after:amd64 <none> 1\n"
                             "2024-04-08 00:00:02 configure after:amd64 1 <none>\n";
    const InstallationPreview preview = parsed(dpkg);
    EXPECT_EQ(recordNames(preview), (std::vector<std::string>{"atEnd", "atStart"}));
    // Only before and after count. The configure line lies outside the window too, but it would
    // not have become a record inside it either, so it must not raise the number.
    EXPECT_EQ(preview.outsideWindowRecords, 2);
    EXPECT_EQ(preview.skippedRecords, 0);
    EXPECT_EQ(preview.from, from);
    EXPECT_EQ(preview.through, through);
}

// Six lines become five records, since same:amd64 and same:i386 share a name, version and time and
// so count as one: the architecture does not tell records apart. A dropped duplicate is neither
// skipped nor outside the window.
TEST(InstallationHistoryTests, DuplicatesCountNowhereAndOrderIsNewestFirstThenIdentity) {
    const std::string dpkg = "2024-04-02 10:00:00 install same:amd64 <none> 1\n"
                             "2024-04-02 10:00:00 install same:i386 <none> 1\n"
                             "2024-04-02 10:00:00 install alpha:amd64 <none> 1\n"
                             "2024-04-02 10:00:00 install beta:amd64 <none> 1\n"
                             "2024-04-03 10:00:00 install newest:amd64 <none> 1\n"
                             "2024-04-01 10:00:00 install oldest:amd64 <none> 1\n";
    PackageLogTexts texts;
    // The same entry in two files (a log copied before rotation) counts once.
    texts.dpkg = {dpkg, "2024-04-02 10:00:00 install alpha:amd64 <none> 1\n"};
    const InstallationPreview preview =
        InstallationHistory::parse(texts, from, through, *zone("UTC"));
    ASSERT_EQ(preview.records.size(), 5u);
    EXPECT_EQ(preview.skippedRecords, 0);
    EXPECT_EQ(preview.outsideWindowRecords, 0);
    EXPECT_EQ(preview.records.front().name, "newest");
    EXPECT_EQ(preview.records.back().name, "oldest");
    // Compares only neighbours among the three records of the same second, at places 1 to 3: i
    // takes 1 and 2. newest and oldest are left out because time, not identity, places them.
    // Writing i + 2 on the left avoids subtracting from an unsigned size, which would wrap around
    // for a short list.
    for (std::size_t i = 1; i + 2 < preview.records.size(); ++i) {
        EXPECT_LT(preview.records[i].id(), preview.records[i + 1].id());
    }
}

// --- reading the logs through collect ----------------------------------------------------------

const Date now = through;

// The architecture and version are fixed, so an APT entry meant to pair with such a line must list
// version 1.0.
std::string dpkgEntry(const char* dateTime, const char* name) {
    return std::string(dateTime) + " install " + name + ":amd64 <none> 1.0\n";
}

// Dependencies installed where no APT transaction holds them (the history rotated away, or a
// front end that writes none) are told apart by APT's own states.
TEST(InstallationHistoryTests, UnpairedInstallationsAreAutomaticWhenAptMarksThemSo) {
    FakeInstallationLogs logs;
    logs.set(Log::dpkg, 0,
             dpkgEntry("2024-04-05 10:00:00", "editor") +
                 dpkgEntry("2024-04-05 10:00:01", "libgdk-pixbuf2.0-common") +
                 dpkgEntry("2024-04-05 10:00:02", "gir1.2-atspi-2.0"));
    // Packages are matched by name alone: libgdk-pixbuf2.0-common is recorded here as architecture
    // all but logged as amd64, and is still found. The dots and digits in the names must survive
    // the reading. editor is listed with 0, which leaves it as a plain dpkg installation.
    logs.set(Log::aptStates, 0,
             "Package: libgdk-pixbuf2.0-common\nArchitecture: all\nAuto-Installed: 1\n\n"
             "Package: gir1.2-atspi-2.0\nArchitecture: amd64\nAuto-Installed: 1\n\n"
             "Package: editor\nArchitecture: amd64\nAuto-Installed: 0\n");
    const InstallationPreview preview = InstallationHistory::collect(now, logs, *zone("UTC"));
    const std::map<std::string, std::string> expected = {
        {"editor", "package_source_dpkg"},
        {"libgdk-pixbuf2.0-common", "package_source_apt_automatic"},
        {"gir1.2-atspi-2.0", "package_source_apt_automatic"},
    };
    std::map<std::string, std::string> sources;
    for (const InstallationRecord& record : preview.records) {
        sources[record.name] = record.packageSource;
    }
    EXPECT_EQ(sources, expected);

    // Unreadable states change nothing else.
    logs.fail(Log::aptStates, 0,
              std::make_exception_ptr(FileError::fromCode(EACCES, "extended_states", "Reading")));
    // The states only refine the source, so failing to read them must not cost the three records.
    // The same EACCES from a dpkg log ends the whole collection, as a later test shows.
    EXPECT_EQ(InstallationHistory::collect(now, logs, *zone("UTC")).records.size(), 3u);
}

// An architecture after the name is cut off, so a:i386 gives a. An Auto-Installed line applies to
// the Package line before it, so one that comes first marks nothing. A new Package line starts a
// new entry even without a blank line between, and both CRLF endings and a missing final line
// break are accepted.
TEST(InstallationHistoryTests, AptStatesNameTheAutomaticPackages) {
    const struct {
        const char* text;
        std::vector<std::string> automatic;
    } cases[] = {
        {"Package: a\nArchitecture: amd64\nAuto-Installed: 1\n", {"a"}},
        {"Package: a:i386\nAuto-Installed: 1\n\nPackage: b\nAuto-Installed: 0\n", {"a"}},
        {"Auto-Installed: 1\nPackage: a\n", {}},
        {"Package: a\r\nAuto-Installed: 1\r\nPackage: b\nAuto-Installed: 1", {"a", "b"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto read = readAptAutoInstalled(c.text);
        // Compared as sets, because the order of the names carries no meaning.
        EXPECT_EQ(std::set<std::string>(read.begin(), read.end()),
                  std::set<std::string>(c.automatic.begin(), c.automatic.end()))
            << c.text;
    }
}

// Generations are read from newest to oldest until one holds an entry from before the window. Log
// 0 is empty and says nothing about age, so reading goes on. Log 1 lies wholly inside the window.
// Log 2 starts on 2024-03-30, before 2024-04-01, so log 3 could hold only older entries and is not
// opened. APT's history follows the same rule by the start of its runs, and the states are read
// once at the end.
TEST(InstallationHistoryTests, CollectStopsAfterTheFileThatReachesBeforeTheWindow) {
    FakeInstallationLogs logs;
    logs.set(Log::dpkg, 0, "");
    logs.set(Log::dpkg, 1, dpkgEntry("2024-04-05 10:00:00", "recent"));
    logs.set(Log::dpkg, 2,
             dpkgEntry("2024-03-30 10:00:00", "old") + dpkgEntry("2024-04-02 10:00:00", "edge"));
    logs.set(Log::dpkg, 3, dpkgEntry("2024-03-20 10:00:00", "older") + "garbage\n");
    logs.set(Log::apt, 0,
             "Start-Date: 2024-03-31  10:00:00\nInstall: edge:amd64 (1.0)\nEnd-Date: 2024-04-03  "
             "00:00:00\n");
    logs.set(Log::apt, 1, "Start-Date: 2024-03-01  10:00:00\n");
    const InstallationPreview preview = InstallationHistory::collect(now, logs, *zone("UTC"));
    const std::vector<std::pair<Log, int>> expectedReads = {
        {Log::dpkg, 0}, {Log::dpkg, 1}, {Log::dpkg, 2}, {Log::apt, 0}, {Log::aptStates, 0}};
    EXPECT_EQ(logs.reads(), expectedReads);
    ASSERT_EQ(recordNames(preview), (std::vector<std::string>{"recent", "edge"}));
    // The run started before the window but lasted until 2024-04-03, so it still holds edge,
    // installed on 2024-04-02. Dropping runs by their start alone would lose this pairing.
    EXPECT_EQ(preview.records[1].packageSource, "package_source_apt");
    // Counts cover the files read: "older" and its garbage line were never read.
    EXPECT_EQ(preview.outsideWindowRecords, 1);
    EXPECT_EQ(preview.skippedRecords, 0);
    EXPECT_EQ(preview.from, from);
    EXPECT_EQ(preview.through, now);
}

// Generation 1 is asked for and found missing, which ends the series, so generation 2 is never
// tried. A missing APT history is no error: the record simply keeps dpkg as its source.
TEST(InstallationHistoryTests, CollectStopsAtAMissingGeneration) {
    FakeInstallationLogs logs;
    logs.set(Log::dpkg, 0, dpkgEntry("2024-04-05 10:00:00", "recent"));
    logs.set(Log::dpkg, 2, dpkgEntry("2024-04-04 10:00:00", "unreachable"));
    const InstallationPreview preview = InstallationHistory::collect(now, logs, *zone("UTC"));
    ASSERT_EQ(preview.records.size(), 1u);
    EXPECT_EQ(preview.records[0].packageSource, "package_source_dpkg");
    const std::vector<std::pair<Log, int>> expectedReads = {
        {Log::dpkg, 0}, {Log::dpkg, 1}, {Log::apt, 0}, {Log::aptStates, 0}};
    EXPECT_EQ(logs.reads(), expectedReads);
}

// For collections that should fail; the preview is thrown away. An exception of another type
// passes through importFailure and fails the test by itself.
ImportError::Code failureOf(InstallationLogs& logs) {
    return importFailure([&] { InstallationHistory::collect(now, logs, *zone("UTC")); });
}

// APT's history only explains records that dpkg's log supplies, so it cannot stand in for a
// missing dpkg log, although the reverse works.
TEST(InstallationHistoryTests, CollectWithoutDpkgLogReportsFailure) {
    FakeInstallationLogs logs;
    logs.set(Log::apt, 0, "Start-Date: 2024-04-05  10:00:00\n");
    EXPECT_EQ(failureOf(logs), ImportError::Code::reportFailed);
}

TEST(InstallationHistoryTests, CollectTakesAtMostTheLimitOfTextFromAllLogsTogether) {
    const std::string entry = dpkgEntry("2024-04-05 10:00:00", "recent");
    // The dpkg text comes to limit - 10 bytes: the entry, limit - entry - 11 letters and one line
    // break. Ten bytes of APT history then reach the limit exactly, and eleven pass it by one.
    // Line breaks hold no run, so only their size matters.
    const std::size_t limit = InstallationHistory::maximumLogBytes;
    // One long line that is no entry fills the rest.
    const std::string dpkg = entry + std::string(limit - entry.size() - 11, 'x') + "\n";
    FakeInstallationLogs exact;
    exact.set(Log::dpkg, 0, dpkg);
    exact.set(Log::apt, 0, std::string(10, '\n'));
    EXPECT_EQ(InstallationHistory::collect(now, exact, *zone("UTC")).records.size(), 1u);

    FakeInstallationLogs over;
    over.set(Log::dpkg, 0, dpkg);
    over.set(Log::apt, 0, std::string(11, '\n'));
    EXPECT_EQ(failureOf(over), ImportError::Code::tooLarge);
}

// Generation 0 was already read when generation 1 fails, yet no partial preview comes back. The
// caller gets the original FileError with its code and text, not an ImportError, so it can tell
// denied access from a missing log.
TEST(InstallationHistoryTests, ErrorsOfTheLogsPassUnchanged) {
    FakeInstallationLogs logs;
    logs.set(Log::dpkg, 0, dpkgEntry("2024-04-05 10:00:00", "recent"));
    logs.fail(Log::dpkg, 1,
              std::make_exception_ptr(FileError(EACCES, "/var/log/dpkg.log.1", "denied")));
    try {
        InstallationHistory::collect(now, logs, *zone("UTC"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code, EACCES);
        EXPECT_STREQ(error.what(), "denied");
    }
}

// The comparison is byte by byte, so the typographic apostrophes belong to the expected text.
TEST(InstallationHistoryTests, ImportErrorsCarryTheirMessages) {
    EXPECT_STREQ(ImportError(ImportError::Code::reportFailed).what(),
                 "The system couldn’t provide installation history. Try again; dpkg’s log may be "
                 "missing or unreadable.");
    EXPECT_STREQ(ImportError(ImportError::Code::invalidReport).what(),
                 "The system returned an installation report in an unsupported format. Your "
                 "history has not been changed.");
    EXPECT_STREQ(ImportError(ImportError::Code::tooLarge).what(),
                 "The installation report exceeded the import size limit. Your history has not "
                 "been changed.");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
