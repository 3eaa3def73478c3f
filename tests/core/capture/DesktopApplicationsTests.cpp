// Applications read from desktop entries, with the versions of what installed them.
#include "core/capture/ApplicationsCollector.h"

#include "support/FixtureTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::IsEmpty;

// The group header and Type line come first, so the extra text has to bring its own line ends. An
// empty extra leaves the entry without a Name, which is how the fallback to the file name is
// tested.
std::string entry(std::string_view extra, std::string_view type = "Application") {
    return "[Desktop Entry]\nType=" + std::string(type) + "\n" + std::string(extra);
}

// Runs the collector on the real file system, but with its search roots and its dpkg and snap
// folders inside a fixture tree. A test writes its files first and collects afterwards; sources_
// may still be changed until then.
class DesktopApplicationsTest : public ::testing::Test {
protected:
    DesktopApplicationsTest() {
        sources_.dpkgFolder = tree_.path("var/lib/dpkg");
        sources_.snapFolder = tree_.path("snap");
        sources_.locale = "de_DE.UTF-8";
        tree_.folder("var/lib/dpkg/info");
    }

    ApplicationsCollector::Result collect(const std::vector<std::string>& roots) {
        return ApplicationsCollector::collect(roots, {}, clock_, FileSystem::real(), sources_);
    }

    // The pointer leads into result.items, so the result has to outlive it. Null means the path
    // was not collected; callers assert on that before they dereference.
    const Application* find(const ApplicationsCollector::Result& result, const std::string& path) {
        for (const Application& application : result.items) {
            if (application.path == path) {
                return &application;
            }
        }
        return nullptr;
    }

    // Writes the package's file list and adds its stanza to the status file. For firefox-esr:amd64
    // the list is named firefox-esr:amd64.list while the stanza says Package: firefox-esr, because
    // the architecture is cut at the colon; a name without a colon is kept whole.
    void installDpkg(const std::string& package, const std::string& version,
                     const std::vector<std::string>& files,
                     const std::string& status = "install ok installed") {
        std::string list;
        for (const std::string& file : files) {
            list += file + "\n";
        }
        tree_.file("var/lib/dpkg/info/" + package + ".list", list);
        // The description's second line starts with a blank, which makes it a continuation and not
        // a field, and the empty line after it ends the stanza. Without that line the next package
        // would run into this one.
        status_ += "Package: " + package.substr(0, package.find(':')) + "\nStatus: " + status +
                   "\nPriority: optional\nArchitecture: amd64\nVersion: " + version +
                   "\nDescription: x\n more\n\n";
        tree_.file("var/lib/dpkg/status", status_);
    }

    FixtureTree tree_;
    ManualClock clock_{Date(700000000)};
    ApplicationsCollector::Sources sources_;
    std::string status_;
};

// Of the nine files below only three are applications: the others are hidden, kept out of the
// menu, of another type or none, lack the Desktop Entry group, or do not end in .desktop. Skipping
// them is not worth reporting, so the issues stay empty.
TEST_F(DesktopApplicationsTest, EntriesThatAreApplicationsInTheMenu) {
    const std::string root = tree_.path("usr/share/applications");
    tree_.file("usr/share/applications/org.gnome.Nautilus.desktop",
               entry("Name=Files\nName[de]=Dateien\nExec=nautilus --new-window %U\n"));
    tree_.file("usr/share/applications/plain.desktop", entry(""));
    tree_.file("usr/share/applications/kde4/okular.desktop", entry("Name=Okular\n"));
    tree_.file("usr/share/applications/hidden.desktop", entry("Name=H\nHidden=true\n"));
    tree_.file("usr/share/applications/nodisplay.desktop", entry("Name=N\nNoDisplay=true\n"));
    tree_.file("usr/share/applications/link.desktop", entry("Name=L\n", "Link"));
    tree_.file("usr/share/applications/notype.desktop", "[Desktop Entry]\nName=T\n");
    tree_.file("usr/share/applications/other-group.desktop", "[Other]\nType=Application\n");
    tree_.file("usr/share/applications/readme.txt", entry("Name=R\n"));
    tree_.touch("usr/share/applications/plain.desktop", 1'000'000);

    const auto result = collect({root});
    ASSERT_EQ(result.items.size(), 3U);
    EXPECT_THAT(result.issues, IsEmpty());
    const Application* files = find(result, root + "/org.gnome.Nautilus.desktop");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->bundleID, "org.gnome.Nautilus");
    EXPECT_EQ(files->name, "Dateien");
    EXPECT_EQ(files->version, "Unknown version");
    EXPECT_EQ(files->build, "");
    const Application* plain = find(result, root + "/plain.desktop");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name, "plain");
    EXPECT_EQ(plain->modified, Date::fromUnix(1'000'000));
    const Application* okular = find(result, root + "/kde4/okular.desktop");
    ASSERT_NE(okular, nullptr);
    // The identifier is the path below the applications folder with its slash turned into a
    // hyphen, so kde4/okular.desktop gives kde4-okular.
    EXPECT_EQ(okular->bundleID, "kde4-okular");
}

TEST_F(DesktopApplicationsTest, FileIDIsBelowTheApplicationsFolderOfAWiderRoot) {
    tree_.file("share/applications/firefox-esr.desktop", entry("Name=Firefox ESR\n"));
    // The root is a level above applications. The identifier must still start below that folder:
    // firefox-esr, not applications-firefox-esr.
    const auto result = collect({tree_.path("share")});
    ASSERT_EQ(result.items.size(), 1U);
    EXPECT_EQ(result.items[0].bundleID, "firefox-esr");
}

TEST_F(DesktopApplicationsTest, LinksToFilesAreReadThroughAndKeepTheirOwnPath) {
    const std::string target = tree_.file("elsewhere/real.desktop", entry("Name=Real\n"));
    tree_.folder("elsewhere/folder.desktop");
    const std::string root = tree_.path("apps/applications");
    const std::string link = tree_.symlink("apps/applications/linked.desktop", target);
    const std::string broken =
        tree_.symlink("apps/applications/broken.desktop", tree_.path("missing.desktop"));
    const std::string toFolder =
        tree_.symlink("apps/applications/folder.desktop", tree_.path("elsewhere/folder.desktop"));

    const auto result = collect({root});
    ASSERT_EQ(result.items.size(), 1U);
    EXPECT_EQ(result.items[0].path, link);
    EXPECT_EQ(result.items[0].bundleID, "linked");
    EXPECT_EQ(result.excludedPaths, (std::set<std::string>{broken, toFolder}));
    EXPECT_EQ(result.issues.size(), 1U); // the broken link is an unreadable location
    EXPECT_EQ(result.notes.size(), 1U);  // the link to a folder is skipped
}

// The versions, and the dpkg package that installed each entry (for the events of packages that
// ship applications).
TEST_F(DesktopApplicationsTest, VersionsComeFromDpkgFlatpakAndSnap) {
    const std::string usr = tree_.path("usr/share/applications");
    tree_.file("usr/share/applications/vim.desktop", entry("Name=Vim\n"));
    tree_.file("usr/share/applications/firefox-esr.desktop", entry("Name=Firefox\n"));
    tree_.file("usr/share/applications/removed.desktop", entry("Name=Removed\n"));
    tree_.file("usr/share/applications/local.desktop", entry("Name=Local\n"));
    // The list names the entry by the path the collector finds it under, inside the fixture tree,
    // since that path is what ties an entry to its package. The folder /usr and the program are
    // lines that must not matter.
    installDpkg("vim", "2:9.0.1378-2", {"/usr", usr + "/vim.desktop", "/usr/bin/vim"});
    installDpkg("firefox-esr:amd64", "115.6.0esr-1~deb12u1", {usr + "/firefox-esr.desktop"});
    // The list still names the entry, but this status leaves only configuration files on the
    // system, so the package must not count as its owner.
    installDpkg("gone", "1.0-1", {usr + "/removed.desktop"}, "deinstall ok config-files");

    const std::string flatpak = tree_.path("var/lib/flatpak/exports/share/applications");
    tree_.file("var/lib/flatpak/app/org.gimp.GIMP/current/active/files/share/metainfo/"
               "org.gimp.GIMP.metainfo.xml",
               "<component><releases>\n<release type=\"stable\" version=\"2.10.36\" "
               "date=\"2023-11-07\"/>\n<release version=\"2.10.34\"/></releases></component>");
    const std::string exported =
        tree_.file("var/lib/flatpak/app/org.gimp.GIMP/current/active/export/share/applications/"
                   "org.gimp.GIMP.desktop",
                   entry("Name=GIMP\n"));
    tree_.symlink("var/lib/flatpak/exports/share/applications/org.gimp.GIMP.desktop", exported);

    const std::string snaps = tree_.path("var/lib/snapd/desktop/applications");
    // The part of code_code before the underscore is the snap's name, which leads to
    // snap/code/current/meta/snap.yaml. The quotes around the version there are not part of it.
    tree_.file("var/lib/snapd/desktop/applications/code_code.desktop", entry("Name=Code\n"));
    tree_.file("snap/code/current/meta/snap.yaml", "name: code\nversion: '1.85.1'\nbase: core\n");

    const auto result = collect({usr, flatpak, snaps});
    EXPECT_THAT(result.issues, IsEmpty());
    // A dpkg version is split at the hyphen before its revision: 2:9.0.1378-2 gives version
    // 2:9.0.1378, epoch included, and build 2. Flatpak and Snap versions stay whole with an empty
    // build, and those entries name no dpkg package.
    const struct {
        std::string path;
        std::string version;
        std::string build;
        std::optional<std::string> package;
    } cases[] = {
        {usr + "/vim.desktop", "2:9.0.1378", "2", "vim"},
        {usr + "/firefox-esr.desktop", "115.6.0esr", "1~deb12u1", "firefox-esr"},
        {usr + "/removed.desktop", "Unknown version", "", std::nullopt},
        {usr + "/local.desktop", "Unknown version", "", std::nullopt},
        {flatpak + "/org.gimp.GIMP.desktop", "2.10.36", "", std::nullopt},
        {snaps + "/code_code.desktop", "1.85.1", "", std::nullopt},
    };
    for (const auto& expected : cases) {
        const Application* application = find(result, expected.path);
        ASSERT_NE(application, nullptr) << expected.path;
        EXPECT_EQ(application->version, expected.version) << expected.path;
        EXPECT_EQ(application->build, expected.build) << expected.path;
        EXPECT_EQ(application->package, expected.package) << expected.path;
    }
}

// A database changed since the last inventory is read only in part: what it then gives must be
// what reading it whole gives.
TEST_F(DesktopApplicationsTest, AChangedDatabaseGivesWhatAWholeReadGives) {
    const std::string usr = tree_.path("usr/share/applications");
    for (const char* name : {"a", "b", "c", "d"}) {
        tree_.file("usr/share/applications/" + std::string(name) + ".desktop",
                   entry("Name=" + std::string(name) + "\n"));
    }
    installDpkg("alpha", "1.0-1", {usr + "/a.desktop"});
    installDpkg("beta:amd64", "2.0-1", {usr + "/b.desktop"});
    installDpkg("gamma", "3.0-1", {usr + "/d.desktop"});
    // Settled stamps, an hour and then two hours back, so the index is kept between the reads.
    const auto settle = [&](double secondsBack) {
        const double at = static_cast<double>(std::time(nullptr)) - secondsBack;
        // Call this after the last write: writing the status file or adding and removing lists
        // gives the file and the folder fresh times. The second call sets an older time than the
        // first, so a change must be noticed by a different stamp, not by a newer one.
        tree_.touch("var/lib/dpkg/status", at);
        tree_.touch("var/lib/dpkg/info", at);
    };
    settle(3600);
    const auto versions = [&] {
        const auto result = collect({usr});
        std::map<std::string, std::string> found;
        for (const Application& application : result.items) {
            found[application.name] = application.version;
        }
        return found;
    };
    EXPECT_EQ(versions(), (std::map<std::string, std::string>{
                              {"a", "1.0"}, {"b", "2.0"}, {"c", "Unknown version"}, {"d", "3.0"}}));

    // alpha upgraded and now also ships c; beta removed, its list gone; gamma unchanged.
    std::filesystem::remove(tree_.path("var/lib/dpkg/info/beta:amd64.list"));
    // The stanzas have to start over, or alpha would be listed with both versions.
    status_.clear();
    installDpkg("alpha", "1.1-1", {usr + "/a.desktop", usr + "/c.desktop"});
    // Replaces the status file that installDpkg just wrote, which held alpha alone. beta stays
    // listed with its configuration files only. gamma's stanza is shorter than before, but its
    // name, status and version are the same and its list is untouched.
    tree_.file("var/lib/dpkg/status", status_ + "Package: beta\nStatus: deinstall ok config-files\n"
                                                "Version: 2.0-1\n\nPackage: gamma\nStatus: "
                                                "install ok installed\nVersion: 3.0-1\n\n");
    settle(7200);
    EXPECT_EQ(versions(), (std::map<std::string, std::string>{
                              {"a", "1.1"}, {"b", "Unknown version"}, {"c", "1.1"}, {"d", "3.0"}}));
}

TEST_F(DesktopApplicationsTest, MissingPackageDatabaseLeavesVersionsUnknown) {
    // Not even the folder exists here, yet that is a system without dpkg and not an error: the
    // entry is still collected and no issue is raised.
    sources_.dpkgFolder = tree_.path("nowhere");
    tree_.file("apps/applications/vim.desktop", entry("Name=Vim\n"));
    const auto result = collect({tree_.path("apps/applications")});
    ASSERT_EQ(result.items.size(), 1U);
    EXPECT_EQ(result.items[0].version, "Unknown version");
    EXPECT_THAT(result.issues, IsEmpty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
