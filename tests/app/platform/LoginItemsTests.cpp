/*
 * Tests the autostart entry that opens the program at login: where it lies, what its Exec line
 * says, when it counts as enabled and how it survives a killed write. Entries are real files in a
 * fixture tree, written by hand or by `registerItem`, then judged through `status()`. Reading the
 * status can itself rewrite an entry, so several tests read the file again afterwards. The
 * executable and the search path are passed in, which lets each case stage its own PATH without
 * touching the process's environment.
 */
#include "app/model/LoginLaunchController.h"
#include "app/platform/LoginItems.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "support/CrashHarness.h"
#include "support/EnvironmentGuard.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Status = LoginItemStatus;

// XDG_CONFIG_HOME pointed at a fixture folder for the test's length.
class ScopedConfigHome {
public:
    // The old value is copied at once, because the pointer from `getenv` need not stay valid after
    // `setenv`.
    explicit ScopedConfigHome(const std::string& path) {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
            previous_ = previous;
        }
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    // A variable that was not set before is removed again, since an empty one is not the same as
    // none.
    ~ScopedConfigHome() {
        if (previous_) {
            setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

private:
    std::optional<std::string> previous_;
};

class AutostartLoginItems : public ::testing::Test {
protected:
    std::string entry() const { return tree.path("config/autostart/org.example.Test.desktop"); }
    // Writes the contents as given, bypassing the class under test, so a case can start from any
    // entry, even a broken one.
    void writeEntry(const std::string& contents) {
        Files::createDirectories(tree.path("config/autostart"));
        Files::writeAtomically(entry(), std::string_view(contents));
    }
    std::string readEntry() const {
        const Bytes bytes = Files::readFile(entry());
        return std::string(bytes.begin(), bytes.end());
    }

    static Status statusOf(XdgAutostartLoginItems& items) { return QCoro::waitFor(items.status()); }
    // The message of the error a change ends with, if any.
    static std::optional<std::string> refusalOf(QCoro::Task<> change) {
        // The task is moved in as a parameter so that it lives in the coroutine's frame. Only
        // `Error` becomes a message; any other exception passes through and fails the test. A
        // change that succeeds gives `nullopt`.
        return QCoro::waitFor([](QCoro::Task<> change) -> QCoro::Task<std::optional<std::string>> {
            std::optional<std::string> refusal;
            try {
                co_await change;
            } catch (const Error& error) {
                refusal = error.what();
            }
            co_return refusal;
        }(std::move(change)));
    }

    FixtureTree tree;
    // The tests never create this file. Cases that need a real program on disk make one in `tree`.
    const std::string program = "/opt/kestrune/bin/kestrune";
};

TEST_F(AutostartLoginItems, TheEntryLiesInTheConfiguredAutostartFolder) {
    // Must be in place before the path is asked for, because the folder is derived from the
    // variable.
    ScopedConfigHome home(tree.path("config"));
    EXPECT_EQ(XdgAutostartLoginItems::entryPathFor("org.example.Test"), entry());
}

TEST_F(AutostartLoginItems, RegisteringWritesAnEntryThatRunsThisProgram) {
    XdgAutostartLoginItems items(entry(), program);
    EXPECT_EQ(statusOf(items), Status::notRegistered);
    QCoro::waitFor(items.registerItem());
    EXPECT_EQ(statusOf(items), Status::enabled);
    const std::string written = readEntry();
    EXPECT_NE(written.find("[Desktop Entry]\n"), std::string::npos);
    // The newlines on both sides make this a match of the whole line, so a longer value or a
    // TryExec line would not pass for it.
    EXPECT_NE(written.find("\nExec=\"/opt/kestrune/bin/kestrune\"\n"), std::string::npos);

    QCoro::waitFor(items.unregisterItem());
    EXPECT_FALSE(Files::exists(entry()));
    EXPECT_EQ(statusOf(items), Status::notRegistered);
    // Unregistering what is not there succeeds.
    QCoro::waitFor(items.unregisterItem());
}

TEST_F(AutostartLoginItems, OnlyAVisibleEntryWithOurExecCountsAsEnabled) {
    // The hidden and switched-off rows carry our own Exec, so only the extra key can account for
    // their status. The row with the other group shows that an Exec counts only under `[Desktop
    // Entry]`.
    const struct {
        const char* name;
        std::string contents;
        Status status;
    } cases[] = {
        {"ours", "[Desktop Entry]\nExec=\"/opt/kestrune/bin/kestrune\"\n", Status::enabled},
        {"hidden", "[Desktop Entry]\nExec=\"/opt/kestrune/bin/kestrune\"\nHidden=true\n",
         Status::notRegistered},
        {"switched off by the desktop",
         "[Desktop Entry]\nExec=\"/opt/kestrune/bin/kestrune\"\nX-GNOME-Autostart-enabled=false\n",
         Status::notRegistered},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/other\n", Status::notRegistered},
        {"exec in another group", "[Desktop Action x]\nExec=\"/opt/kestrune/bin/kestrune\"\n",
         Status::notRegistered},
        {"no program", "[Desktop Entry]\nExec=%U\n", Status::notRegistered},
        {"not a desktop file", "\x01\x02garbage", Status::notRegistered},
    };
    // One object serves all rows, which also shows that the status is read from the file each time
    // and not remembered.
    XdgAutostartLoginItems items(entry(), program);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeEntry(c.contents);
        EXPECT_EQ(statusOf(items), c.status);
    }
    // Registering replaces a foreign or hidden entry with ours.
    QCoro::waitFor(items.registerItem());
    EXPECT_EQ(statusOf(items), Status::enabled);
}

TEST_F(AutostartLoginItems, AnUnknownProgramIsNotFoundAndCannotRegister) {
    // Without a known program the status is `notFound`, not `notRegistered`, and registering must
    // fail before any file is written.
    XdgAutostartLoginItems items(entry(), std::nullopt);
    EXPECT_EQ(statusOf(items), Status::notFound);
    EXPECT_EQ(refusalOf(items.registerItem()),
              "The location of Kestrune’s program file is unknown.");
    EXPECT_FALSE(Files::exists(entry()));

    // A line break in the path would split the Exec line in two, so such a path is refused and not
    // escaped.
    XdgAutostartLoginItems broken(entry(), "/opt/kest\nrune");
    EXPECT_EQ(refusalOf(broken.registerItem()),
              "The location of Kestrune’s program file can’t be written to an autostart entry.");
    EXPECT_FALSE(Files::exists(entry()));

    // The switch shows the refusal.
    LoginLaunchController controller(items);
    // The controller does not pass the error on: its task ends normally, and the message is kept
    // in `error()` behind its own opening sentence.
    QCoro::waitFor(controller.setEnabled(true));
    EXPECT_EQ(controller.error(), "Couldn’t change Open at Login. The location of Kestrune’s "
                                  "program file is unknown.");
    EXPECT_EQ(controller.status(), Status::notFound);
}

TEST_F(AutostartLoginItems, TheExecValueQuotesAndEscapesThePath) {
    // Two layers of escaping add up. Quoting turns `$` into `\$`, and the entry's string format
    // then doubles the backslash, giving `\\$`. A single backslash becomes two and then four. A
    // percent sign is doubled because a single one would begin a field code.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/kestrune", R"("/usr/bin/kestrune")"},
        {"/home/a b/kestrune", R"("/home/a b/kestrune")"},
        {"/x/100%/k", R"("/x/100%%/k")"},
        {"/x/$HOME/`k`", R"("/x/\\$HOME/\\`k\\`")"},
        {R"(/x/"q"\k)", R"("/x/\\"q\\"\\\\k")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgAutostartLoginItems::execValue(c.path), c.exec) << c.path;
    }
}

// A program file that a shell may run.
std::string executableFile(FixtureTree& tree, std::string_view relative) {
    const std::string path = tree.file(relative, "#!/bin/sh\n");
    // `permissions` replaces the whole mode by default, leaving read, write and execute for the
    // owner alone.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST_F(AutostartLoginItems, TheExecNamesTheProgramAloneOnlyWhenPathFindsThisVeryFile) {
    // Folders with spaces and quotes in their names, as a home folder or a build folder may have.
    const std::string installed = executableFile(tree, "usr \"local\"/bin/kestrune");
    const std::string built = executableFile(tree, "my 'build' \"x\"/src/app/kestrune");
    const std::string onPath = Paths::parent(installed);
    // The folder that holds the link, not the one it points to, goes on the search path.
    const std::string linked = Paths::parent(tree.symlink("link bin/kestrune", installed));
    // Has the right name but no execute permission, so the search must pass over it and go on to
    // the next folder.
    tree.file("plain file/kestrune", "not executable");
    // The root is inserted unescaped, so these expectations need a fixture path without characters
    // that the Exec value escapes. Single quotes stay as they are; each double quote gets two
    // backslashes.
    const std::string builtExec = "\"" + tree.root() + R"(/my 'build' \\"x\\"/src/app/kestrune")";
    const std::string installedExec = "\"" + tree.root() + R"(/usr \\"local\\"/bin/kestrune")";
    // The bare name is right only if the first executable of that name on the search path is this
    // same file, directly or through a link. When `built` comes first, "kestrune" would start the
    // other program, so the full path is written. A relative folder such as "bin" does not count.
    const struct {
        const char* name;
        std::string executable;
        std::string searchPath;
        std::string exec;
    } cases[] = {
        {"found on PATH", installed, "/nonexistent:" + onPath, "kestrune"},
        {"found through a link on PATH", installed, linked + ":" + onPath, "kestrune"},
        {"found after a folder whose file is not executable", installed,
         tree.path("plain file") + ":" + onPath, "kestrune"},
        {"outside PATH, which finds another program of that name", built, onPath, builtExec},
        {"outside PATH, which finds nothing", built, "/nonexistent", builtExec},
        {"PATH finds another program first", installed, Paths::parent(built) + ":" + onPath,
         installedExec},
        {"empty PATH", installed, "", installedExec},
        {"only a relative PATH folder", installed, "bin", installedExec},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgAutostartLoginItems::execFor(c.executable, c.searchPath), c.exec) << c.name;
    }
}

TEST_F(AutostartLoginItems, AnEntryReadsOnWhenItsProgramIsThisVeryFileInEveryForm) {
    // Folders with spaces and quotes in their names, as a home folder or a build folder may have.
    const std::string installed = executableFile(tree, "usr \"local\"/bin/kestrune");
    const std::string onPath = Paths::parent(installed);
    const std::string built = executableFile(tree, "my 'build'/src/app/kestrune");
    const std::string other = executableFile(tree, "other bin/kestrune");
    const std::string link = tree.symlink("link bin/kestrune", installed);
    // A link whose own name differs from the program's, to show that the file decides and not the
    // name.
    const std::string renamed = tree.symlink("short/kst", installed);
    const std::string plainPath = executableFile(tree, "plain/bin/kestrune");
    const std::string installedExec = XdgAutostartLoginItems::execValue(installed);
    // Each row states two results: the status, and the Exec left in the file once the status was
    // read. An entry that is just our path, quoted, plain or through a link, is shortened to
    // "kestrune" when the search path finds this file. Arguments, a field code or another name
    // mark an entry that is enabled but left alone. Entries that lead elsewhere or nowhere are not
    // enabled and stay unchanged.
    const struct {
        const char* name;
        std::string executable;
        std::string searchPath;
        std::string exec;
        Status status;
        // The Exec afterwards: the entry's own unless it should change.
        std::string execAfter;
    } cases[] = {
        {"the name alone, found on PATH", installed, onPath, "kestrune", Status::enabled,
         "kestrune"},
        {"the quoted path, while PATH finds it by name", installed, onPath, installedExec,
         Status::enabled, "kestrune"},
        {"the plain path, while PATH finds it by name", plainPath, Paths::parent(plainPath),
         plainPath, Status::enabled, "kestrune"},
        {"a link to it, while PATH finds it by name", installed, onPath,
         XdgAutostartLoginItems::execValue(link), Status::enabled, "kestrune"},
        {"the quoted path, not on PATH", built, onPath, XdgAutostartLoginItems::execValue(built),
         Status::enabled, XdgAutostartLoginItems::execValue(built)},
        {"the plain path, not on PATH", plainPath, onPath, plainPath, Status::enabled, plainPath},
        {"another name on PATH for the same file", installed, Paths::parent(renamed), "kst",
         Status::enabled, "kst"},
        {"arguments of its own", installed, onPath, installedExec + " --verbose", Status::enabled,
         installedExec + " --verbose"},
        {"a field code", installed, onPath, "kestrune %U", Status::enabled, "kestrune %U"},
        {"the name alone, PATH finding another program first", installed,
         Paths::parent(other) + ":" + onPath, "kestrune", Status::notRegistered, "kestrune"},
        {"the name alone, not on PATH", built, onPath, "kestrune", Status::notRegistered,
         "kestrune"},
        {"the name alone, empty PATH", installed, "", "kestrune", Status::notRegistered,
         "kestrune"},
        {"a relative path", installed, onPath, "bin/kestrune", Status::notRegistered,
         "bin/kestrune"},
        {"a path where the program was", installed, onPath,
         XdgAutostartLoginItems::execValue(tree.path("gone/kestrune")), Status::notRegistered,
         XdgAutostartLoginItems::execValue(tree.path("gone/kestrune"))},
        {"another program of the same name by path", installed, onPath,
         XdgAutostartLoginItems::execValue(other), Status::notRegistered,
         XdgAutostartLoginItems::execValue(other)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeEntry("[Desktop Entry]\nType=Application\nName=Kestrune\nExec=" + c.exec + "\n");
        // The real file system is named only because the search path comes after it in the
        // parameter list.
        XdgAutostartLoginItems items(entry(), c.executable, FileSystem::real(), c.searchPath);
        EXPECT_EQ(statusOf(items), c.status);
        // Read after the status and before registering, since either of them may change the file.
        const std::string after = readEntry();
        EXPECT_NE(after.find("\nExec=" + c.execAfter + "\n"), std::string::npos) << after;
        // Switching it on writes the form of this run; a bare name is also the entry's TryExec,
        // so that the desktop skips the entry once no such program is on PATH.
        QCoro::waitFor(items.registerItem());
        // Holds for the rows that began as `notRegistered` too: registering replaces whatever
        // entry was there.
        EXPECT_EQ(statusOf(items), Status::enabled);
        const std::string ours = XdgAutostartLoginItems::execFor(c.executable, c.searchPath);
        const std::string written = readEntry();
        EXPECT_NE(written.find("\nExec=" + ours + "\n"), std::string::npos);
        // A value without a slash is the bare name, the one form that depends on PATH. A full path
        // must come without TryExec.
        if (ours.find('/') == std::string::npos) {
            EXPECT_NE(written.find("\nTryExec=" + ours + "\n"), std::string::npos) << written;
        } else {
            EXPECT_EQ(written.find("TryExec"), std::string::npos) << written;
        }
    }
}

// Written by an earlier version, which gave a bare name no TryExec: the desktop would fail to
// start it at every login once the package is gone. Entries of someone's own stay as they are.
TEST_F(AutostartLoginItems, AnEntryAnEarlierVersionWroteWithoutTryExecIsRewrittenWithIt) {
    const std::string installed = executableFile(tree, "usr/bin/kestrune");
    const std::string built = executableFile(tree, "build/kestrune");
    const std::string onPath = Paths::parent(installed);
    // Only the bare name gains the line. The full path needs none, and the entry with an argument
    // counts as someone's own although it starts the same program.
    const struct {
        const char* name;
        std::string executable;
        std::string exec;
        bool rewritten;
    } cases[] = {
        {"our bare name", installed, "kestrune", true},
        {"our path, not on PATH", built, XdgAutostartLoginItems::execValue(built), false},
        {"arguments of its own", installed, "kestrune --verbose", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string earlier = "[Desktop Entry]\nType=Application\nName=Kestrune\nExec=" +
                                    c.exec + "\nX-GNOME-Autostart-enabled=true\n";
        writeEntry(earlier);
        XdgAutostartLoginItems items(entry(), c.executable, FileSystem::real(), onPath);
        // This read is what triggers the rewrite; nothing here calls `registerItem`.
        EXPECT_EQ(statusOf(items), Status::enabled);
        const std::string after = readEntry();
        if (c.rewritten) {
            EXPECT_NE(after.find("\nExec=kestrune\nTryExec=kestrune\n"), std::string::npos)
                << after;
        } else {
            // Compared as a whole, so even a reordered or reformatted entry would fail.
            EXPECT_EQ(after, earlier);
        }
    }
}

TEST_F(AutostartLoginItems, AProgramReplacedWhileRunningIsTheFileNowAtItsPlace) {
    // Linux adds " (deleted)" to the link of a running program whose file was removed or replaced.
    // Only that ending is cut off: "/usr/bin/kestrune (deleted)" gives "/usr/bin/kestrune", while
    // the same word inside a folder's name stays.
    const struct {
        const char* link;
        const char* executable;
    } cases[] = {
        {"/usr/bin/kestrune", "/usr/bin/kestrune"},
        {"/usr/bin/kestrune (deleted)", "/usr/bin/kestrune"},
        {"/home/a/my (deleted) build/kestrune", "/home/a/my (deleted) build/kestrune"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgAutostartLoginItems::executableFromLink(c.link), c.executable) << c.link;
    }
}

TEST_F(AutostartLoginItems, TheEntryIsReadAndRewrittenOffTheMainThread) {
    const std::string installed = executableFile(tree, "bin/kestrune");
    // The full path is written although the search path will find the program by name, so reading
    // the status has to rewrite the entry and both hooks come into play.
    writeEntry("[Desktop Entry]\nExec=" + XdgAutostartLoginItems::execValue(installed) + "\n");
    FaultyFiles files;
    std::set<std::thread::id> threads;
    std::mutex held;
    // Runs on whichever thread makes the file call, so the set needs the lock.
    const auto note = [&] {
        const std::lock_guard lock(held);
        threads.insert(std::this_thread::get_id());
    };
    // Opening stands for the read and renaming for the replacement of the entry.
    files.beforeNext("open", note);
    files.beforeNext("rename", note);
    XdgAutostartLoginItems items(entry(), installed, files, Paths::parent(installed));
    EXPECT_EQ(statusOf(items), Status::enabled);
    // Shows that the rewrite took place. `readEntry` does not go through `files`, so its own open
    // on this thread is not noted.
    EXPECT_NE(readEntry().find("\nExec=kestrune\n"), std::string::npos);
    // With no thread noted the check below would pass without having tested anything.
    ASSERT_FALSE(threads.empty());
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST_F(AutostartLoginItems, AKilledRegistrationLeavesNoEntryOrAWholeOneAndTheNextRemovesLeftovers) {
    const std::string folder = tree.path("config/autostart");
    // Lists everything in the folder, so a temporary file left by a killed write shows up beside
    // the entry.
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            found.insert(item.path().filename().string());
        }
        return found;
    };
    // Writes the entry with a kill at one file call after another. Only the write uses the file
    // system handed in; the check builds a new object, as the next start of the program would.
    const int kills = killAfterEveryCall({
        .prepare = [&] { Files::removeTree(tree.path("config")); },
        .write = [&](FileSystem& fs) { XdgAutostartLoginItems(entry(), program, fs).writeEntry(); },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                XdgAutostartLoginItems items(entry(), program);
                // An entry that exists must be whole and enabled, whatever the moment of the kill.
                // It may be missing only if the write did not complete.
                if (Files::exists(entry())) {
                    EXPECT_EQ(items.readStatus(), Status::enabled);
                } else {
                    EXPECT_FALSE(outcome.completed());
                }
                // The next write has to succeed from any state the kill left and clear its
                // leftovers, so that the entry is the only file in the folder.
                items.writeEntry();
                EXPECT_EQ(names(), std::set<std::string>{"org.example.Test.desktop"});
            },
    });
    // Guards against a run that passes because hardly any kill took place.
    EXPECT_GT(kills, 2);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
