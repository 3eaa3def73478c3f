/*
 * Tests how installed packages are read from dpkg, Flatpak and Snap, and how two readings become
 * installed, changed and removed events. The fixture builds package databases in a temporary tree
 * and passes the readers a file layer that can be made to fail and a clock moved by hand. Most
 * tests write files, read a report and compare its items; others pass two reports through
 * EventBuilder and compare the displayed text. The rule behind the failure cases is that a missing
 * database is a complete, empty report, while one that cannot be read to the end is incomplete and
 * carries no items.
 */
#include "core/capture/AdditionalObservations.h"

#include "core/capture/PackageFiles.h"
#include "core/journal/EventBuilder.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = ObservedMetadata::Kind;
namespace AO = AdditionalObservations;

// The tests compare whole reports, so this must match the reader's wording to the letter, with the
// scope written without a trailing slash.
std::string incompleteIssue(const std::string& scope) {
    return "Additional history: could not completely inspect " + scope +
           ". No comparison was made.";
}

// name, path below the scope's folder, value
struct Entry {
    std::string name;
    std::string path;
    std::string value;

    friend bool operator==(const Entry&, const Entry&) = default;
    // GoogleTest prints values through this operator, so a mismatch between two lists shows
    // readable entries instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Entry& entry) {
        return out << entry.name << " | " << entry.path << " | " << entry.value;
    }
};

// Shortens each item's path to the part after the scope's folder, so expected values do not depend
// on where the fixture tree lies. With below "/t/dpkg", the path "/t/dpkg/info/jq.list" becomes
// "info/jq.list". The argument must not end in a slash, because one is added here and one more
// character is cut off.
std::vector<Entry> entries(const MetadataReport& report, const std::string& below) {
    std::vector<Entry> found;
    for (const ObservedMetadata& item : report.items) {
        EXPECT_EQ(item.kind, Kind::package);
        EXPECT_TRUE(item.path.starts_with(below + "/")) << item.path;
        found.push_back({item.name, item.path.substr(below.size() + 1), item.value});
    }
    return found;
}

// The architecture of dpkg's own stanza decides which one counts as native, so cases that begin
// with this text treat amd64 as native. The empty line at the end closes the stanza and lets
// another be appended directly.
const std::string dpkgItself = "Package: dpkg\nStatus: install ok installed\n"
                               "Architecture: amd64\nVersion: 1.21.22\n\n";

class PackageHistoryTest : public ::testing::Test {
protected:
    // The access structure keeps the addresses of two fixture members, so faults and clock changes
    // that a test makes later reach the readers without setting it up again.
    PackageHistoryTest() { access_ = {.files = &files_, .clock = &clock_}; }

    std::string dpkg() const { return tree_.path("var/lib/dpkg"); }
    std::string status() const { return dpkg() + "/status"; }

    FixtureTree tree_;
    FaultyFiles files_;
    ManualClock clock_;
    AO::SystemAccess access_;
};

// --- dpkg --------------------------------------------------------------------------------------

TEST_F(PackageHistoryTest, DpkgReportsThePackagesWhoseFilesAreOnDisk) {
    // A package counts when its status says its files are unpacked, whatever the wanted action:
    // "deinstall ok installed" is listed, "deinstall ok config-files" is not. Two separate rules
    // deal with architectures. "Multi-Arch: same" puts the architecture into the list file's name,
    // as in libc6:amd64.list, while a foreign architecture goes into the displayed name, as in
    // wine32:i386 with the plain wine32.list. Entries are expected in byte order of their paths,
    // so gcc-12-base comes before gcc-12, since '-' sorts before '.', and gcc before gcc12.
    const struct {
        const char* name;
        std::string status;
        std::vector<Entry> expected;
    } cases[] = {
        {"installed, held, deinstalled but still there, awaiting triggers, unpacked in an "
         "upgrade, left half-configured",
         dpkgItself + "Package: jq\nStatus: install ok installed\nVersion: 1.7.1-3\n\n"
                      "Package: held\nStatus: hold ok installed\nVersion: 2\n\n"
                      "Package: going\nStatus: deinstall ok installed\nVersion: 3\n\n"
                      "Package: waits\nStatus: install ok triggers-awaited\nVersion: 4\n\n"
                      "Package: pends\nStatus: install ok triggers-pending\nVersion: 5\n\n"
                      "Package: unpacked\nStatus: install ok unpacked\nVersion: 6\n\n"
                      "Package: halfconf\nStatus: install reinstreq half-configured\nVersion: 7\n",
         {{"dpkg", "info/dpkg.list", "1.21.22"},
          {"going", "info/going.list", "3"},
          {"halfconf", "info/halfconf.list", "7"},
          {"held", "info/held.list", "2"},
          {"jq", "info/jq.list", "1.7.1-3"},
          {"pends", "info/pends.list", "5"},
          {"unpacked", "info/unpacked.list", "6"},
          {"waits", "info/waits.list", "4"}}},
        {"files not (or not all) on disk",
         "Package: purged\nStatus: purge ok not-installed\nVersion: 1\n\n"
         "Package: conf\nStatus: deinstall ok config-files\nVersion: 1\n\n"
         "Package: half\nStatus: install reinstreq half-installed\nVersion: 1\n\n"
         "Package: nostatus\nVersion: 1\n\n"
         "Package: noversion\nStatus: install ok installed\n",
         {}},
        {"continuation lines, case-insensitive names, carriage returns, blank runs",
         "\n\npackage: tool\r\nSTATUS: install ok installed\r\nDescription: a tool\r\n"
         " Package: fake\r\n .\r\n Version: 9\r\nversion:  2.0-1 \r\n\r\n\n\n",
         {{"tool", "info/tool.list", "2.0-1"}}},
        {"two architectures of one package, a foreign one, one for all",
         dpkgItself + "Package: libc6\nStatus: install ok installed\nArchitecture: amd64\n"
                      "Multi-Arch: same\nVersion: 2.36-9\n\n"
                      "Package: libc6\nStatus: install ok installed\nArchitecture: i386\n"
                      "Multi-Arch: same\nVersion: 2.36-9\n\n"
                      "Package: wine32\nStatus: install ok installed\nArchitecture: i386\n"
                      "Multi-Arch: foreign\nVersion: 8.0\n\n"
                      "Package: tzdata\nStatus: install ok installed\nArchitecture: all\n"
                      "Multi-Arch: foreign\nVersion: 2024a\n\n",
         {{"dpkg", "info/dpkg.list", "1.21.22"},
          {"libc6", "info/libc6:amd64.list", "2.36-9"},
          {"libc6:i386", "info/libc6:i386.list", "2.36-9"},
          {"tzdata", "info/tzdata.list", "2024a"},
          {"wine32:i386", "info/wine32.list", "8.0"}}},
        {"without dpkg itself, the architecture most packages have is native",
         "Package: a\nStatus: install ok installed\nArchitecture: arm64\nVersion: 1\n\n"
         "Package: b\nStatus: install ok installed\nArchitecture: arm64\nVersion: 1\n\n"
         "Package: c\nStatus: install ok installed\nArchitecture: armhf\nVersion: 1\n\n",
         {{"a", "info/a.list", "1"}, {"b", "info/b.list", "1"}, {"c:armhf", "info/c.list", "1"}}},
        {"in dpkg's order by name, file lists sort otherwise; of a package listed twice the "
         "last stanza counts",
         dpkgItself + "Package: gcc\nStatus: install ok installed\nVersion: 1\n\n"
                      "Package: gcc-12\nStatus: install ok installed\nVersion: 2\n\n"
                      "Package: gcc-12-base\nStatus: install ok installed\nArchitecture: amd64\n"
                      "Multi-Arch: same\nVersion: 3\n\n"
                      "Package: gcc-12-base\nStatus: install ok installed\nArchitecture: i386\n"
                      "Multi-Arch: same\nVersion: 4\n\n"
                      "Package: gcc12\nStatus: install ok installed\nVersion: 5\n\n"
                      "Package: twice\nStatus: install ok installed\nVersion: 7\n\n"
                      "Package: twice\nStatus: install ok installed\nVersion: 6\n\n",
         {{"dpkg", "info/dpkg.list", "1.21.22"},
          {"gcc-12-base", "info/gcc-12-base:amd64.list", "3"},
          {"gcc-12-base:i386", "info/gcc-12-base:i386.list", "4"},
          {"gcc-12", "info/gcc-12.list", "2"},
          {"gcc", "info/gcc.list", "1"},
          {"gcc12", "info/gcc12.list", "5"},
          {"twice", "info/twice.list", "6"}}},
        {"an unterminated last stanza",
         "Package: last\nStatus: install ok installed\nVersion: 1.0",
         {{"last", "info/last.list", "1.0"}}},
        {"an empty file", "", {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        tree_.file("var/lib/dpkg/status", test.status);
        const MetadataReport report = AO::dpkgPackages(dpkg(), access_);
        // The scope names the status file itself, while the items' paths lie beside it under
        // info/. That is why entries() is given the folder and not the scope.
        EXPECT_EQ(report.scope, status());
        // Leaving out a stanza that has no version or whose files are gone is a normal result and
        // must not mark the report incomplete.
        EXPECT_TRUE(report.complete);
        EXPECT_EQ(report.issue, std::nullopt);
        EXPECT_EQ(entries(report, dpkg()), test.expected);
    }
}

// Each event of two readings of one package scope: its title and subtitle.
std::vector<std::string> packageEvents(const MetadataReport& before, const MetadataReport& after) {
    // Only the additional reports are filled in on both sides, so the events can come from nothing
    // but the two package reports.
    Snapshot from;
    from.additionalReports = std::vector<MetadataReport>{before};
    Snapshot to;
    to.additionalReports = std::vector<MetadataReport>{after};
    std::vector<std::string> shown;
    for (const Event& event : EventBuilder::build(from, to)) {
        shown.push_back(event.displayTitle() + " | " + event.displaySubtitle());
    }
    return shown;
}

TEST_F(PackageHistoryTest, APackageInEachDpkgStateBetweenTwoCaptures) {
    // The removed text keeps the old version 1.0-1 and never mentions 2.0-1, although the later
    // status file still gives that version for a package whose files are gone.
    const std::string changed = "tool Changed | dpkg · 1.0-1 → 2.0-1";
    const std::string removed = "tool Removed | dpkg · 1.0-1 → Not present";
    const struct {
        const char* status;
        std::string event;
    } cases[] = {
        {"install ok installed", changed},
        {"hold ok installed", changed},
        {"install ok triggers-pending", changed},
        {"install ok triggers-awaited", changed},
        {"install ok unpacked", changed},
        {"install reinstreq unpacked", changed},
        {"install ok half-configured", changed},
        {"install reinstreq half-configured", changed},
        {"install reinstreq half-installed", removed},
        {"deinstall ok config-files", removed},
        {"purge ok not-installed", removed},
    };
    tree_.file("var/lib/dpkg/status",
               dpkgItself + "Package: tool\nStatus: install ok installed\nVersion: 1.0-1\n");
    // This reading is taken once and every state below is compared with it, so the cases do not
    // build on one another.
    const MetadataReport before = AO::dpkgPackages(dpkg(), access_);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.status);
        tree_.file("var/lib/dpkg/status",
                   dpkgItself + "Package: tool\nStatus: " + test.status + "\nVersion: 2.0-1\n");
        // The list must hold exactly one event. The dpkg stanza is the same in both readings, so
        // this also shows that an unchanged package gives none.
        EXPECT_EQ(packageEvents(before, AO::dpkgPackages(dpkg(), access_)),
                  std::vector<std::string>{test.event});
    }

    // dpkg --unpack of an older version over an installed one, as APT leaves a batch meanwhile.
    tree_.file("var/lib/dpkg/status",
               dpkgItself + "Package: tool\nStatus: install ok unpacked\nVersion: 0.9-1\n");
    // A lower version is still shown as a change, with the versions in the order of the captures
    // and not sorted: 1.0-1 first, then 0.9-1.
    EXPECT_EQ(packageEvents(before, AO::dpkgPackages(dpkg(), access_)),
              std::vector<std::string>{"tool Changed | dpkg · 1.0-1 → 0.9-1"});
}

TEST_F(PackageHistoryTest, DpkgProblemsMakeTheReportIncompleteOrEmpty) {
    // This has to run before the status file is written below. Absence is a complete answer, in
    // contrast to the failures that follow, where nothing may be concluded about the packages.
    const MetadataReport missing = AO::dpkgPackages(dpkg(), access_);
    EXPECT_EQ(missing, (MetadataReport{status(), {}, true, std::nullopt}))
        << "no dpkg on this computer";

    tree_.file("var/lib/dpkg/status", dpkgItself);
    const MetadataReport incomplete{status(), {}, false, incompleteIssue(status())};
    files_.failPath("open", "/status", EACCES);
    // The folder is passed with a trailing slash, yet the expected scope and issue contain a
    // single one, so the reader has to normalise the path before using it.
    EXPECT_EQ(AO::dpkgPackages(dpkg() + "/", access_), incomplete);
    files_.clearFaults();
    // Here the file opens and the failure comes while its content is read. The fault set before
    // was cleared first, so that this one alone decides the result.
    files_.failCall("read", 1, EIO);
    EXPECT_EQ(AO::dpkgPackages(dpkg(), access_), incomplete);
    files_.clearFaults();

    // The clock jumps while the reader is at work and not before the call, so the time spent
    // inside it is what counts. Moving by exactly listingSeconds is already enough to be past the
    // deadline.
    files_.beforeNext("read", [&] { clock_.advance(AO::listingSeconds); });
    EXPECT_EQ(AO::dpkgPackages(dpkg(), access_), incomplete) << "past its deadline";
    std::stop_source stop;
    stop.request_stop();
    access_.stop = stop.get_token();
    EXPECT_EQ(AO::dpkgPackages(dpkg(), access_), incomplete) << "cancelled";
    // Without this reset the next reading would be incomplete because of the stop request, and the
    // check of the package limit would prove nothing.
    access_.stop = {};

    std::string many;
    // The loop includes packageLimit itself, so it writes p0 to p100000, one package more than
    // allowed. Going over the limit gives an incomplete report without items, not a list cut
    // short, since packages missing from a shortened list would look removed.
    for (std::size_t i = 0; i <= AO::packageLimit; ++i) {
        many += "Package: p" + std::to_string(i) + "\nStatus: install ok installed\nVersion: 1\n\n";
    }
    tree_.file("var/lib/dpkg/status", many);
    EXPECT_EQ(AO::dpkgPackages(dpkg(), access_), incomplete) << "100,001 packages";
}

TEST(DpkgStatusTest, ReadingStopsWhenAsked) {
    std::vector<std::string> names;
    // The callback's result says whether to go on. The stanza that answers false has already been
    // delivered, so b is in the list and c is not, and the reader returns false for a file not
    // read to its end. These stanzas have neither status nor version: the filtering seen in
    // dpkgPackages is not done at this level.
    const bool whole = PackageFiles::readDpkgStatus("Package: a\n\nPackage: b\n\nPackage: c\n",
                                                    [&](const PackageFiles::DpkgPackage& p) {
                                                        names.emplace_back(p.name);
                                                        return p.name != "b";
                                                    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

TEST(DpkgStatusTest, StanzasAreFoundWhereverTheirLinesFallInTheFile) {
    // Lines of many lengths around the 64 bytes the reader looks at together, stanzas ended by an
    // empty line or by one of blanks, moved through every position of such a block.
    std::string stanzas;
    std::vector<std::string> expected;
    // Stanza 9, for example, has nine letters of description, a continuation line " .xx" because 9
    // % 7 is 2, and a closing line of blanks because 9 divides by 3. Descriptions run from 0 to 69
    // letters, so some lines are shorter than a block and others span more than one.
    for (std::size_t i = 0; i < 70; ++i) {
        const std::string number = std::to_string(i);
        stanzas += "Package: p" + number + "\nDescription: " + std::string(i, 'd') + "\n ." +
                   std::string(i % 7, 'x') + "\nVersion: " + number + "\n" +
                   (i % 3 == 0 ? " \t\r\n" : "\n");
        expected.push_back("p" + number + " " + number);
    }
    // Each added newline moves the whole text by one byte. Shifts 0 to 63 put it at every offset
    // within a 64-byte block, and 64 would repeat the alignment of 0. The leading empty lines must
    // not produce stanzas of their own.
    for (std::size_t shift = 0; shift < 64; ++shift) {
        std::vector<std::string> read;
        PackageFiles::readDpkgStatus(
            std::string(shift, '\n') + stanzas, [&](const PackageFiles::DpkgPackage& p) {
                read.push_back(std::string(p.name) + " " + std::string(p.version));
                return true;
            });
        EXPECT_EQ(read, expected) << "after " << shift << " blank lines";
    }
}

// Reads the real database of the machine that runs the tests, through the default access instead
// of the fixture's. It covers content that no fixture imitates, so it can assert only that the
// report is complete and not empty.
TEST_F(PackageHistoryTest, ThisComputersDpkgDatabaseGivesACompleteReport) {
    if (!std::filesystem::exists("/var/lib/dpkg/status")) {
        GTEST_SKIP() << "no dpkg database here";
    }
    const MetadataReport report = AO::dpkgPackages("/var/lib/dpkg");
    // On failure the report's own issue text is printed, since the database that caused it belongs
    // to the machine and is not in the test.
    EXPECT_TRUE(report.complete) << report.issue.value_or("");
    EXPECT_FALSE(report.items.empty());
}

// --- Flatpak -----------------------------------------------------------------------------------

std::string metainfo(const std::string& release) {
    // The release carries a date, and the text is well-formed XML as a whole; a document that does
    // not parse yields no version at all.
    return "<component><releases>\n  <release version=\"" + release +
           "\" date=\"2024-01-01\"/>\n</releases></component>";
}

TEST_F(PackageHistoryTest, FlatpakReportsEachActiveDeployment) {
    const std::string installation = tree_.folder("flatpak");
    const std::string app = "app/org.example.Editor/x86_64/stable";
    // Two deployments of the same app lie side by side, and only the active link tells them apart.
    // The expected 2.0 shows that the link is followed; a reader that took the first folder would
    // report 1.0.
    tree_.file("flatpak/" + app + "/1111aaaa/files/share/metainfo/org.example.Editor.metainfo.xml",
               metainfo("1.0"));
    tree_.file("flatpak/" + app + "/2222bbbb/files/share/metainfo/org.example.Editor.metainfo.xml",
               metainfo("2.0"));
    tree_.symlink("flatpak/" + app + "/active", "2222bbbb");
    // This link sits among the architecture folders of the app but is not one of them. It must add
    // no entry, or the stable branch would be listed a second time.
    tree_.symlink("flatpak/app/org.example.Editor/current", "x86_64/stable");
    // This metadata lies in share/appdata under the .appdata.xml ending, not in share/metainfo,
    // and its version has to be found there as well.
    tree_.file("flatpak/app/org.example.Viewer/x86_64/beta/3333cccc/files/share/appdata/"
               "org.example.Viewer.appdata.xml",
               metainfo("0.9"));
    tree_.symlink("flatpak/app/org.example.Viewer/x86_64/beta/active", "3333cccc");
    const std::string commit = "0123456789abcdef0123456789abcdef";
    // A deployment without metadata falls back to its commit, cut to twelve characters:
    // 0123456789abcdef... is expected as 0123456789ab. The eight characters of 4444dddd below stay
    // whole.
    tree_.folder("flatpak/runtime/org.gnome.Platform/x86_64/46/" + commit + "/files");
    tree_.symlink("flatpak/runtime/org.gnome.Platform/x86_64/46/active", commit);
    // The same runtime and branch is installed for two architectures. Their names then spell out
    // the architecture, i386/23.08 and x86_64/23.08, where other entries leave that part empty, as
    // in org.gnome.Platform//46; otherwise both would have the same name.
    for (const char* arch : {"x86_64", "i386"}) {
        tree_.folder(std::string("flatpak/runtime/org.freedesktop.Platform.GL.default/") + arch +
                     "/23.08/4444dddd");
        tree_.symlink(std::string("flatpak/runtime/org.freedesktop.Platform.GL.default/") + arch +
                          "/23.08/active",
                      "4444dddd");
    }
    // There is no active link here, so this ref is not deployed and gives no entry. The repo and
    // .removed folders created next lie outside app and runtime and must not be taken for refs.
    tree_.folder("flatpak/runtime/org.example.Undeployed/x86_64/1/5555eeee");
    tree_.folder("flatpak/repo/objects");
    tree_.folder("flatpak/.removed/old");

    const MetadataReport report = AO::flatpakInstallation(installation + "/", access_);
    // The trailing slash given in the call is gone from the scope. Item paths are built on the
    // same form, which entries() relies on when it strips the prefix.
    EXPECT_EQ(report.scope, installation);
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(
        entries(report, installation),
        (std::vector<Entry>{
            {"org.example.Editor//stable", app, "2.0"},
            {"org.example.Viewer//beta", "app/org.example.Viewer/x86_64/beta", "0.9"},
            {"org.freedesktop.Platform.GL.default/i386/23.08",
             "runtime/org.freedesktop.Platform.GL.default/i386/23.08", "4444dddd"},
            {"org.freedesktop.Platform.GL.default/x86_64/23.08",
             "runtime/org.freedesktop.Platform.GL.default/x86_64/23.08", "4444dddd"},
            {"org.gnome.Platform//46", "runtime/org.gnome.Platform/x86_64/46", "0123456789ab"},
        }));

    const std::string missing = tree_.path("no-flatpak");
    EXPECT_EQ(AO::flatpakInstallation(missing, access_),
              (MetadataReport{missing, {}, true, std::nullopt}));
    // One folder that cannot be listed makes the whole installation incomplete. The other apps and
    // runtimes are dropped too, although they could still be read.
    files_.failPath("list", "/runtime/org.gnome.Platform", EACCES);
    EXPECT_EQ(AO::flatpakInstallation(installation, access_),
              (MetadataReport{installation, {}, false, incompleteIssue(installation)}));
}

TEST(MetainfoReleaseTest, TheNewestReleaseOutsideComments) {
    // Puts the given releases into an otherwise valid document, so a case that expects no version
    // fails to parse because of its own release lines and not because of the frame.
    const auto releases = [](const std::string& inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<component type=\"desktop\">\n"
               "  <id>org.example.App</id>\n  <releases>\n" +
               inner + "  </releases>\n</component>\n";
    };
    // The newest release wins wherever it stands in the list. A timestamp takes precedence over a
    // date on the same release: judged by its date, 1.2 would be the oldest of its three and 1.1
    // would win. Any dated release beats an undated one, so 4.0 is chosen over 5.0. Versions
    // decide only between equals and compare by number, with 1.10 above 1.9 and 1.10~rc1 below
    // 1.10. One unclosed tag gives no version, even though a version could be read before the
    // error.
    const struct {
        const char* name;
        std::string xml;
        std::optional<std::string> expected;
    } cases[] = {
        {"newest first, as AppStream asks",
         releases("<release version=\"2.0\" date=\"2024-03-01\"/>\n"
                  "<release version=\"1.0\" date=\"2023-01-01\"/>\n"),
         "2.0"},
        {"oldest first",
         releases("<release version=\"1.0\" date=\"2023-01-01\"/>\n"
                  "<release version=\"1.5\" date=\"2023-06-30\"/>\n"
                  "<release version=\"2.0\" date=\"2024-03-01\"/>\n"),
         "2.0"},
        {"a release commented out before the real ones",
         releases("<!-- <release version=\"9.9\" date=\"2030-01-01\"/> -->\n"
                  "<release version=\"2.0\" date=\"2024-03-01\"/>\n"),
         "2.0"},
        {"timestamps, and a timestamp beside a date",
         releases("<release version=\"1.1\" timestamp=\"1700000000\"/>\n"
                  "<release version=\"1.2\" timestamp=\"1710000000\" date=\"2020-01-01\"/>\n"
                  "<release version=\"1.0\" date=\"2023-01-01\"/>\n"),
         "1.2"},
        {"a date with a time of day",
         releases("<release version=\"3.1\" date=\"2024-05-01T08:00:00Z\"/>\n"
                  "<release version=\"3.0\" date=\"2024-05-01T07:00:00Z\"/>\n"),
         "3.1"},
        {"no dates: by version order",
         releases("<release version=\"1.9\"/>\n<release version=\"1.10\"/>\n"
                  "<release version=\"1.10~rc1\"/>\n"),
         "1.10"},
        {"a dated release outranks undated ones",
         releases("<release version=\"5.0\"/>\n<release version=\"4.0\" date=\"2024-01-01\"/>"),
         "4.0"},
        {"the same date: the higher version",
         releases("<release version=\"2.0.1\" date=\"2024-01-01\"/>\n"
                  "<release version=\"2.0.2\" date=\"2024-01-01\"/>\n"),
         "2.0.2"},
        {"releases with a description, attributes on several lines",
         releases("<release\n   version='7.2'\n   date='2024-02-02'>\n<description><p>Fixes</p>"
                  "</description>\n</release>\n<release version='7.1' date='2024-01-01'/>\n"),
         "7.2"},
        {"a release without a version is passed over",
         releases("<release date=\"2025-01-01\"/>\n<release version=\"\" date=\"2025-01-01\"/>"
                  "<release version=\"1.0\" date=\"2020-01-01\"/>\n"),
         "1.0"},
        {"a <release> elsewhere than in <releases>",
         "<component><description><release version=\"9\"/></description>"
         "<releases><release version=\"1\"/></releases></component>",
         "1"},
        {"no releases", "<component><releases/></component>", std::nullopt},
        {"not well-formed", releases("<release version=\"2.0\" date=\"2024-03-01\">\n"),
         std::nullopt},
        {"not XML", "version: 1.0", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& test : cases) {
        // The comparison also covers the absent result, so a case expecting no version fails if an
        // empty string is returned instead.
        EXPECT_EQ(PackageFiles::metainfoRelease(test.xml), test.expected) << test.name;
    }
}

TEST_F(PackageHistoryTest, AFlatpakListingItsReleasesOldestFirstShowsTheNewest) {
    const std::string installation = tree_.folder("flatpak");
    const std::string app = "app/org.example.Notes/x86_64/stable";
    // Carries the release rules through the installation reader. The commented-out 3.0 and the
    // first listed 1.0 are the two wrong answers a plain text search would give; 2.4 needs both
    // the parsing and the comparison of dates.
    tree_.file("flatpak/" + app + "/abcd/files/share/metainfo/org.example.Notes.metainfo.xml",
               "<component><releases>\n"
               "  <!-- <release version=\"3.0\" date=\"2025-01-01\"/> -->\n"
               "  <release version=\"1.0\" date=\"2023-01-01\"/>\n"
               "  <release version=\"2.4\" date=\"2024-06-01\"/>\n"
               "</releases></component>");
    tree_.symlink("flatpak/" + app + "/active", "abcd");
    EXPECT_EQ(entries(AO::flatpakInstallation(installation, access_), installation),
              (std::vector<Entry>{{"org.example.Notes//stable", app, "2.4"}}));
}

// --- Snap --------------------------------------------------------------------------------------

TEST_F(PackageHistoryTest, SnapReportsTheCurrentRevisionOfEachSnap) {
    const std::string snapFolder = tree_.folder("snap");
    // The version is quoted in the YAML but expected without its quotes, followed by the revision:
    // 20240111 (1122). The revision comes from the target of the current link, so the other
    // folder, 1033, plays no part.
    tree_.file("snap/core22/1122/meta/snap.yaml",
               "name: core22\nversion: '20240111'\nsummary: Runtime\n");
    tree_.folder("snap/core22/1033/meta");
    tree_.symlink("snap/core22/current", "1122");
    // This file has no version line, so the value is the revision alone in brackets, (x1). Compare
    // the next test, where the file itself is absent and the value reads "revision 7".
    tree_.file("snap/hello/x1/meta/snap.yaml", "name: hello\n");
    tree_.symlink("snap/hello/current", "x1");
    // None of the next three has a current link: a folder of commands, a plain file and a snap
    // with a revision but no link. They are passed over without making the report incomplete.
    tree_.folder("snap/bin");
    tree_.file("snap/README", "x");
    tree_.folder("snap/disabled/12/meta");

    const MetadataReport report = AO::snaps(snapFolder, access_);
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(
        entries(report, snapFolder),
        (std::vector<Entry>{{"core22", "core22", "20240111 (1122)"}, {"hello", "hello", "(x1)"}}));

    // A snap.yaml that exists but cannot be opened is a failure for the whole report, whereas one
    // that does not exist only means the snap is not mounted.
    files_.failPath("open", "/hello/current/meta/snap.yaml", EACCES);
    EXPECT_EQ(AO::snaps(snapFolder, access_),
              (MetadataReport{snapFolder, {}, false, incompleteIssue(snapFolder)}))
        << "a snap.yaml that is there but cannot be read";
}

TEST_F(PackageHistoryTest, AnUnmountedSnapIsAnEntryOfItsOwnAndTheOthersAreCompared) {
    const std::string snapFolder = tree_.folder("snap");
    // Puts a snap at a revision and points its current link there. Without a version only the
    // revision's folder is made, which is how an unmounted snap looks. Nothing is deleted from a
    // folder that is already there, so a snap.yaml written earlier would survive such a call.
    const auto install = [&](const std::string& name, const std::string& revision,
                             std::optional<std::string> version) {
        if (version) {
            tree_.file("snap/" + name + "/" + revision + "/meta/snap.yaml",
                       "name: " + name + "\nversion: " + *version + "\n");
        } else {
            tree_.folder("snap/" + name + "/" + revision); // not mounted
        }
        // A link cannot be created over an existing one, so the old one goes first. This removes
        // the link and not its target, and does nothing on a snap's first installation.
        std::filesystem::remove(tree_.path("snap/" + name + "/current"));
        tree_.symlink("snap/" + name + "/current", revision);
    };
    // The steps build on each other, and the events listed are those between the step before and
    // this one, so their order matters. A change needs a different revision: broken going from
    // unmounted 8 to mounted 1.0 (8) alters the value but gives no event. Once the revision
    // differs, each side is shown as it was read, as in "revision 4100 → 127.0 (4200)".
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> events;
    } steps[] = {
        {"firefox and core22, broken not mounted",
         [&] {
             install("firefox", "4000", "125.0");
             install("core22", "1122", "20240111");
             install("broken", "7", std::nullopt);
         },
         {}},
        {"firefox refreshed, vlc installed, core22 removed; broken still not mounted",
         [&] {
             install("firefox", "4100", "126.0");
             install("vlc", "3777", "3.0.20");
             std::filesystem::remove_all(tree_.path("snap/core22"));
         },
         {"core22 Removed | Snap · 20240111 (1122) → Not present",
          "firefox Changed | Snap · 125.0 (4000) → 126.0 (4100)",
          "vlc Installed | Snap · 3.0.20 (3777)"}},
        {"broken refreshed to another revision that is not mounted either",
         [&] { install("broken", "8", std::nullopt); },
         {"broken Changed | Snap · revision 7 → revision 8"}},
        // Mounted or unmounted at the same revision, nothing was installed.
        {"broken mounted at last", [&] { install("broken", "8", "1.0"); }, {}},
        {"firefox unmounted at its revision",
         [&] {
             // The meta folder has to go before install is called, because install without a
             // version leaves an existing snap.yaml in place and firefox would still look mounted.
             std::filesystem::remove_all(tree_.path("snap/firefox/4100/meta"));
             install("firefox", "4100", std::nullopt);
         },
         {}},
        {"firefox mounted again and refreshed",
         [&] { install("firefox", "4200", "127.0"); },
         {"firefox Changed | Snap · revision 4100 → 127.0 (4200)"}},
    };
    // Empty until the first step has run. That step only sets the starting point, so its empty
    // event list is not compared with anything.
    std::optional<MetadataReport> before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        MetadataReport after = AO::snaps(snapFolder, access_);
        // The unmounted snap must not make the report incomplete; otherwise no comparison would be
        // made and the changes of the other snaps would be lost.
        EXPECT_TRUE(after.complete);
        if (before) {
            EXPECT_EQ(packageEvents(*before, after), step.events);
        }
        before = std::move(after);
    }
}

// --- collection and events ---------------------------------------------------------------------

TEST_F(PackageHistoryTest, TwoCapturesGiveInstalledChangedAndRemovedEvents) {
    const std::string home = tree_.folder("home");
    // The user's Flatpak folder is given relative to the home folder, the other places as full
    // paths. Neither the cellar nor the user's folder is ever created, which the next two checks
    // depend on.
    access_.packages = {.cellars = {tree_.path("Cellar")},
                        .dpkgFolder = dpkg(),
                        .systemFlatpak = tree_.path("flatpak"),
                        .userFlatpak = ".local/share/flatpak",
                        .snapFolder = tree_.path("snap")};
    tree_.file("var/lib/dpkg/status",
               dpkgItself + "Package: libfoo\nStatus: install ok installed\nVersion: 1:1.2-1\n\n"
                            "Package: old-tool\nStatus: install ok installed\nVersion: 0.9\n");
    const std::string runtime = "flatpak/runtime/org.gnome.Platform/x86_64/46";
    tree_.file(runtime + "/aaaa/files/share/metainfo/org.gnome.Platform.metainfo.xml",
               metainfo("46.1"));
    tree_.symlink(runtime + "/active", "aaaa");
    tree_.file("snap/firefox/4000/meta/snap.yaml", "version: 125.0\n");
    tree_.symlink("snap/firefox/current", "4000");

    // Only managers whose place exists are named, so Homebrew is left out even though a cellar is
    // configured.
    EXPECT_EQ(AO::packageManagersFound(home, access_),
              (std::vector<std::string>{"dpkg", "Flatpak", "Snap"}));
    Snapshot from;
    from.additionalReports = AO::collect(true, false, {}, home, access_);
    // A missing cellar still gets a report, while the missing Flatpak folder of the user gets
    // none, which makes four and not five.
    ASSERT_EQ(from.additionalReports->size(), 4u) << "a cellar, dpkg, one Flatpak folder, Snap";

    // The second state has all three kinds of difference at once: libfoo has a new version,
    // old-tool is gone and ripgrep is new.
    tree_.file("var/lib/dpkg/status",
               dpkgItself +
                   "Package: libfoo\nStatus: install ok installed\nVersion: 1:1.3-1\n\n"
                   "Package: ripgrep\nStatus: install ok installed\nVersion: 2:14.1.0-1\n");
    tree_.file(runtime + "/bbbb/files/share/metainfo/org.gnome.Platform.metainfo.xml",
               metainfo("46.2"));
    // The old deployment aaaa stays on disk, so the move from 46.1 to 46.2 can be seen only
    // through the active link. The snap below is switched in the same way.
    std::filesystem::remove(tree_.path(runtime + "/active"));
    tree_.symlink(runtime + "/active", "bbbb");
    tree_.file("snap/firefox/4100/meta/snap.yaml", "version: 126.0\n");
    std::filesystem::remove(tree_.path("snap/firefox/current"));
    tree_.symlink("snap/firefox/current", "4100");
    Snapshot to;
    to.additionalReports = AO::collect(true, false, {}, home, access_);

    // Captures without an inventory cannot tell which dpkg packages and snaps ship applications;
    // a Flatpak runtime is known to be none.
    using Shown = std::tuple<std::string, std::string, EventCategory>;
    constexpr EventCategory applications = EventCategory::applications;
    std::vector<Shown> shown;
    // The category is collected along with the text, because the two strings would not reveal a
    // runtime filed under applications.
    for (const Event& event : EventBuilder::build(from, to)) {
        shown.emplace_back(event.displayTitle(), event.displaySubtitle(), event.category);
    }
    // The events come grouped by manager, dpkg, Flatpak, then Snap, and by name within dpkg. An
    // epoch is the part before the colon, so 1:1.2-1 is shown as 1.2-1 and 2:14.1.0-1 as 14.1.0-1.
    EXPECT_EQ(shown, (std::vector<Shown>{
                         // dpkg's epochs are left out of the versions shown.
                         {"libfoo Changed", "dpkg · 1.2-1 → 1.3-1", applications},
                         {"old-tool Removed", "dpkg · 0.9 → Not present", applications},
                         {"ripgrep Installed", "dpkg · 14.1.0-1", applications},
                         {"org.gnome.Platform//46 Changed", "Flatpak · 46.1 → 46.2",
                          EventCategory::system},
                         {"firefox Changed", "Snap · 125.0 (4000) → 126.0 (4100)", applications},
                     }));
}

// The manager must be set by the reader that made the item. These paths hold no hint such as
// Cellar or flatpak, so a manager guessed from the path could not satisfy all four cases.
TEST_F(PackageHistoryTest, EachReaderNamesItsPackageManager) {
    // Fixture places whose names say nothing of their manager.
    tree_.file("db/status", dpkgItself);
    tree_.folder("cellar/wget/1.24");
    tree_.folder("installation/app/org.example.App/x86_64/stable/aaaa");
    tree_.symlink("installation/app/org.example.App/x86_64/stable/active", "aaaa");
    tree_.file("snaps/hello/1/meta/snap.yaml", "version: 2.10\n");
    tree_.symlink("snaps/hello/current", "1");
    using Manager = ObservedMetadata::PackageManager;
    // The reports are read while this table is being initialised, so the fixture files above have
    // to exist before it.
    const struct {
        MetadataReport report;
        Manager manager;
        std::string_view shown;
    } cases[] = {
        {AO::dpkgPackages(tree_.path("db"), access_), Manager::dpkg, "dpkg"},
        {AO::cellar(tree_.path("cellar"), access_), Manager::homebrew, "Homebrew"},
        {AO::flatpakInstallation(tree_.path("installation"), access_), Manager::flatpak, "Flatpak"},
        {AO::snaps(tree_.path("snaps"), access_), Manager::snap, "Snap"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.report.scope);
        // Stops the test here if the count is wrong, since the lines below index the first item.
        ASSERT_EQ(test.report.items.size(), 1u);
        EXPECT_EQ(test.report.items[0].kind, Kind::package);
        EXPECT_EQ(test.report.items[0].manager, test.manager);
        EXPECT_EQ(test.report.items[0].packageManager(), test.shown);
    }
}

TEST(PackageManagerTest, AStoredEntryIsGivenTheManagerItsPathIsKeptAt) {
    // Where no manager was stored, the path decides, and whatever matches no known place counts as
    // Homebrew, including "/p" and an empty path. The Cellar entry named info checks that a last
    // part called info is not mistaken for dpkg's info folder.
    const struct {
        const char* path;
        std::string_view manager;
    } cases[] = {
        {"/opt/homebrew/Cellar/wget", "Homebrew"},
        {"/home/linuxbrew/.linuxbrew/Cellar/info", "Homebrew"},
        {"/var/lib/dpkg/info/libc6:i386.list", "dpkg"},
        {"/var/lib/dpkg/info/app.list", "dpkg"},
        {"/var/lib/flatpak/app/org.example.App/x86_64/stable", "Flatpak"},
        {"/home/me/.local/share/flatpak/runtime/org.gnome.Platform/x86_64/46", "Flatpak"},
        {"/snap/core22", "Snap"},
        {"/p", "Homebrew"},
        {"", "Homebrew"},
    };
    for (const auto& test : cases) {
        // The path goes into the JSON text unescaped, so the paths in the table must not contain
        // quotes or backslashes. The stored kind is homebrew for every manager and decodes to the
        // general package kind.
        const auto stored =
            decodeJson<ObservedMetadata>(R"({"kind":"homebrew","path":")" + std::string(test.path) +
                                         R"(","name":"x","value":"1"})");
        EXPECT_EQ(stored.kind, Kind::package);
        EXPECT_EQ(stored.packageManager(), test.manager) << test.path;
    }
    // The manager is no stored field: entries that differ only in it are the same entry.
    ObservedMetadata snap = ObservedMetadata::package(ObservedMetadata::PackageManager::snap,
                                                      "/fixture/hello", "hello", "1");
    EXPECT_EQ(snap, ObservedMetadata::make(Kind::package, "/fixture/hello", "hello", "1"));
    // A snap is written with the kind homebrew and without any member for its manager. The text is
    // compared exactly, so the order of the members counts too.
    EXPECT_EQ(encodeJson(snap), R"({"kind":"homebrew","path":"/fixture/hello","name":"hello",)"
                                R"("value":"1"})");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
