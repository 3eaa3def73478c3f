/*
 * Tests the extra history sources: Homebrew cellars, diagnostic and crash folders, core dumps and
 * selected configuration files. Each reader gets a path and a SystemAccess and returns a
 * MetadataReport, which says whether its items are complete. The fixture tests build a file tree,
 * inject errors or actions through FaultyFiles and ManualClock, and compare whole reports, so that
 * a missing source, a vanished entry and a failed read stay distinct. The last tests collect from
 * several sources at once and turn two captures into changes.
 */
#include "core/capture/AdditionalObservations.h"

#include "core/capture/CrashReportName.h"
#include "core/capture/DiagnosticReportEntry.h"
#include "core/platform/Sha256.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = ObservedMetadata::Kind;
namespace AO = AdditionalObservations;

std::string incompleteIssue(const std::string& scope) {
    return "Additional history: could not completely inspect " + scope +
           ". No comparison was made.";
}

// Runs action just before the nth call of operation from now on (1 = the next one).
void beforeCall(FaultyFiles& files, const std::string& operation, int nth,
                std::function<void()> action) {
    // beforeNext takes an action for the next call, so a later call is reached by arming again
    // from inside each action: with nth 3 the next call arms 2, the one after arms 1, and the
    // third runs the action. files is captured by reference and must outlive the armed calls.
    if (nth <= 1) {
        files.beforeNext(operation, std::move(action));
        return;
    }
    files.beforeNext(operation, [&files, operation, nth, action] {
        beforeCall(files, operation, nth - 1, action);
    });
}

void append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

class ExtraHistorySourcesTest : public ::testing::Test {
protected:
    // The pointers lead to members of this fixture, so access_ is valid for the length of one
    // test. Fields not named here take their defaults; tests set stop, stamps and packages as they
    // need them.
    ExtraHistorySourcesTest() { access_ = {.files = &files_, .clock = &clock_}; }

    std::string cellarPath() const { return tree_.path("Cellar"); }

    ObservedMetadata formula(const std::string& name, const std::string& versions) const {
        return ObservedMetadata::make(Kind::package, cellarPath() + "/" + name, name, versions);
    }

    MetadataReport complete(const std::string& scope, std::vector<ObservedMetadata> items) const {
        return {scope, std::move(items), true, std::nullopt};
    }

    // An incomplete report carries no items, not even those read before the trouble. A partial
    // list would make the rest look removed when two captures are compared.
    MetadataReport incomplete(const std::string& scope) const {
        return {scope, {}, false, incompleteIssue(scope)};
    }

    FixtureTree tree_;
    FaultyFiles files_;
    ManualClock clock_;
    AO::SystemAccess access_;
};

// --- the cellars -----------------------------------------------------------------------------

TEST_F(ExtraHistorySourcesTest, CellarListsFormulaeWithTheirVersionFolders) {
    tree_.folder("Cellar/wget/1.9.0");
    tree_.folder("Cellar/wget/1.10.0");
    tree_.file("Cellar/wget/INSTALL_RECEIPT.json", "{}");
    tree_.folder("Cellar/jq/.hidden-version");
    tree_.file("Cellar/only-files/readme", "x");
    tree_.folder("Cellar/only-links/real");
    // The first link's target is removed right after, so it dangles; the second leads to a real
    // folder. Neither counts as a version, which leaves only-links with none, and a formula
    // without versions is left out.
    tree_.symlink("Cellar/only-links/1.0", "real");
    std::filesystem::remove(tree_.path("Cellar/only-links/real"));
    tree_.symlink("Cellar/only-links/2.0", tree_.folder("elsewhere/2.0"));
    tree_.folder("Cellar/empty");
    tree_.file("Cellar/plain-file", "x");
    tree_.folder("Cellar/.hidden-formula/1.0");
    tree_.symlink("Cellar/linked-formula", tree_.folder("elsewhere/linked/1.0"));
    tree_.folder("Cellar/Zed/1.0");
    tree_.folder("Cellar/caf\xff/2.0"); // a name that is not UTF-8 stays as bytes

    // Names and versions are in byte order: capital Z comes before c, and 1.10.0 before 1.9.0
    // because the character 1 sorts before 9.
    EXPECT_EQ(AO::cellar(cellarPath(), access_),
              complete(cellarPath(),
                       {formula("Zed", "1.0"), formula("caf\xff", "2.0"),
                        formula("jq", ".hidden-version"), formula("wget", "1.10.0, 1.9.0")}));
}

TEST_F(ExtraHistorySourcesTest, CellarProblemsMakeTheReportIncompleteOrEmpty) {
    tree_.folder("Cellar/wget/1.0");
    const std::string linked = tree_.symlink("LinkedCellar", cellarPath());
    const std::string missing = tree_.path("Missing/Cellar");

    // A link in place of the cellar itself is refused even though it leads to a readable cellar,
    // whereas a missing path is a complete, empty answer.
    EXPECT_EQ(AO::cellar(linked, access_), incomplete(linked));
    EXPECT_EQ(AO::cellar(missing, access_), complete(missing, {}));
    const std::string empty = tree_.folder("EmptyCellar");
    EXPECT_EQ(AO::cellar(empty, access_), complete(empty, {}));
    EXPECT_EQ(AO::cellar(cellarPath() + "/", access_),
              complete(cellarPath(), {formula("wget", "1.0")}))
        << "the scope has no trailing slash";

    files_.failPath("list", cellarPath(), EACCES);
    EXPECT_EQ(AO::cellar(cellarPath(), access_), incomplete(cellarPath()));
    files_.clearFaults();

    // The path part picks out the formula, so the cellar itself is still examined and listed. One
    // entry that fails with something other than missing is enough to void the whole report.
    files_.failPath("status", "/wget", EACCES);
    EXPECT_EQ(AO::cellar(cellarPath(), access_), incomplete(cellarPath()))
        << "an entry that cannot be examined";
    files_.clearFaults();

    files_.failPath("list", "/wget", EACCES);
    EXPECT_EQ(AO::cellar(cellarPath(), access_), incomplete(cellarPath()))
        << "a formula whose versions cannot be listed";
    files_.clearFaults();

    // The cellar disappears between its status and its listing.
    files_.failPath("list", cellarPath(), ENOENT);
    EXPECT_EQ(AO::cellar(cellarPath(), access_), complete(cellarPath(), {}));
}

TEST_F(ExtraHistorySourcesTest, VanishedEntriesAreLeftOutAndTheRestReported) {
    tree_.folder("Cellar/gone/1.0");
    tree_.folder("Cellar/jq/1.7");
    tree_.folder("Cellar/wget/1.0");
    tree_.folder("Cellar/wget/2.0");

    // The second status call is the first entry's ("gone", listed in byte order): remove it just
    // before, as if it were uninstalled between the listing and its examination.
    beforeCall(files_, "status", 2,
               [&] { std::filesystem::remove_all(tree_.path("Cellar/gone")); });
    EXPECT_EQ(AO::cellar(cellarPath(), access_),
              complete(cellarPath(), {formula("jq", "1.7"), formula("wget", "1.0, 2.0")}));

    // The tree is not touched here: the injected code alone makes a path look gone, so jq 1.7 and
    // wget 1.0 and 2.0 are the starting point of every row. Losing the version folder 1.0 leaves
    // wget with 2.0, while losing its own folder drops jq altogether.
    const struct {
        const char* situation;
        const char* operation;
        const char* pathPart;
        std::vector<ObservedMetadata> expected;
    } vanishings[] = {
        {"a formula folder gone before its versions are listed",
         "list",
         "/jq",
         {formula("wget", "1.0, 2.0")}},
        {"a formula folder replaced by a file", "list", "/jq", {formula("wget", "1.0, 2.0")}},
        {"a version folder gone before its status is read",
         "status",
         "/wget/1.0",
         {formula("jq", "1.7"), formula("wget", "2.0")}},
        {"an entry whose status reports it missing",
         "status",
         "/jq",
         {formula("wget", "1.0, 2.0")}},
    };
    // The codes belong to the rows above by position, so a new row needs one here at the same
    // index. ENOTDIR is what listing a path gives once a file has taken its place.
    const int codes[] = {ENOENT, ENOTDIR, ENOENT, ENOENT};
    for (std::size_t i = 0; i < std::size(vanishings); ++i) {
        SCOPED_TRACE(vanishings[i].situation);
        files_.clearFaults();
        files_.failPath(vanishings[i].operation, vanishings[i].pathPart, codes[i]);
        EXPECT_EQ(AO::cellar(cellarPath(), access_),
                  complete(cellarPath(), vanishings[i].expected));
    }
}

TEST_F(ExtraHistorySourcesTest, ListingReadsAtMostFiveThousandVisibleEntries) {
    for (int i = 0; i < 5000; ++i) {
        tree_.file("Cellar/file" + std::to_string(i), "");
    }
    tree_.file("Cellar/.hidden", "");
    EXPECT_EQ(AO::cellar(cellarPath(), access_), complete(cellarPath(), {}))
        << "5,000 visible entries and a hidden one";

    tree_.file("Cellar/one-more", "");
    // Counting from here shows when the limit strikes: 5,001 visible names end the listing before
    // any entry's status is read, at the cost of a single call. Cutting the list off at the limit
    // would instead lose names silently.
    const int statusCalls = files_.calls("status");
    EXPECT_EQ(AO::cellar(cellarPath(), access_), incomplete(cellarPath()));
    EXPECT_EQ(files_.calls("status"), statusCalls + 1) << "only the cellar itself is examined";
}

TEST_F(ExtraHistorySourcesTest, ListingStopsAtItsDeadlineOrWhenCancelled) {
    tree_.folder("Cellar/a/1.0");
    tree_.folder("Cellar/b/1.0");

    // Status calls: the cellar, entry "a", a's version, entry "b". The clock moves while "a" is
    // examined; "b" is checked against the deadline set when the folder was listed.
    const struct {
        double advance;
        bool complete;
    } deadlines[] = {{2.999, true}, {3.0, false}};
    for (const auto& deadline : deadlines) {
        SCOPED_TRACE(deadline.advance);
        // Status call 2 is entry a, so the clock moves after the deadline was set. An advance of
        // 2.999 seconds still passes and exactly 3.0 does not: the deadline itself is already too
        // late.
        beforeCall(files_, "status", 2, [&] { clock_.advance(deadline.advance); });
        const MetadataReport report = AO::cellar(cellarPath(), access_);
        EXPECT_EQ(report.complete, deadline.complete);
        EXPECT_EQ(report.items.size(), deadline.complete ? 2u : 0u);
    }

    std::stop_source stop;
    access_.stop = stop.get_token();
    // The stop arrives while entry a is being examined; nothing gathered up to then is reported.
    // The token stays stopped, so the calls after this one begin cancelled.
    beforeCall(files_, "status", 2, [&] { stop.request_stop(); });
    EXPECT_EQ(AO::cellar(cellarPath(), access_), incomplete(cellarPath()));

    EXPECT_EQ(AO::cellar(cellarPath(), access_), incomplete(cellarPath()))
        << "already cancelled before the first entry";
    EXPECT_EQ(AO::cellar(tree_.path("none"), access_), complete(tree_.path("none"), {}))
        << "a missing folder needs no entry to be examined";
}

// --- diagnostic reports ------------------------------------------------------------------------

struct DiagnosticNameCase {
    std::string name;
    std::optional<std::string> reportType;
    std::optional<std::string> application;
    std::string value;
};

TEST(DiagnosticReportEntryTest, NamesGiveTypeApplicationAndValue) {
    // The application is the text before a full date, without the separator: App-1-2024-05-01
    // gives App-1. A date at the start leaves none, and 2024-05-1 is no full date, so kernel gets
    // no application either. The type comes from the extension in upper or lower case, which the
    // value holds in lower case. A row without a type is a name that must be refused.
    const std::vector<DiagnosticNameCase> cases = {
        {"ExampleApp-2024-05-01-10-15-00.ips", "Diagnostic report", "ExampleApp", "ips"},
        {"ExampleApp-2024-05-01-10-15-00.IPS", "Diagnostic report", "ExampleApp", "ips"},
        {"2024-05-01-ExampleApp.crash", "Crash report", std::nullopt, "crash"},
        {"_2024_05_01.hang", "Hang report", std::nullopt, "hang"},
        {"Editor Helper_2024_05_01-120000_host.spin", "Sample report", "Editor Helper", "spin"},
        {"kernel-2024-05-1.diag", "Diagnostic report", std::nullopt, "diag"},
        {"a-b-2024-05-01.Crash", "Crash report", "a-b", "crash"},
        {"App-1-2024-05-01.ips", "Diagnostic report", "App-1", "ips"},
        {"App-\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-05-01.ips", "Diagnostic report", "App", "ips"},
        {"Bad\xff-2024-05-01.ips", "Diagnostic report", "Bad\xff", "ips"},
        {"report.txt", std::nullopt, std::nullopt, ""},
        {"crash", std::nullopt, std::nullopt, ""},
        {"report.ips.txt", std::nullopt, std::nullopt, ""},
        {"report.", std::nullopt, std::nullopt, ""},
    };
    for (const DiagnosticNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = diagnosticReportEntry("/r/" + c.name, c.name);
        ASSERT_EQ(entry.has_value(), c.reportType.has_value());
        if (!entry) {
            continue;
        }
        ObservedMetadata expected =
            ObservedMetadata::make(Kind::diagnostic, "/r/" + c.name, c.name, c.value);
        expected.reportType = c.reportType;
        expected.inferredApplication = c.application;
        EXPECT_EQ(*entry, expected);
    }
}

TEST_F(ExtraHistorySourcesTest, DiagnosticFolderListsReportFilesOnly) {
    const std::string folder = tree_.folder("Library/Logs/DiagnosticReports");
    tree_.file("Library/Logs/DiagnosticReports/Editor-2024-05-01-101500.ips", "{}");
    tree_.file("Library/Logs/DiagnosticReports/Agent_2024-05-02-080000.crash", "x");
    tree_.file("Library/Logs/DiagnosticReports/notes.txt", "x");
    // A folder with a report's name, a report inside a subfolder, a hidden one and a link to a
    // report are left out; the link would otherwise report the same file twice.
    tree_.folder("Library/Logs/DiagnosticReports/Folder.crash");
    tree_.file("Library/Logs/DiagnosticReports/Retired/Old-2023-01-01.ips", "x");
    tree_.file("Library/Logs/DiagnosticReports/.Hidden-2024-05-01.ips", "x");
    tree_.symlink("Library/Logs/DiagnosticReports/Link-2024-05-01.ips",
                  folder + "/Editor-2024-05-01-101500.ips");

    const MetadataReport report = AO::diagnosticReports(folder, access_);

    ASSERT_TRUE(report.complete);
    std::vector<std::string> names;
    for (const ObservedMetadata& item : report.items) {
        names.push_back(item.name);
        EXPECT_EQ(item.kind, Kind::diagnostic);
        EXPECT_EQ(item.path, folder + "/" + item.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Agent_2024-05-02-080000.crash",
                                               "Editor-2024-05-01-101500.ips"}));
    EXPECT_EQ(report.items[0].inferredApplication, "Agent");
}

// --- Linux crash folders -----------------------------------------------------------------------

struct CrashNameCase {
    std::string name;
    std::optional<std::string> application; // nullopt with `accepted` false: no entry at all
    bool accepted = true;
};

TEST(CrashReportNameTest, ApportReportsNameTheirProgram) {
    // The name is a program path with underscores for slashes, a user number and .crash. Since a
    // program may hold underscores itself, _usr_bin_update_manager has to give update_manager and
    // not manager, while _usr_lib_firefox-esr_firefox-esr gives its last part. Only the last
    // number is dropped, so python3.11.1000 leaves python3.11. A name like _usr_bin_ with nothing
    // after it gives an entry without a program.
    const std::vector<CrashNameCase> cases = {
        {"_usr_bin_gedit.1000.crash", "gedit"},
        {"_usr_bin_update_manager.1000.crash", "update_manager"},
        {"_usr_libexec_gnome-shell-calendar-server.1000.crash", "gnome-shell-calendar-server"},
        {"_usr_local_bin_tool.0.crash", "tool"},
        {"_usr_lib_firefox-esr_firefox-esr.1000.crash", "firefox-esr"},
        {"_opt_google_chrome_chrome.1000.crash", "chrome"},
        {"_usr_bin_python3.11.1000.crash", "python3.11"},
        {"_usr_bin_gedit.crash", "gedit"},
        {"linux-image-6.1.0-18-amd64.0.crash", "linux-image-6.1.0-18-amd64"},
        {"_usr_bin_.1000.crash", std::nullopt},
        {"_usr_lib_.1000.crash", std::nullopt},
        {".crash", std::nullopt},
        {"_usr_bin_bad\xff.1000.crash", "bad\xff"},
        {"_usr_bin_gedit.1000.upload", std::nullopt, false},
        {"_usr_bin_gedit.1000.CRASH", std::nullopt, false},
        {"_usr_bin_gedit.1000.crash.lock", std::nullopt, false},
    };
    for (const CrashNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = CrashReportName::apportReport("/var/crash/" + c.name, c.name);
        ASSERT_EQ(entry.has_value(), c.accepted);
        if (!entry) {
            continue;
        }
        ObservedMetadata expected =
            ObservedMetadata::make(Kind::diagnostic, "/var/crash/" + c.name, c.name, "crash");
        expected.reportType = "Crash report";
        expected.inferredApplication = c.application;
        EXPECT_EQ(*entry, expected);
    }
}

TEST(CrashReportNameTest, CoreDumpsNameTheirCommand) {
    // Both letter cases are used, as hexadecimal digits are accepted in either. One row cuts a
    // character off with substr(1), and 31 digits instead of 32 are refused.
    const std::string boot = "0123456789abcdef0123456789ABCDEF";
    // The command may hold dots, so the fields must be told apart from the end: core.raw.dots.0,
    // then the boot string, 1 and 2, leaves raw.dots once the last four fields are taken off.
    // Escapes such as \x20 are turned back into bytes, but the control character \x07 and the
    // cut-short \x4 stay as written. An empty command gives an entry without an application.
    const std::vector<CrashNameCase> cases = {
        {"core.gedit.1000." + boot + ".4242.1718000000000000.zst", "gedit"},
        {"core.gedit.1000." + boot + ".4242.1718000000000000", "gedit"},
        {"core.gedit.1000." + boot + ".4242.1718000000000000.xz", "gedit"},
        {"core.gedit.1000." + boot + ".4242.1718000000000000.lz4", "gedit"},
        {"core.Web\\x20Content.1000." + boot + ".1.2.zst", "Web Content"},
        {"core.python3\\x2e11.0." + boot + ".1.2.zst", "python3.11"},
        {"core.a\\x2fb\\x5cc.0." + boot + ".1.2", "a/b\\c"},
        {"core.caf\\xc3\\xa9.0." + boot + ".1.2", "caf\xc3\xa9"},
        {"core.bell\\x07.0." + boot + ".1.2", "bell\\x07"},
        {"core.x\\x4.0." + boot + ".1.2", "x\\x4"},
        {"core.raw.dots.0." + boot + ".1.2", "raw.dots"},
        {"core..0." + boot + ".1.2", std::nullopt},
        {"core.gedit.1000." + boot + ".4242.1718000000000000.gz", std::nullopt, false},
        {"core.gedit.1000." + boot.substr(1) + ".4242.1718000000000000", std::nullopt, false},
        {"core.gedit.1000." + boot + ".42x.1718000000000000", std::nullopt, false},
        {"core.gedit.u." + boot + ".4242.1718000000000000", std::nullopt, false},
        {"core.gedit.1000." + boot + ".4242.", std::nullopt, false},
        {"core." + boot + ".4242.1", std::nullopt, false},
        {"core", std::nullopt, false},
        {"gedit.1000.crash", std::nullopt, false},
    };
    for (const CrashNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/var/lib/systemd/coredump/" + c.name;
        const auto entry = CrashReportName::coreDump(path, c.name);
        ASSERT_EQ(entry.has_value(), c.accepted);
        if (!entry) {
            continue;
        }
        ObservedMetadata expected = ObservedMetadata::make(Kind::diagnostic, path, c.name, "core");
        expected.reportType = "Core dump";
        expected.inferredApplication = c.application;
        EXPECT_EQ(*entry, expected);
    }
}

TEST_F(ExtraHistorySourcesTest, CrashFoldersListTheirReportFilesOnly) {
    const std::string boot = "0123456789abcdef0123456789abcdef";
    const std::string crash = tree_.folder("var/crash");
    tree_.file("var/crash/_usr_bin_gedit.1000.crash", "x");
    // Several reasons to leave something out meet in these two folders: .upload and notes.txt are
    // not report names, hidden names are skipped, and a folder or a link is refused even if its
    // name ends in .crash.
    tree_.file("var/crash/_usr_bin_gedit.1000.upload", "");
    tree_.file("var/crash/.lock", "");
    tree_.folder("var/crash/202405011200.crash");
    tree_.symlink("var/crash/_usr_bin_link.0.crash", crash + "/_usr_bin_gedit.1000.crash");
    const std::string cores = tree_.folder("var/lib/systemd/coredump");
    const std::string dump = "core.gedit.1000." + boot + ".4242.1718000000000000.zst";
    tree_.file("var/lib/systemd/coredump/" + dump, "x");
    tree_.file("var/lib/systemd/coredump/notes.txt", "x");
    tree_.file("var/lib/systemd/coredump/.#core.gedit.1000." + boot + ".1.2", "x");

    const MetadataReport reports = AO::crashReports(crash, access_);
    const MetadataReport dumps = AO::coreDumps(cores, access_);

    ASSERT_EQ(reports,
              complete(crash, {*CrashReportName::apportReport(crash + "/_usr_bin_gedit.1000.crash",
                                                              "_usr_bin_gedit.1000.crash")}));
    ASSERT_EQ(dumps, complete(cores, {*CrashReportName::coreDump(cores + "/" + dump, dump)}));
    EXPECT_EQ(dumps.items[0].inferredApplication, "gedit");
    EXPECT_EQ(AO::crashReports(tree_.path("var/nothing"), access_),
              complete(tree_.path("var/nothing"), {}));
}

// --- configuration files -----------------------------------------------------------------------

struct LabelCase {
    const char* path;
    const char* label;
};

TEST(ConfigurationLabelTest, KnownFilesHaveNames) {
    // Matching is exact in letter case, so .Zshrc and .SSH get no special name. config is a common
    // file name and needs the .ssh folder before it; without a match the file name is the label.
    const LabelCase cases[] = {
        {"/home/me/.ssh/config", "SSH configuration"},
        {"/home/me/.config/git/config", "config"},
        {"/home/me/.SSH/config", "config"},
        {"/home/me/.ssh/Config", "Config"},
        {"/home/me/.zshrc", "Zsh configuration"},
        {"/home/me/.zprofile", "Zsh login configuration"},
        {"/home/me/.bashrc", "Bash configuration"},
        {"/home/me/.bash_profile", "Bash login configuration"},
        {"/home/me/.gitconfig", "Git configuration"},
        {"/home/me/project/Brewfile", "Homebrew bundle configuration"},
        {"/home/me/.Zshrc", ".Zshrc"},
        {"/etc/hosts", "hosts"},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(AO::configurationLabel(c.path), c.label) << c.path;
    }
}

TEST_F(ExtraHistorySourcesTest, ConfigurationFilesAreFingerprinted) {
    const std::string zshrc = tree_.file(".zshrc", "abc");
    const std::string empty = tree_.file("empty.conf", "");
    const std::string limit = tree_.file("limit.conf", std::string(1024 * 1024, 'x'));
    const std::string missing = tree_.path("missing.conf");

    // Builds the expected report from the content: the item's value is the hash of the bytes, and
    // its size their count. An edited file therefore shows as a new value at the same path.
    const auto fingerprint = [](const std::string& path, const std::string& label,
                                const std::string& content) {
        ObservedMetadata item =
            ObservedMetadata::make(Kind::configuration, path, label, sha256Hex(content));
        item.bytes = static_cast<std::int64_t>(content.size());
        return MetadataReport{path, {item}, true, std::nullopt};
    };

    const MetadataReport abc = AO::configuration(zshrc, access_);
    EXPECT_EQ(abc, fingerprint(zshrc, "Zsh configuration", "abc"));
    // The literal digest of abc keeps the check from resting on sha256Hex alone, which also makes
    // the other expected values.
    EXPECT_EQ(abc.items.at(0).value,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(AO::configuration(empty, access_), fingerprint(empty, "empty.conf", ""));
    EXPECT_EQ(AO::configuration(limit, access_),
              fingerprint(limit, "limit.conf", std::string(1024 * 1024, 'x')))
        << "exactly 1 MiB is accepted";
    EXPECT_EQ(AO::configuration(missing, access_), (MetadataReport{missing, {}, true, {}}));
    // The open of the missing file is counted although it gave no descriptor, which accounts for
    // the one without a close.
    EXPECT_EQ(files_.calls("open"), files_.calls("close") + 1) << "every opened file is closed";
}

struct RefusedCase {
    const char* situation;
    std::string path;
    std::string reason;
};

TEST_F(ExtraHistorySourcesTest, ConfigurationFilesThatCannotBeFingerprintedSayWhy) {
    // The limit is named just for the file that is regular but too large: 1,048,577 bytes, one
    // over the size accepted above.
    const std::string notRegular = "Selected file is not a local regular file: ";
    const std::string tooLarge = "Selected file is not a local regular file under 1 MB: ";
    const std::string target = tree_.file("dotfiles/zshrc", "x");

    // Links are refused whether their target is readable or missing. The pipe has no writer, so a
    // plain blocking open for reading would wait forever; the refusal must come without that.
    const std::vector<RefusedCase> cases = {
        {"a folder", tree_.folder("conf.d"), notRegular},
        {"a symbolic link", tree_.symlink(".zshrc", target), notRegular},
        {"a dangling link", tree_.symlink(".bashrc", tree_.path("nowhere")), notRegular},
        {"a named pipe", tree_.fifo("pipe"), notRegular},
        {"one byte over 1 MiB", tree_.file("big.conf", std::string(1024 * 1024 + 1, 'x')),
         tooLarge},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(AO::configuration(c.path, access_),
                  (MetadataReport{c.path, {}, false, c.reason + c.path}));
    }
    EXPECT_EQ(files_.calls("open"), files_.calls("close"));
}

// A FileStamps that reads the real status but fails the nth call.
class FailingStamps final : public FileStamps {
public:
    explicit FailingStamps(int failingCall) : failingCall_(failingCall) {}
    FileStamp ofDescriptor(int fd) override {
        // Counts from 1, so a failingCall of 1 fails the first status and 2 the second; the other
        // calls pass through to the real one.
        if (++calls_ == failingCall_) {
            throw FileError(EIO, "", "Injected failure of fstat");
        }
        return FileStamps::real().ofDescriptor(fd);
    }

private:
    int failingCall_;
    int calls_ = 0;
};

TEST_F(ExtraHistorySourcesTest, ConfigurationReadFailuresAndChangesAreReported) {
    const std::string path = tree_.file("settings.conf", std::string(40000, 'a'));
    const auto issue = [&](const std::string& reason) {
        return MetadataReport{path, {}, false, reason + path};
    };
    const std::string changed = "Selected file changed while being read: ";

    files_.failPath("open", "settings.conf", EACCES);
    EXPECT_EQ(AO::configuration(path, access_), issue("Selected file could not be read: "));
    files_.clearFaults();

    files_.failCall("read", 2, EIO);
    EXPECT_EQ(AO::configuration(path, access_), issue("Selected file read failed: "));

    // The append happens between two reads, after the file was first checked. Whatever was hashed
    // could be a mix of two states, so no value is given.
    beforeCall(files_, "read", 2, [&] { append(path, "b"); });
    EXPECT_EQ(AO::configuration(path, access_), issue(changed)) << "grew while read";

    // Same size, only the nanoseconds of the modification time differ.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Size and content stay the same, so a check of the size or of whole seconds would miss this.
    // Adding 1 modulo 1,000,000,000 keeps the value legal: 999,999,999 becomes 0, still a
    // different time. The first element is the access time, passed on as it was.
    beforeCall(files_, "read", 2, [&] {
        const timespec times[2] = {
            before.st_atim, {before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % 1000000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    });
    EXPECT_EQ(AO::configuration(path, access_), issue(changed)) << "touched while read";

    // The file starts at the largest accepted size, so it passes the first check; growing by
    // 20,000 bytes must then be reported as a change, not as too large.
    const std::string limit = tree_.file("limit.conf", std::string(1024 * 1024, 'x'));
    beforeCall(files_, "read", 2, [&] { append(limit, std::string(20000, 'y')); });
    EXPECT_EQ(AO::configuration(limit, access_),
              (MetadataReport{limit, {}, false, changed + limit}))
        << "grew past 1 MiB while read";

    // The descriptor's status is read before and after the content. Without the first reading the
    // file cannot be shown to be regular and small enough; without the second it cannot be shown
    // to be unchanged, so the two failures give different reasons.
    FailingStamps firstFails(1);
    access_.stamps = &firstFails;
    EXPECT_EQ(AO::configuration(path, access_),
              issue("Selected file is not a local regular file under 1 MB: "));
    FailingStamps secondFails(2);
    access_.stamps = &secondFails;
    EXPECT_EQ(AO::configuration(path, access_), issue(changed));

    EXPECT_EQ(files_.calls("open"), files_.calls("close") + 1)
        << "every opened file is closed; one open failed";
}

// --- the whole collection ----------------------------------------------------------------------

TEST_F(ExtraHistorySourcesTest, CollectReadsEnabledSourcesInOrder) {
    // These paths are fixed and might exist on the machine running the tests. Making them look
    // missing keeps its own packages and crash reports out of the result.
    files_.failPath("status", "/opt/homebrew/Cellar", ENOENT);
    files_.failPath("status", "/usr/local/Cellar", ENOENT);
    files_.failPath("status", "/home/linuxbrew/.linuxbrew/Cellar", ENOENT);
    files_.failPath("status", "/var/crash", ENOENT);
    files_.failPath("status", "/var/lib/systemd/coredump", ENOENT);
    const std::string home = tree_.folder("home");
    const std::string reports = home + "/Library/Logs/DiagnosticReports";
    const std::string gitconfig = tree_.file("home/.gitconfig", "[user]");
    const std::string missing = home + "/.zshrc";
    access_.packages.dpkgFolder = tree_.path("no-dpkg");
    access_.packages.systemFlatpak = tree_.path("no-flatpak");
    access_.packages.snapFolder = tree_.path("no-snap");

    // Sources that are switched off give no report at all, which differs from the complete, empty
    // report of one that is on but missing.
    EXPECT_TRUE(AO::collect(false, false, {}, home, access_).empty());

    const auto all = AO::collect(true, true, {gitconfig, missing, gitconfig}, home, access_);
    // Three cellars, dpkg's status, the diagnostic folder, the two crash folders and three
    // configuration paths make ten. The order matters as well, since the checks below go by
    // position.
    ASSERT_EQ(all.size(), 10u);
    const char* cellars[] = {"/home/linuxbrew/.linuxbrew/Cellar", "/opt/homebrew/Cellar",
                             "/usr/local/Cellar"};
    for (std::size_t i = 0; i < std::size(cellars); ++i) {
        EXPECT_EQ(all[i], complete(cellars[i], {})) << "Homebrew on Linux's cellar first";
    }
    EXPECT_EQ(all[3], complete(tree_.path("no-dpkg/status"), {}))
        << "dpkg's status is always reported; missing Flatpak and Snap folders are not";
    EXPECT_EQ(all[4], complete(reports, {})) << "a missing diagnostic folder";
    EXPECT_EQ(all[5], complete("/var/crash", {}));
    EXPECT_EQ(all[6], complete("/var/lib/systemd/coredump", {}));
    EXPECT_EQ(all[7].items.at(0).name, "Git configuration");
    EXPECT_EQ(all[8], complete(missing, {}));
    EXPECT_EQ(all[9], all[7]) << "a repeated path gives its own, equal report";

    const auto configurationOnly = AO::collect(false, false, {missing}, home, access_);
    EXPECT_EQ(configurationOnly, std::vector<MetadataReport>{complete(missing, {})});
}

TEST_F(ExtraHistorySourcesTest, ChangesBetweenCapturesBecomeMetadataChanges) {
    files_.failPath("status", "/var/crash", ENOENT);
    files_.failPath("status", "/var/lib/systemd/coredump", ENOENT);
    const std::string home = tree_.folder("home");
    const std::string reports = tree_.folder("home/Library/Logs/DiagnosticReports");
    const std::string zshrc = tree_.file("home/.zshrc", "export A=1\n");
    tree_.folder("Cellar/wget/1.0");
    tree_.folder("Cellar/jq/1.6");
    tree_.file("home/Library/Logs/DiagnosticReports/Old-2024-01-01.ips", "x");

    const auto capture = [&] {
        // Packages are off, so the machine's cellars and dpkg stay out, and the fixture's cellar
        // is put in front by hand. That fixes the positions used below: 0 the cellar, 1 the
        // diagnostic reports, 2 and 3 the crash folders, 4 the zshrc file.
        std::vector<MetadataReport> all = AO::collect(false, true, {zshrc}, home, access_);
        all.insert(all.begin(), AO::cellar(cellarPath(), access_));
        return all;
    };
    const std::vector<MetadataReport> first = capture();
    ASSERT_TRUE(std::all_of(first.begin(), first.end(), [](const auto& r) { return r.complete; }));

    tree_.folder("Cellar/wget/1.1");
    std::filesystem::remove_all(tree_.path("Cellar/wget/1.0"));
    std::filesystem::remove_all(tree_.path("Cellar/jq"));
    tree_.folder("Cellar/ripgrep/14.0");
    tree_.file("home/Library/Logs/DiagnosticReports/New-2024-02-01.crash", "x");
    std::filesystem::remove(reports + "/Old-2024-01-01.ips");
    append(zshrc, "export B=2\n");
    const std::vector<MetadataReport> second = capture();

    const std::vector<Change> changes = AO::compare(first, second);

    ASSERT_EQ(second[1].items.size(), 1u);
    ASSERT_EQ(second[4].items.size(), 1u);
    EXPECT_EQ(second[1].items[0].name, "New-2024-02-01.crash");
    // Two lines of 11 bytes each, the original and the appended one.
    EXPECT_EQ(second[4].items[0].bytes, 22);
    // A missing left side means added, a missing right side removed, and both present mean
    // changed, as for wget from 1.0 to 1.1. Within the cellar the changes come by name: jq,
    // ripgrep, wget. The old diagnostic report was deleted too, but no change is expected for it;
    // only the new one counts.
    EXPECT_EQ(changes, (std::vector<Change>{
                           Change::metadataChanged(formula("jq", "1.6"), std::nullopt),
                           Change::metadataChanged(std::nullopt, formula("ripgrep", "14.0")),
                           Change::metadataChanged(formula("wget", "1.0"), formula("wget", "1.1")),
                           Change::metadataChanged(std::nullopt, second[1].items[0]),
                           Change::metadataChanged(first[4].items.at(0), second[4].items[0]),
                       }));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
