#include "app/platform/LoginItems.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "support/CrashHarness.h"
#include "support/EnvironmentGuard.h"
#include "support/FixtureTree.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Status = LoginItemStatus;

// XDG_CONFIG_HOME pointed at a fixture folder for the test's length.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::string& path) {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
            previous_ = previous;
        }
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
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
    void writeEntry(const std::string& contents) {
        Files::createDirectories(tree.path("config/autostart"));
        Files::writeAtomically(entry(), std::string_view(contents));
    }
    std::string readEntry() const {
        const Bytes bytes = Files::readFile(entry());
        return std::string(bytes.begin(), bytes.end());
    }

    FixtureTree tree;
    const std::string program = "/opt/kestrune/bin/kestrune";
};

TEST_F(AutostartLoginItems, TheEntryLiesInTheConfiguredAutostartFolder) {
    ScopedConfigHome home(tree.path("config"));
    EXPECT_EQ(XdgAutostartLoginItems::entryPathFor("org.example.Test"), entry());
}

TEST_F(AutostartLoginItems, RegisteringWritesAnEntryThatRunsThisProgram) {
    XdgAutostartLoginItems items(entry(), program);
    EXPECT_EQ(items.status(), Status::notRegistered);
    items.registerItem();
    EXPECT_EQ(items.status(), Status::enabled);
    const std::string written = readEntry();
    EXPECT_NE(written.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(written.find("\nExec=\"/opt/kestrune/bin/kestrune\"\n"), std::string::npos);

    QCoro::waitFor(items.unregisterItem());
    EXPECT_FALSE(Files::exists(entry()));
    EXPECT_EQ(items.status(), Status::notRegistered);
    // Unregistering what is not there succeeds.
    QCoro::waitFor(items.unregisterItem());
}

TEST_F(AutostartLoginItems, OnlyAVisibleEntryWithOurExecCountsAsEnabled) {
    const struct {
        const char* name;
        std::string contents;
        Status status;
    } cases[] = {
        {"ours", "[Desktop Entry]\nExec=\"/opt/kestrune/bin/kestrune\"\n", Status::enabled},
        {"hidden", "[Desktop Entry]\nExec=\"/opt/kestrune/bin/kestrune\"\nHidden=true\n",
         Status::notRegistered},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/other\n", Status::notRegistered},
        {"exec in another group", "[Desktop Action x]\nExec=\"/opt/kestrune/bin/kestrune\"\n",
         Status::notRegistered},
        {"not a desktop file", "\x01\x02garbage", Status::notRegistered},
    };
    XdgAutostartLoginItems items(entry(), program);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeEntry(c.contents);
        EXPECT_EQ(items.status(), c.status);
    }
    // Registering replaces a foreign or hidden entry with ours.
    items.registerItem();
    EXPECT_EQ(items.status(), Status::enabled);
}

TEST_F(AutostartLoginItems, AnUnknownProgramIsNotFoundAndCannotRegister) {
    XdgAutostartLoginItems items(entry(), std::nullopt);
    EXPECT_EQ(items.status(), Status::notFound);
    EXPECT_THROW(items.registerItem(), Error);
    EXPECT_FALSE(Files::exists(entry()));

    XdgAutostartLoginItems broken(entry(), "/opt/kest\nrune");
    EXPECT_THROW(broken.registerItem(), Error);
    EXPECT_FALSE(Files::exists(entry()));
}

TEST_F(AutostartLoginItems, TheExecValueQuotesAndEscapesThePath) {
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
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST_F(AutostartLoginItems, TheExecNamesTheProgramAloneOnlyWhenPathFindsThisVeryFile) {
    // Folders with spaces and quotes in their names, as a home folder or a build folder may have.
    const std::string installed = executableFile(tree, "usr \"local\"/bin/kestrune");
    const std::string built = executableFile(tree, "my 'build' \"x\"/src/app/kestrune");
    const std::string onPath = Paths::parent(installed);
    const std::string linked = Paths::parent(tree.symlink("link bin/kestrune", installed));
    tree.file("plain file/kestrune", "not executable");
    const std::string builtExec = "\"" + tree.root() + R"(/my 'build' \\"x\\"/src/app/kestrune")";
    const std::string installedExec = "\"" + tree.root() + R"(/usr \\"local\\"/bin/kestrune")";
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

TEST_F(AutostartLoginItems, AnEntryForTheProgramWhereItWasIsRewrittenToTheNameOnPath) {
    const std::string installed = executableFile(tree, "usr \"local\"/bin/kestrune");
    EnvironmentGuard path("PATH", Paths::parent(installed));
    writeEntry("[Desktop Entry]\nExec=" + XdgAutostartLoginItems::execValue(installed) + "\n");
    XdgAutostartLoginItems items(entry(), installed);
    EXPECT_EQ(items.status(), Status::notRegistered);
    items.registerItem();
    EXPECT_EQ(items.status(), Status::enabled);
    EXPECT_NE(readEntry().find("\nExec=kestrune\n"), std::string::npos) << readEntry();
}

TEST_F(AutostartLoginItems, AKilledRegistrationLeavesNoEntryOrAWholeOneAndTheNextRemovesLeftovers) {
    const std::string folder = tree.path("config/autostart");
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            found.insert(item.path().filename().string());
        }
        return found;
    };
    const int kills = killAfterEveryCall({
        .prepare = [&] { Files::removeTree(tree.path("config")); },
        .write =
            [&](FileSystem& fs) { XdgAutostartLoginItems(entry(), program, fs).registerItem(); },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                XdgAutostartLoginItems items(entry(), program);
                if (Files::exists(entry())) {
                    EXPECT_EQ(items.status(), Status::enabled);
                } else {
                    EXPECT_FALSE(outcome.completed());
                }
                items.registerItem();
                EXPECT_EQ(names(), std::set<std::string>{"org.example.Test.desktop"});
            },
    });
    EXPECT_GT(kills, 2);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
