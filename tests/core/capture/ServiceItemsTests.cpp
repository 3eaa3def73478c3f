// Background items from systemd units and XDG autostart entries.
#include "core/capture/BackgroundCollector.h"

#include "core/capture/BackgroundDefinition.h"
#include "core/capture/ServiceDefinition.h"
#include "core/platform/Paths.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = BackgroundItem::Kind;
using ::testing::IsEmpty;

// Returns the first match, or nullptr if there is none. The pointer leads into the result's own
// items, so the result must outlive it. Where two items share an identifier, the tests search by
// path instead.
const BackgroundItem* find(const BackgroundCollector::Result& result,
                           const std::string& identifier) {
    for (const BackgroundItem& item : result.items) {
        if (item.identifier == identifier) {
            return &item;
        }
    }
    return nullptr;
}

// Missing settings become an empty map, so a later at() throws and fails the test instead of
// comparing against a default.
std::map<std::string, std::string> settings(const BackgroundItem& item) {
    return item.safeSettings.value_or(std::map<std::string, std::string>{});
}

// Each row goes through both steps: the unit's text becomes a definition, and the definition is
// reduced to the settings that may be shown. The command is part of the definition but does not
// appear among the expected settings.
TEST(ServiceDefinitionTest, UnitKeysBecomeDefinitionKeys) {
    const struct {
        const char* contents;
        // Not read from the unit's text but passed in by the caller, as are masks. In the rows,
        // wanted decides RunAtLoad and masked decides Disabled.
        bool wanted;
        bool masked;
        // The complete map, so a key that should be absent is checked too: without RestartSec
        // there is no ThrottleInterval, and OnCalendar adds nothing. Time spans become seconds:
        // "1min 30s" gives 60 + 30 = 90, "1h" gives 3600, and "1.5s" keeps its fraction as 1.5.
        std::map<std::string, std::string> shown;
    } cases[] = {
        {"[Service]\nExecStart=/usr/sbin/sshd -D\nRestart=always\nRestartSec=5\n",
         true,
         false,
         {{"RunAtLoad", "Yes"},
          {"Disabled", "No"},
          {"KeepAlive", "Yes"},
          {"ThrottleInterval", "5"}}},
        {"[Service]\nRestart=on-failure\nRestartSec=1min 30s\n",
         false,
         false,
         {{"RunAtLoad", "No"},
          {"Disabled", "No"},
          {"KeepAlive", "Conditional"},
          {"ThrottleInterval", "90"}}},
        {"[Service]\nRestart=no\n",
         false,
         false,
         {{"RunAtLoad", "No"}, {"Disabled", "No"}, {"KeepAlive", "No"}}},
        {"[Timer]\nOnUnitActiveSec=1h\nOnCalendar=daily\n",
         true,
         false,
         {{"RunAtLoad", "Yes"},
          {"Disabled", "No"},
          {"KeepAlive", "No"},
          {"StartInterval", "3600"}}},
        {"", false, true, {{"RunAtLoad", "No"}, {"Disabled", "Yes"}, {"KeepAlive", "No"}}},
        {"[Service]\nRestart=on-failure\nRestartSec=1.5s\n",
         false,
         false,
         {{"RunAtLoad", "No"},
          {"Disabled", "No"},
          {"KeepAlive", "Conditional"},
          {"ThrottleInterval", "1.5"}}},
    };
    for (const auto& entry : cases) {
        const PlistValue::Dictionary definition = ServiceDefinition::fromUnit(
            "x.service", UnitFile::read(entry.contents), entry.wanted, entry.masked);
        EXPECT_EQ(BackgroundDefinition::safeSettings(definition), entry.shown) << entry.contents;
        // The label is the unit name passed in, the same for every row, including the masked one
        // with no contents.
        EXPECT_EQ(*definition.at("Label").text(), "x.service");
    }
}

class ServiceItemsTest : public ::testing::Test {
protected:
    FixtureTree tree_;
};

// Only etc/systemd/system is collected. The units below lib are reached through links alone, so
// the test shows which links list a unit, which merely mark it as wanted, and which are reported.
TEST_F(ServiceItemsTest, SystemUnitsWantedMaskedAndLinked) {
    const std::string lib =
        tree_.file("lib/systemd/system/ssh.service",
                   "[Unit]\nDescription=OpenBSD Secure Shell server\n"
                   "[Service]\nExecStart=/usr/sbin/sshd -D $SSHD_OPTS\n"
                   "Restart=on-failure\n[Install]\nWantedBy=multi-user.target\n");
    tree_.file("lib/systemd/system/cron.service", "[Service]\nExecStart=/usr/sbin/cron -f\n");
    const std::string root = tree_.path("etc/systemd/system");
    tree_.file("etc/systemd/system/local.service", "[Service]\nExecStart=/opt/local/run\n");
    // ssh.service has no entry directly in the collected folder, only links from two targets. They
    // make one item, whose path is the link under multi-user.target.wants, the first of the two by
    // name.
    tree_.symlink("etc/systemd/system/multi-user.target.wants/ssh.service", lib);
    tree_.symlink("etc/systemd/system/sockets.target.wants/ssh.service", lib);
    // This unit also lies in the folder itself. The link adds no second item and leaves the path
    // alone; it only turns RunAtLoad to Yes.
    tree_.symlink("etc/systemd/system/multi-user.target.wants/local.service",
                  root + "/local.service");
    // A link directly in the folder lists the unit, but no target wants it, so RunAtLoad stays No.
    tree_.symlink("etc/systemd/system/cron.service", tree_.path("lib/systemd/system/cron.service"));
    // A link to /dev/null is how systemd masks a unit. The item is kept and shown as disabled,
    // without a program.
    tree_.symlink("etc/systemd/system/masked.service", "/dev/null");
    // The target does not exist, so this link is both excluded and the source of the one issue.
    const std::string broken =
        tree_.symlink("etc/systemd/system/broken.timer", tree_.path("missing.timer"));
    // Neither this file nor the target below is a unit kind that gets collected. They are passed
    // over silently: no item, no exclusion, no issue.
    tree_.file("etc/systemd/system/notes.txt", "not a unit");
    tree_.file("etc/systemd/system/graphical.target", "[Unit]\n");

    const auto result = BackgroundCollector::collect({{root, Kind::daemon}}, {});
    // ssh, local, cron and masked. The broken timer is not among them.
    EXPECT_EQ(result.items.size(), 4U);
    EXPECT_EQ(result.excludedPaths, std::set<std::string>{broken});
    EXPECT_EQ(result.issues.size(), 1U);
    EXPECT_TRUE(result.roots.contains(root));

    const BackgroundItem* ssh = find(result, "ssh.service");
    ASSERT_NE(ssh, nullptr);
    EXPECT_EQ(ssh->path, root + "/multi-user.target.wants/ssh.service");
    EXPECT_EQ(ssh->kind, Kind::daemon);
    // Only the executable is taken from ExecStart; the arguments, with their variable, are left
    // off.
    EXPECT_EQ(ssh->program, "/usr/sbin/sshd");
    EXPECT_EQ(settings(*ssh).at("RunAtLoad"), "Yes");
    EXPECT_EQ(settings(*ssh).at("KeepAlive"), "Conditional");

    const BackgroundItem* local = find(result, "local.service");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->path, root + "/local.service");
    EXPECT_EQ(settings(*local).at("RunAtLoad"), "Yes");

    const BackgroundItem* cron = find(result, "cron.service");
    ASSERT_NE(cron, nullptr);
    EXPECT_EQ(cron->path, root + "/cron.service");
    EXPECT_EQ(cron->program, "/usr/sbin/cron");
    EXPECT_EQ(settings(*cron).at("RunAtLoad"), "No");

    const BackgroundItem* masked = find(result, "masked.service");
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(settings(*masked).at("Disabled"), "Yes");
    EXPECT_EQ(masked->program, std::nullopt);
}

// Each entry read after one whose status could be read: nothing of the earlier entry's status
// may stand in for the one that failed.
TEST_F(ServiceItemsTest, AnEntryWhoseStatusCannotBeReadIsNeitherReadNorFollowed) {
    // a.service and b.service lie side by side, and a is wanted through a link. Failing the status
    // of one path at a time shows what depends on it.
    const std::string root = tree_.path("etc/systemd/system");
    const std::string first = tree_.file("etc/systemd/system/a.service",
                                         "[Service]\nExecStart=/usr/bin/a\n");
    const std::string second = tree_.file("etc/systemd/system/b.service",
                                          "[Service]\nExecStart=/usr/bin/b\n");
    tree_.symlink("etc/systemd/system/multi-user.target.wants/a.service", first);
    const struct {
        const char* unreadable;
        // The two rows differ in what is lost. If b's status fails, b itself is excluded and a
        // stays wanted. If the status of the wants folder fails, it is not entered: both units are
        // listed and nothing is excluded, but a no longer counts as wanted and shows No.
        std::set<std::string> excluded;
        const char* firstRunsAtLoad;
        std::size_t items;
    } cases[] = {
        {"/b.service", {second}, "Yes", 1},
        {"/multi-user.target.wants", {}, "No", 2},
    };
    for (const auto& entry : cases) {
        // A new set of faults for each row, so the failure of the first does not carry over into
        // the second.
        FaultyFiles fs;
        fs.failPath("status", entry.unreadable, EIO);
        const auto result = BackgroundCollector::collect({{root, Kind::daemon}}, {}, fs);
        EXPECT_EQ(result.excludedPaths, entry.excluded) << entry.unreadable;
        EXPECT_EQ(result.items.size(), entry.items) << entry.unreadable;
        const BackgroundItem* a = find(result, "a.service");
        ASSERT_NE(a, nullptr) << entry.unreadable;
        EXPECT_EQ(settings(*a).at("RunAtLoad"), entry.firstRunsAtLoad) << entry.unreadable;
    }
}

TEST_F(ServiceItemsTest, AutostartEntriesEnabledAndDisabledBothWays) {
    const std::string root = tree_.path("config/autostart");
    // The quotes keep the path with its space together, so the program is "/opt/Sync App/sync".
    // The option and the %U placeholder are not part of it.
    tree_.file("config/autostart/org.example.Sync.desktop",
               "[Desktop Entry]\nType=Application\nName=Sync\nExec=\"/opt/Sync App/sync\" "
               "--minimized %U\n");
    // Two separate keys switch an entry off, Hidden=true here and X-GNOME-Autostart-enabled=false
    // below. Either is enough, and the entry is still listed, marked as disabled.
    tree_.file("config/autostart/hidden.desktop",
               "[Desktop Entry]\nType=Application\nExec=hidden\nHidden=true\n");
    tree_.file("config/autostart/gnome-off.desktop",
               "[Desktop Entry]\nType=Application\nExec=off\nX-GNOME-Autostart-enabled=false\n");
    // Without a [Desktop Entry] group the file cannot be read as an entry, so it is excluded and
    // does not count among the three items.
    const std::string notEntry = tree_.file("config/autostart/garbage.desktop", "no group here");

    // The bundle ID equals the entry's file name without its extension, which is also the
    // identifier the item gets.
    const Application app{.bundleID = "org.example.Sync", .name = "Sync", .path = "/a"};
    const auto result = BackgroundCollector::collect({{root, Kind::agent}}, {app});
    EXPECT_EQ(result.excludedPaths, std::set<std::string>{notEntry});
    ASSERT_EQ(result.items.size(), 3U);

    const BackgroundItem* sync = find(result, "org.example.Sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->program, "/opt/Sync App/sync");
    EXPECT_EQ(settings(*sync).at("RunAtLoad"), "Yes");
    EXPECT_EQ(settings(*sync).at("Disabled"), "No");
    EXPECT_EQ(sync->associatedAppID, "org.example.Sync");
    for (const char* disabled : {"hidden", "gnome-off"}) {
        const BackgroundItem* item = find(result, disabled);
        ASSERT_NE(item, nullptr) << disabled;
        EXPECT_EQ(settings(*item).at("Disabled"), "Yes") << disabled;
    }
}

// Three links whose targets lie outside the collected folder: one with the unit's own name, one
// with another name, and one naming an instance of a template. Only the second is left out.
TEST_F(ServiceItemsTest, AliasLinksAreLeftOutAndInstancesKept) {
    const std::string lib = tree_.file("lib/systemd/system/systemd-timesyncd.service",
                                       "[Service]\nExecStart=/lib/systemd/systemd-timesyncd\n");
    const std::string getty =
        tree_.file("lib/systemd/system/getty@.service", "[Service]\nExecStart=/sbin/agetty\n");
    const std::string root = tree_.path("etc/systemd/system");
    tree_.symlink("etc/systemd/system/systemd-timesyncd.service", lib);
    // Its name differs from its target's, and the target is already listed under its own name.
    // Counting it would show the same service twice, so it is excluded, without an issue.
    const std::string alias =
        tree_.symlink("etc/systemd/system/dbus-org.freedesktop.timesync1.service", lib);
    // The name differs from the target's here too, but getty@tty2 is an instance of the template
    // getty@, a unit in its own right, so it is kept under the instance's name.
    tree_.symlink("etc/systemd/system/getty@tty2.service", getty);
    // Makes the service wanted. Its RunAtLoad is Yes because of this link, not because of the one
    // directly in the folder.
    tree_.symlink("etc/systemd/system/sysinit.target.wants/systemd-timesyncd.service", lib);

    const auto result = BackgroundCollector::collect({{root, Kind::daemon}}, {});
    std::set<std::string> names;
    for (const BackgroundItem& item : result.items) {
        names.insert(item.identifier);
    }
    EXPECT_EQ(names, (std::set<std::string>{"systemd-timesyncd.service", "getty@tty2.service"}));
    EXPECT_EQ(result.excludedPaths, std::set<std::string>{alias});
    EXPECT_THAT(result.issues, IsEmpty());
    EXPECT_EQ(settings(*find(result, "systemd-timesyncd.service")).at("RunAtLoad"), "Yes");
}

// Follows single values through the unit and its two drop-ins. RestartSec goes from 5 to 30 and
// then to 2.5, while Restart changes once, from on-failure to always, as the later file does not
// mention it.
TEST_F(ServiceItemsTest, DropInsOverrideTheUnitInNameOrder) {
    const std::string root = tree_.path("user");
    tree_.file("user/agent.service",
               "[Service]\nExecStart=/bin/agent\nRestart=on-failure\nRestartSec=5\n");
    // Written before the 10- file on purpose of the check: applied in the order of creation, the
    // interval would end as 30 instead of 2.5.
    tree_.file("user/agent.service.d/20-late.conf", "[Service]\nRestartSec=2.5s\n");
    // The empty ExecStart= clears the command from the unit before the next line sets a new one.
    // Without that reset, /bin/agent would still be the first command.
    tree_.file("user/agent.service.d/10-early.conf",
               "[Service]\nRestart=always\nRestartSec=30\nExecStart=\nExecStart=/bin/other\n");
    // Lies in the drop-in folder but does not end in .conf, so its 99 must not show up anywhere.
    tree_.file("user/agent.service.d/notes.txt", "[Service]\nRestartSec=99\n");

    const auto result = BackgroundCollector::collect({{root, Kind::agent}}, {});
    ASSERT_EQ(result.items.size(), 1U);
    EXPECT_EQ(result.items[0].program, "/bin/other");
    EXPECT_EQ(settings(result.items[0]).at("KeepAlive"), "Yes");
    EXPECT_EQ(settings(result.items[0]).at("ThrottleInterval"), "2.5");
}

TEST_F(ServiceItemsTest, AutostartEntriesAsTheDesktopStartsThem) {
    // The user's autostart folder is found through the home folder, so home has to point into the
    // fixture while the collection runs.
    const Paths::ScopedHome home(tree_.folder("home"));
    const std::string user = tree_.path("home/.config/autostart");
    const std::string system = tree_.path("etc/xdg/autostart");
    // Hides the system entry with the same file name. Both files stay listed, and both show as
    // disabled, although the system file itself says nothing about being hidden.
    tree_.file("home/.config/autostart/tracker.desktop",
               "[Desktop Entry]\nType=Application\nName=Tracker\nExec=tracker\nHidden=true\n");
    tree_.file("etc/xdg/autostart/tracker.desktop",
               "[Desktop Entry]\nType=Application\nName=Tracker\nExec=tracker\n");
    tree_.file("etc/xdg/autostart/print.desktop",
               "[Desktop Entry]\nType=Application\nName=Print Queue Applet\n"
               "Name[de]=Druckwarteschlange\nExec=print-applet --title \"\" %U\n");
    // Only entries of type Application are started. A link and an entry without a type are both
    // excluded.
    const std::string link =
        tree_.file("etc/xdg/autostart/site.desktop",
                   "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    const std::string untyped =
        tree_.file("etc/xdg/autostart/untyped.desktop", "[Desktop Entry]\nExec=untyped\n");

    // Its name, "Printer", differs from the entry's "Print Queue Applet", so the only thing that
    // can connect the two is the ID "print", taken from print.desktop.
    const Application printer{.bundleID = "print", .name = "Printer", .path = "/a"};
    // The system folder first: the user's folder overrides it wherever it is listed.
    const auto result =
        BackgroundCollector::collect({{system, Kind::agent}, {user, Kind::agent}}, {printer});
    EXPECT_EQ(result.excludedPaths, (std::set<std::string>{link, untyped}));
    ASSERT_EQ(result.items.size(), 3U);

    struct Expected {
        std::string path;
        std::string identifier;
        std::string disabled;
    };
    const Expected expected[] = {
        {system + "/tracker.desktop", "tracker", "Yes"},
        {system + "/print.desktop", "print", "No"},
        {user + "/tracker.desktop", "tracker", "Yes"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        // Searched by path, because two items carry the identifier "tracker" and find() would
        // return the first for both.
        const auto item = std::ranges::find(result.items, e.path, &BackgroundItem::path);
        ASSERT_NE(item, result.items.end());
        EXPECT_EQ(item->identifier, e.identifier);
        EXPECT_EQ(settings(*item).at("Disabled"), e.disabled);
    }
    const BackgroundItem* print = find(result, "print");
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->associatedAppID, "print") << "associated by its file ID";
    const PlistValue::Dictionary definition = ServiceDefinition::fromAutostartEntry(
        "print", readDesktopEntryGroup("[Desktop Entry]\nExec=print-applet --title \"\" %U\n"));
    // The three are print-applet, --title and the empty string; %U is dropped. Losing the empty
    // argument would leave --title without its value.
    EXPECT_EQ(definition.at("ProgramArguments").array()->size(), 3U)
        << "the empty quoted argument is kept";
}

TEST_F(ServiceItemsTest, ARestartChangeIsADefinitionChange) {
    const std::string root = tree_.path("user");
    // The first collection is finished before the file is rewritten, so the two results differ in
    // this one key.
    tree_.file("user/agent.service", "[Service]\nExecStart=/bin/agent\nRestart=on-failure\n");
    const auto before = BackgroundCollector::collect({{root, Kind::agent}}, {});
    tree_.file("user/agent.service", "[Service]\nExecStart=/bin/agent\nRestart=always\n");
    const auto after = BackgroundCollector::collect({{root, Kind::agent}}, {});
    ASSERT_EQ(before.items.size(), 1U);
    ASSERT_EQ(after.items.size(), 1U);
    // on-failure reads as Conditional and always as Yes. The path and the program are the same, so
    // exactly one change is described.
    EXPECT_EQ(BackgroundDefinition::changeDescriptions(before.items[0], after.items[0]),
              std::vector<std::string>{"Keep running: Conditional → Yes"});
}

// What a collection listed, by path below the fixture's root.
struct Listed {
    std::string path;
    std::string identifier;
    // Empty for an item without a program, and printed as "(none)" so that it stands out from an
    // empty text.
    std::optional<std::string> program;

    // Lets whole vectors be compared with EXPECT_EQ; the output operator below makes GoogleTest
    // print readable fields when they differ.
    friend bool operator==(const Listed&, const Listed&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Listed& listed) {
        return out << listed.path << " | " << listed.identifier << " | "
                   << listed.program.value_or("(none)");
    }
};

// Keeps the order of the result, so the tables below also fix the order of the items. The size
// plus one cuts off the root and the slash after it, which requires every path to lie below that
// root.
std::vector<Listed> listed(const BackgroundCollector::Result& result, const std::string& below) {
    std::vector<Listed> found;
    for (const BackgroundItem& item : result.items) {
        found.push_back({item.path.substr(below.size() + 1), item.identifier, item.program});
    }
    return found;
}

// The same shortening for a set of paths, such as the excluded ones.
std::set<std::string> below(const std::set<std::string>& paths, const std::string& root) {
    std::set<std::string> found;
    for (const std::string& path : paths) {
        found.insert(path.substr(root.size() + 1));
    }
    return found;
}

// The lib folder is not collected, so a unit there can be seen only through links. An alias then
// stands in for it: the item has the alias's path but the identifier of the unit it leads to. Once
// a collected folder of the same kind lists the unit itself, the alias is excluded.
TEST_F(ServiceItemsTest, AnAliasStandsForAUnitNoMonitoredFolderLists) {
    const std::string gdm = "[Service]\nExecStart=/usr/sbin/gdm3\n";
    const struct {
        const char* name;
        // path below the case's folder → contents; "->" begins a link's target below it.
        std::vector<std::pair<std::string, std::string>> files;
        // In the order of the folders given to collect(): run, user, etc. That is why
        // user/gdm3.service comes before the alias in the row with both. The user unit does not
        // displace the alias, since it is an agent and the alias a daemon.
        std::vector<Listed> expected;
        // Of two aliases the loser lands here: "display-manager" sorts before "gdm", although
        // gdm.service is created first.
        std::set<std::string> excluded;
    } cases[] = {
        {"the display manager Debian enables through its alias",
         {{"lib/gdm3.service", gdm}, {"etc/display-manager.service", "->lib/gdm3.service"}},
         {{"etc/display-manager.service", "gdm3.service", "/usr/sbin/gdm3"}},
         {}},
        {"the alias's unit also wanted by a target",
         {{"lib/gdm3.service", gdm},
          {"etc/display-manager.service", "->lib/gdm3.service"},
          {"etc/graphical.target.wants/gdm3.service", "->lib/gdm3.service"}},
         {{"etc/graphical.target.wants/gdm3.service", "gdm3.service", "/usr/sbin/gdm3"}},
         {"etc/display-manager.service"}},
        {"two aliases of one unit: the first by name stands for it",
         {{"lib/gdm3.service", gdm},
          {"etc/gdm.service", "->lib/gdm3.service"},
          {"etc/display-manager.service", "->lib/gdm3.service"}},
         {{"etc/display-manager.service", "gdm3.service", "/usr/sbin/gdm3"}},
         {"etc/gdm.service"}},
        {"the unit lies in another monitored folder of the same kind",
         {{"run/gdm3.service", gdm}, {"etc/display-manager.service", "->run/gdm3.service"}},
         {{"run/gdm3.service", "gdm3.service", "/usr/sbin/gdm3"}},
         {"etc/display-manager.service"}},
        {"the unit's name lies in a monitored folder of user units",
         {{"lib/gdm3.service", gdm},
          {"user/gdm3.service", "[Service]\nExecStart=/usr/bin/other\n"},
          {"etc/display-manager.service", "->lib/gdm3.service"}},
         {{"user/gdm3.service", "gdm3.service", "/usr/bin/other"},
          {"etc/display-manager.service", "gdm3.service", "/usr/sbin/gdm3"}},
         {}},
        {"the drop-ins of both names apply",
         {{"lib/gdm3.service", gdm},
          {"etc/display-manager.service", "->lib/gdm3.service"},
          {"etc/gdm3.service.d/20-debug.conf", "[Service]\nExecStart=\nExecStart=/bin/debug\n"},
          {"etc/display-manager.service.d/10-x.conf", "[Service]\nExecStart=\nExecStart=/bin/x\n"}},
         {{"etc/display-manager.service", "gdm3.service", "/bin/debug"}},
         {}},
    };
    // All rows share one fixture tree, so each gets a folder of its own, case0, case1 and so on,
    // and cannot see the units of another.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& test = cases[i];
        SCOPED_TRACE(test.name);
        const std::string base = "case" + std::to_string(i);
        const std::string root = tree_.folder(base);
        // The etc and run folders are made for each row, but user exists only where a row puts a
        // file in it. The other rows still pass it to collect(), and the check for no issues shows
        // that a missing folder is not reported.
        tree_.folder(base + "/etc");
        tree_.folder(base + "/run");
        for (const auto& [path, contents] : test.files) {
            // The marker's two characters are cut off and the rest is joined to the case's folder,
            // which makes the link's target an absolute path.
            if (contents.starts_with("->")) {
                tree_.symlink(base + "/" + path, root + "/" + contents.substr(2));
            } else {
                tree_.file(base + "/" + path, contents);
            }
        }
        const auto result = BackgroundCollector::collect({{root + "/run", Kind::daemon},
                                                          {root + "/user", Kind::agent},
                                                          {root + "/etc", Kind::daemon}},
                                                         {});
        // In the row with drop-ins for both names, the files are ordered by their own names across
        // the two folders: 10-x.conf sets /bin/x, then 20-debug.conf clears it and sets
        // /bin/debug.
        EXPECT_EQ(listed(result, root), test.expected);
        EXPECT_EQ(below(result.excludedPaths, root), test.excluded);
        EXPECT_THAT(result.issues, IsEmpty());
    }
}

// A folder such as foo.service.d can exist without foo.service beside it. The unit is then looked
// up in the vendor folders and read together with the override, and the item's path is the drop-in
// folder, since no unit file lies there.
TEST_F(ServiceItemsTest, AnOverrideOfAVendorUnitIsReadWithIt) {
    const std::string override =
        "[Service]\nExecStart=\nExecStart=/opt/foo --debug\nRestart=always\n";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        // The instance getty@tty1 has no file of its own and falls back to getty@.service, yet
        // keeps its full name. A unit that is also linked from a target appears once, under the
        // link's path. An override of a unit found nowhere gives no item.
        std::vector<Listed> expected;
    } cases[] = {
        {"systemctl edit of a unit in /usr/lib",
         {{"usr/lib/foo.service", "[Service]\nExecStart=/usr/bin/foo\n"},
          {"etc/foo.service.d/override.conf", override}},
         {{"etc/foo.service.d", "foo.service", "/opt/foo"}}},
        {"of a unit in /lib",
         {{"lib/foo.service", "[Service]\nExecStart=/bin/foo\n"},
          {"etc/foo.service.d/override.conf", override}},
         {{"etc/foo.service.d", "foo.service", "/opt/foo"}}},
        {"the first place systemd looks holds the unit",
         {{"usr/lib/foo.service", "[Service]\nExecStart=/usr/bin/new\n"},
          {"lib/foo.service", "[Service]\nExecStart=/bin/old\n"},
          {"etc/foo.service.d/override.conf", "[Service]\nRestart=always\n"}},
         {{"etc/foo.service.d", "foo.service", "/usr/bin/new"}}},
        {"an instance's override is read with its template",
         {{"usr/lib/getty@.service", "[Service]\nExecStart=/sbin/agetty\n"},
          {"etc/getty@tty1.service.d/override.conf", "[Service]\nRestart=always\n"}},
         {{"etc/getty@tty1.service.d", "getty@tty1.service", "/sbin/agetty"}}},
        {"an override of a unit the folder lists is read with it, once",
         {{"usr/lib/foo.service", "[Service]\nExecStart=/usr/bin/foo\n"},
          {"etc/multi-user.target.wants/foo.service", "->usr/lib/foo.service"},
          {"etc/foo.service.d/override.conf", override}},
         {{"etc/multi-user.target.wants/foo.service", "foo.service", "/opt/foo"}}},
        {"an override of a unit installed nowhere",
         {{"etc/gone.service.d/override.conf", override}},
         {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& test = cases[i];
        SCOPED_TRACE(test.name);
        const std::string base = "case" + std::to_string(i);
        const std::string root = tree_.folder(base);
        for (const auto& [path, contents] : test.files) {
            if (contents.starts_with("->")) {
                tree_.symlink(base + "/" + path, root + "/" + contents.substr(2));
            } else {
                tree_.file(base + "/" + path, contents);
            }
        }
        // Names the vendor folders inside the fixture, so the units of the machine running the
        // tests play no part. The order counts: usr/lib is searched before lib, and the row with
        // both expects /usr/bin/new.
        const BackgroundCollector::Sources vendor{
            .systemUnitFolders = {root + "/usr/lib", root + "/lib"}, .userUnitFolders = {}};
        const auto result = BackgroundCollector::collect({{root + "/etc", Kind::daemon}}, {},
                                                         FileSystem::real(), vendor);
        EXPECT_EQ(listed(result, root), test.expected);
        EXPECT_THAT(result.excludedPaths, IsEmpty());
        EXPECT_THAT(result.issues, IsEmpty());
        for (const BackgroundItem& item : result.items) {
            EXPECT_EQ(item.kindText(), "System service");
            // Holds for every row because each override sets Restart=always and no vendor unit
            // sets Restart, so Yes can only come from the override. The row without items skips
            // this loop and is covered by the comparison above.
            EXPECT_EQ(settings(item).at("KeepAlive"), "Yes") << "the override applies";
        }
    }
}

// The identifier comes from the file name and the title from Name. The two entries both named
// "Updater" show why: by name alone they could not be told apart.
TEST_F(ServiceItemsTest, AutostartEntriesAreKnownByTheirFileAndTitledByTheirName) {
    const std::string root = tree_.path("autostart");
    const struct {
        const char* file;
        const char* contents;
        const char* identifier;
        // Empty both when Name is missing and when it is there without a value. A translated
        // Name[de] does not replace the plain Name, and the escape \s in a value becomes a space.
        std::optional<std::string> title;
    } cases[] = {
        {"org.example.Updater.desktop", "[Desktop Entry]\nType=Application\nName=Updater\nExec=u\n",
         "org.example.Updater", "Updater"},
        {"updater-tray.desktop",
         "[Desktop Entry]\nType=Application\nName=Updater\nExec=tray\nName[de]=Aktualisierung\n",
         "updater-tray", "Updater"},
        {"escaped.desktop", "[Desktop Entry]\nType=Application\nName=Two\\sWords\nExec=e\n",
         "escaped", "Two Words"},
        {"nameless.desktop", "[Desktop Entry]\nType=Application\nExec=n\n", "nameless",
         std::nullopt},
        {"empty-name.desktop", "[Desktop Entry]\nType=Application\nName=\nExec=n\n", "empty-name",
         std::nullopt},
    };
    for (const auto& test : cases) {
        tree_.file(std::string("autostart/") + test.file, test.contents);
    }
    const auto result = BackgroundCollector::collect({{root, Kind::agent}}, {});
    // Checked before the lookups: every file has to give an item, including those without a usable
    // name.
    ASSERT_EQ(result.items.size(), std::size(cases));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        const auto item =
            std::ranges::find(result.items, root + "/" + test.file, &BackgroundItem::path);
        ASSERT_NE(item, result.items.end());
        EXPECT_EQ(item->identifier, test.identifier);
        // Turned into an optional string first, so that a missing title and a missing expectation
        // compare as equal.
        EXPECT_EQ(item->title() ? std::optional<std::string>(*item->title()) : std::nullopt,
                  test.title);
        EXPECT_EQ(item->kindText(), "Autostart entry");
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
