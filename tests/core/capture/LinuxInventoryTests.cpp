// Captures of desktop applications and systemd units compared across time, and a capture of this
// machine's own folders.
#include "core/capture/BackgroundDefinition.h"
#include "core/capture/SystemObserver.h"
#include "core/journal/DiffEngine.h"
#include "core/journal/Event.h"
#include "core/journal/EventBuilder.h"
#include "core/platform/Paths.h"
#include "support/FixtureTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = BackgroundItem::Kind;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The smallest desktop entry these tests need; the name is the one part that varies.
std::string application(std::string_view name) {
    return "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=run\n";
}

// Wraps each change in an event of its own, so every title describes one change and the result has
// one title per change, in the same order.
std::vector<std::string> titlesOf(const std::vector<Change>& changes) {
    std::vector<std::string> titles;
    for (const Change& change : changes) {
        Event event;
        event.changes = {change};
        titles.push_back(event.displayTitle());
    }
    return titles;
}

// Builds a small Linux system in a temporary tree. The tests edit its files between captures and
// compare the snapshots, so what one capture saw has to be held in the snapshot, not read again
// from the tree.
class LinuxInventoryTest : public ::testing::Test {
protected:
    LinuxInventoryTest() {
        machine_.clock = &clock_;
        machine_.applications.dpkgFolder = tree_.path("dpkg");
        machine_.applications.snapFolder = tree_.path("snap");
        // A fixed locale keeps the language settings of the machine running the tests out of the
        // application names.
        machine_.applications.locale = "C";
        // The vendor folder is where units are looked up, but it is not among the background roots
        // in capture(). A vendor unit therefore counts only once something in units_ refers to it.
        machine_.background.systemUnitFolders = {tree_.path("usr/lib/systemd/system")};
        machine_.background.userUnitFolders = {};
        apps_ = tree_.path("usr/share/applications");
        units_ = tree_.path("etc/systemd/system");
        autostart_ = tree_.path("etc/xdg/autostart");
    }

    // Installs a package as dpkg records it. The .list file ties the package to its desktop file
    // by full path, which is how the application gets the package's version. Stanzas pile up in
    // status_ and the status file is written anew from it on each call, so a test that upgrades or
    // removes a package must clear status_ first.
    void package(const std::string& name, const std::string& version) {
        tree_.file("dpkg/info/" + name + ".list", apps_ + "/" + name + ".desktop\n");
        status_ +=
            "Package: " + name + "\nStatus: install ok installed\nVersion: " + version + "\n\n";
        tree_.file("dpkg/status", status_);
    }

    Snapshot capture() {
        const ObservationOptions options =
            ObservationOptions::make(std::vector<std::string>{apps_},
                                     std::vector<ObservationOptions::BackgroundRoot>{
                                         {units_, Kind::daemon}, {autostart_, Kind::agent}},
                                     {});
        return SystemObserver::capture(options, {}, machine_);
    }

    FixtureTree tree_;
    ManualClock clock_{Date(700'000'000), 1};
    SystemObserver::Machine machine_;
    std::string apps_;
    std::string units_;
    std::string autostart_;
    std::string status_;
};

// Each event's shown title and subtitle, and for a changed background item its descriptions.
std::vector<std::string> shownEvents(const Snapshot& from, const Snapshot& to) {
    std::vector<std::string> shown;
    for (const Event& event : EventBuilder::build(from, to)) {
        std::string text = event.displayTitle() + " | " + event.displaySubtitle();
        for (const Change& change : event.changes) {
            // as() gives null for other kinds of change, so descriptions are added just for
            // changed background items.
            if (const auto* changed = change.as<Change::BackgroundChanged>()) {
                for (const std::string& description :
                     BackgroundDefinition::changeDescriptions(changed->before, changed->after)) {
                    text += " | " + description;
                }
            }
        }
        shown.push_back(std::move(text));
    }
    return shown;
}

TEST_F(LinuxInventoryTest, PackageChangesAndUnitChangesBecomeEvents) {
    tree_.file("usr/share/applications/gimp.desktop", application("GIMP"));
    tree_.file("usr/share/applications/vim.desktop", application("Vim"));
    package("gimp", "2.10.34-1");
    package("vim", "2:9.0.1378-2");
    tree_.file("etc/systemd/system/backup.service",
               "[Service]\nExecStart=/usr/bin/backup\nRestart=on-failure\n");
    const Snapshot before = capture();
    ASSERT_EQ(before.applications.size(), 2U);
    ASSERT_EQ(before.backgroundItems.size(), 1U);

    // Vim goes by losing its desktop file; its .list file stays behind in the dpkg folder.
    std::filesystem::remove(apps_ + "/vim.desktop");
    tree_.file("usr/share/applications/inkscape.desktop", application("Inkscape"));
    // Drops the stanzas of both packages. Without this the status file would list gimp twice, at
    // 2.10.34-1 and 2.10.36-1, and would still hold vim.
    status_.clear();
    package("gimp", "2.10.36-1");
    tree_.file("etc/systemd/system/backup.service",
               "[Service]\nExecStart=/usr/bin/backup\nRestart=always\n");
    const Snapshot after = capture();

    const std::vector<Change> changes = DiffEngine::compare(before, after);
    // Four files were touched and four changes come out. Their order is not part of what is
    // checked.
    EXPECT_THAT(titlesOf(changes),
                UnorderedElementsAre("GIMP Updated", "Vim Removed", "Inkscape Installed",
                                     "Background Item Changed"));
    for (const Change& change : changes) {
        if (const auto* updated = change.as<Change::ApplicationUpdated>()) {
            // The Debian revision is left off: 2.10.34-1 is recorded as 2.10.34.
            EXPECT_EQ(updated->before.version, "2.10.34");
            EXPECT_EQ(updated->after.version, "2.10.36");
        }
        if (const auto* changed = change.as<Change::BackgroundChanged>()) {
            // Restart=on-failure reads as Conditional and Restart=always as Yes. ExecStart is the
            // same in both files, so this is the sole description.
            EXPECT_EQ(BackgroundDefinition::changeDescriptions(changed->before, changed->after),
                      std::vector<std::string>{"Keep running: Conditional → Yes"});
        }
    }
}

// The display manager is chosen by a link of a fixed name, so switching it changes where the link
// leads and not its path.
TEST_F(LinuxInventoryTest, SwitchingTheDisplayManagerIsAnEvent) {
    const std::string vendor = tree_.folder("usr/lib/systemd/system");
    tree_.file("usr/lib/systemd/system/gdm3.service", "[Service]\nExecStart=/usr/sbin/gdm3\n");
    tree_.file("usr/lib/systemd/system/lightdm.service",
               "[Service]\nExecStart=/usr/sbin/lightdm\n");
    const std::string alias =
        tree_.symlink("etc/systemd/system/display-manager.service", vendor + "/gdm3.service");
    const Snapshot gdm = capture();
    ASSERT_EQ(gdm.backgroundItems.size(), 1U);
    // The item keeps the path of the link but takes its identifier from the unit the link leads
    // to.
    EXPECT_EQ(gdm.backgroundItems[0]->path, alias);
    EXPECT_EQ(gdm.backgroundItems[0]->identifier, "gdm3.service");

    std::filesystem::remove(alias);
    // Same path, new target. This must read as one changed item, not as one removed and one added,
    // even though the identifier goes from gdm3.service to lightdm.service.
    tree_.symlink("etc/systemd/system/display-manager.service", vendor + "/lightdm.service");
    clock_.advance(60);
    const Snapshot lightdm = capture();
    EXPECT_EQ(shownEvents(gdm, lightdm),
              std::vector<std::string>{"Background Item Changed | System service · "
                                       "lightdm.service | Launch arguments changed"});
}

// Follows one vendor unit through the life of its override. Each step sets the state of the
// drop-in folder and names the events expected since the step before.
TEST_F(LinuxInventoryTest, AnOverrideOfAVendorUnitComesChangesAndGoes) {
    tree_.file("usr/lib/systemd/system/ssh.service",
               "[Service]\nExecStart=/usr/sbin/sshd -D\nRestart=on-failure\n");
    // Creates the monitored folder up front, since the first step puts nothing in it.
    tree_.folder("etc/systemd/system");
    // No override means the drop-in folder is absent in that step. In systemd an empty ExecStart=
    // clears the commands set so far, so the third step replaces the vendor's command instead of
    // adding a second one.
    const struct {
        const char* name;
        std::optional<std::string> override;
        std::vector<std::string> events;
    } steps[] = {
        {"no override: the vendor unit is not monitored", std::nullopt, {}},
        {"systemctl edit writes one",
         "[Service]\nRestart=always\n",
         {"New Background Item | System service · ssh.service"}},
        {"the override changes what runs",
         "[Service]\nRestart=always\nExecStart=\nExecStart=/opt/sshd -D -d\n",
         {"Background Item Changed | System service · ssh.service | Launch arguments changed"}},
        {"systemctl revert removes it",
         std::nullopt,
         {"Background Item Removed | System service · ssh.service"}},
    };
    std::optional<Snapshot> before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Starts every step from the bare vendor unit. Removing a folder that does not exist is no
        // error, so the first step passes through here too.
        std::filesystem::remove_all(units_ + "/ssh.service.d");
        if (step.override) {
            tree_.file("etc/systemd/system/ssh.service.d/override.conf", *step.override);
        }
        clock_.advance(60);
        Snapshot after = capture();
        // The first step has nothing to be compared with and just sets the baseline. That the
        // second step reports a new item shows the vendor unit was not in that baseline.
        if (before) {
            EXPECT_EQ(shownEvents(*before, after), step.events);
        }
        // Moves the baseline on, so the events are those of a single step and don't add up over
        // the run.
        before = std::move(after);
    }
}

TEST_F(LinuxInventoryTest, AnAutostartEntryIsKnownByItsFileWhateverItsName) {
    // Everything but the name stays the same, so a reported change could come from nothing else.
    const auto entry = [](const std::string& name) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=updater\n";
    };
    tree_.file("etc/xdg/autostart/org.example.Updater.desktop", entry("Updater"));
    const Snapshot first = capture();

    // The first file is rewritten in place with a new Name, and a second file then takes that same
    // Name.
    tree_.file("etc/xdg/autostart/org.example.Updater.desktop", entry("Software Updater"));
    tree_.file("etc/xdg/autostart/updater-tray.desktop", entry("Software Updater"));
    clock_.advance(60);
    const Snapshot second = capture();
    // One event for two edits. The renamed entry is matched by its file and reports nothing; the
    // second is new although its Name is already in use, and its subtitle shows the file name
    // without .desktop.
    EXPECT_EQ(shownEvents(first, second),
              std::vector<std::string>{
                  "Software Updater: New Background Item | Autostart entry · updater-tray"})
        << "a new Name is no change of definition, and two entries of one Name stay two";
}

// Only that the capture completes over the standard places and reads them whole: what this
// machine holds there is its own business.
TEST(LinuxInventoryMachineTest, CaptureOfThisMachineCompletesWithoutIssues) {
    const std::string data = Paths::dataHome();
    const std::string config = Paths::appending(Paths::home(), ".config");
    const std::vector<std::string> applicationRoots{"/usr/share/applications",
                                                    Paths::appending(data, "applications")};
    const std::vector<ObservationOptions::BackgroundRoot> backgroundRoots{
        {Paths::appending(config, "autostart"), Kind::agent},
        {Paths::appending(config, "systemd/user"), Kind::agent},
        {"/etc/xdg/autostart", Kind::agent},
        {"/etc/systemd/system", Kind::daemon},
    };
    // No machine is passed, so the capture runs with the default one over real folders. No storage
    // roots are given, which keeps the test from measuring folder sizes.
    const Snapshot snapshot =
        SystemObserver::capture(ObservationOptions::make(applicationRoots, backgroundRoots, {}));
    EXPECT_EQ(snapshot.coverage.applicationRoots.size(), applicationRoots.size());
    EXPECT_EQ(snapshot.coverage.backgroundRoots.size(), backgroundRoots.size());
    // Issues as such are allowed, since a real machine may hold odd files. The test fails on the
    // wordings that say a place was not read whole.
    for (const std::string& issue : snapshot.coverage.issues) {
        EXPECT_EQ(issue.find("incomplete"), std::string::npos) << issue;
        EXPECT_EQ(issue.find("cannot completely read"), std::string::npos) << issue;
    }
    // Holds for whatever is installed, and passes with no applications at all.
    for (const Application& application : snapshot.applications) {
        EXPECT_FALSE(application.bundleID.empty()) << application.path;
        EXPECT_FALSE(application.version.empty()) << application.path;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
