// Which package events count as applications: packages that ship a desktop entry, Flatpak and Snap
// apps, not libraries or runtimes.
#include "core/journal/PackageApplications.h"

#include "core/journal/EventBuilder.h"

#include "ChangeDetectionFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Manager = ObservedMetadata::PackageManager;

// The part after the last slash becomes both bundleID and name, so
// "/usr/share/applications/vim.desktop" gives "vim.desktop". A path without a slash is taken
// whole, because npos + 1 wraps round to 0. A nullopt package stands for an entry whose owner the
// capture did not name.
Application desktopEntry(const std::string& path, std::optional<std::string> package) {
    Application application;
    application.path = path;
    application.bundleID = path.substr(path.rfind('/') + 1);
    application.name = application.bundleID;
    application.version = "1.0";
    application.package = std::move(package);
    return application;
}

// The name goes unchanged into both the path and the package name, so dpkg("vim:i386") carries its
// architecture suffix in both places.
ObservedMetadata dpkg(const std::string& name, const std::string& version = "1.0-1") {
    return ObservedMetadata::package(Manager::dpkg, "/var/lib/dpkg/info/" + name + ".list", name,
                                     version);
}

// The kind shows in the path alone: an app and a runtime get the same form of name, such as
// "org.gimp.GIMP//stable". The cases that tell the two apart therefore depend on the path being
// read.
ObservedMetadata flatpak(const std::string& kind, const std::string& id) {
    return ObservedMetadata::package(Manager::flatpak,
                                     "/var/lib/flatpak/" + kind + "/" + id + "/x86_64/stable",
                                     id + "//stable", "1.0");
}

ObservedMetadata snap(const std::string& name) {
    return ObservedMetadata::package(Manager::snap, "/snap/" + name, name, "1.0 (12)");
}

// A capture of a desktop whose inventory searched dpkg's and Snap's desktop entries whole and
// named the dpkg package of each entry it could.
Snapshot desktop() {
    Snapshot snapshot = fixtures::snapshot(fixtures::toID, 700'000'000);
    // A root has to be listed here before a missing entry can count as a no. The cases below
    // replace or clear this list to take that certainty away.
    snapshot.coverage.applicationRoots = {std::string(dpkgDesktopEntries),
                                          std::string(snapDesktopEntries)};
    // The vim entry must stay first, since a later test erases begin() to drop it. The entry under
    // /usr/local/share has no package, yet libc6 must still get a plain no. The snap's entry has
    // no package either, so snap("code") has to be matched through the file name
    // code_code.desktop.
    snapshot.applications = {
        desktopEntry("/usr/share/applications/vim.desktop", "vim"),
        desktopEntry("/usr/share/applications/org.gnome.Nautilus.desktop", "nautilus"),
        desktopEntry("/usr/local/share/applications/tool.desktop", std::nullopt),
        desktopEntry("/var/lib/snapd/desktop/applications/code_code.desktop", std::nullopt),
    };
    return snapshot;
}

TEST(PackageApplications, WhatASnapshotTellsOfAPackage) {
    const auto unchanged = [](Snapshot&) {};
    // The entries stay in the capture and lose just their package. With no owner named,
    // vim.desktop no longer proves anything about the package vim, so even that answer becomes
    // nullopt.
    const auto ownersNotKept = [](Snapshot& s) {
        for (Shared<Application>& application : s.applications) {
            application.edit().package.reset();
        }
    };
    const auto notSearched = [](Snapshot& s) { s.coverage.applicationRoots = {"/Applications"}; };
    // "/usr/share" is not the folder of the entries itself but contains it, so a search of it
    // still covers them and libc6 stays a definite no.
    const auto widerRoot = [](Snapshot& s) { s.coverage.applicationRoots = {"/usr/share"}; };
    // The entry left out could belong to the package asked about, so not finding one for libc6
    // proves nothing. The entry found for vim still does, and its answer stays true.
    const auto entryLeftOut = [](Snapshot& s) {
        s.coverage.excludedPaths = std::set<std::string>{"/usr/share/applications/gimp.desktop"};
    };
    const auto leftOutElsewhere = [](Snapshot& s) {
        s.coverage.excludedPaths = std::set<std::string>{"/home/me/.local/share/applications/x"};
    };
    // The answer has three values: true for a package with an application, false when the capture
    // shows there is none, and nullopt when it cannot tell. A Flatpak runtime is false even where
    // nothing was searched, because its kind needs no desktop entry to be known.
    const struct {
        const char* situation;
        ObservedMetadata package;
        std::function<void(Snapshot&)> change;
        std::optional<bool> ships;
    } cases[] = {
        {"a dpkg package with a desktop entry", dpkg("vim"), unchanged, true},
        {"another one", dpkg("nautilus"), unchanged, true},
        {"a foreign architecture's", dpkg("vim:i386"), unchanged, true},
        {"a library", dpkg("libc6"), unchanged, false},
        {"a library of a foreign architecture", dpkg("libc6:i386"), unchanged, false},
        {"a name that only starts like one", dpkg("vim-runtime"), unchanged, false},
        {"a library where owners were not kept", dpkg("libc6"), ownersNotKept, std::nullopt},
        {"an application where owners were not kept", dpkg("vim"), ownersNotKept, std::nullopt},
        {"a library where the entries were not searched", dpkg("libc6"), notSearched, std::nullopt},
        {"a library under a wider root", dpkg("libc6"), widerRoot, false},
        {"a library where an entry was left out", dpkg("libc6"), entryLeftOut, std::nullopt},
        {"an application where an entry was left out", dpkg("vim"), entryLeftOut, true},
        {"a library where another folder's entry was left out", dpkg("libc6"), leftOutElsewhere,
         false},
        {"a Flatpak app", flatpak("app", "org.gimp.GIMP"), unchanged, true},
        {"a Flatpak runtime", flatpak("runtime", "org.gnome.Platform"), unchanged, false},
        {"a Flatpak runtime where nothing was searched", flatpak("runtime", "org.kde.Platform"),
         notSearched, false},
        {"a snap with a desktop entry", snap("code"), unchanged, true},
        {"a snap without one", snap("core22"), unchanged, false},
        {"a snap whose name only starts like one", snap("cod"), unchanged, false},
        {"a snap where its entries were not searched", snap("core22"), notSearched, std::nullopt},
        {"a Homebrew formula",
         ObservedMetadata::make(ObservedMetadata::Kind::package, "/opt/homebrew/Cellar/jq", "jq",
                                "1.7"),
         unchanged, std::nullopt},
    };
    // Each case changes a desktop of its own, so the edits of one case cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Snapshot snapshot = desktop();
        c.change(snapshot);
        // Both sides are optionals, so false and nullopt count as different answers and a "cannot
        // tell" is not accepted as a no.
        EXPECT_EQ(shipsApplication(c.package, snapshot), c.ships);
    }
}

// An installation is judged by the capture after it, a removal by the one before; a change by
// either, an application on either side counting.
TEST(PackageApplications, TheCategoryOfAnEvent) {
    const Snapshot knows = desktop();
    Snapshot cannotTell = desktop();
    // Only the roots go; the entries are still listed. For libc6, which has none, the capture can
    // then no longer say whether one was missed.
    cannotTell.coverage.applicationRoots.clear();
    Snapshot withoutVim = desktop();
    // Removes the vim entry while the roots stay listed, so this capture gives a definite no for
    // vim rather than nullopt.
    withoutVim.applications.erase(withoutVim.applications.begin());
    const ObservedMetadata vim = dpkg("vim");
    const ObservedMetadata libc = dpkg("libc6");
    constexpr EventCategory applications = EventCategory::applications;
    constexpr EventCategory system = EventCategory::system;
    // The last three rows fix what happens in doubt. An installation or removal whose deciding
    // capture cannot tell is kept under applications, so a possible application is not lost among
    // system events. A change with one definite no and one unknown goes to system.
    const struct {
        const char* situation;
        std::optional<ObservedMetadata> before;
        std::optional<ObservedMetadata> after;
        // The captures are held by reference, so the snapshots declared above must outlive the
        // table.
        const Snapshot& from;
        const Snapshot& to;
        EventCategory category;
    } cases[] = {
        {"a library installed", std::nullopt, libc, cannotTell, knows, system},
        {"a library removed", libc, std::nullopt, knows, cannotTell, system},
        {"a library changed", libc, libc, knows, knows, system},
        {"an application installed", std::nullopt, vim, withoutVim, knows, applications},
        {"an application removed", vim, std::nullopt, knows, withoutVim, applications},
        {"an application changed, its entry gone after", vim, vim, knows, withoutVim, applications},
        {"a library changed, the capture after unable to tell", libc, libc, knows, cannotTell,
         system},
        {"a library installed, the capture after unable to tell", std::nullopt, libc, knows,
         cannotTell, applications},
        {"a library removed, the capture before unable to tell", libc, std::nullopt, cannotTell,
         knows, applications},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(packageEventCategory({c.before, c.after}, c.from, c.to), c.category);
    }
}

// The events two captures make: a library's is the system's, an application's stays where it was.
TEST(PackageApplications, CapturedEventsOfLibrariesAreNotApplications) {
    Snapshot from = desktop();
    // desktop() gives each capture the same identifier and time, so the earlier one needs its own
    // identifier and a time one hour before.
    from.id = fixtures::uuid(fixtures::fromID);
    from.timestamp = Date(700'000'000 - 3600);
    Snapshot to = desktop();
    ObservedMetadata libcLater = dpkg("libc6", "2.36-9+deb12u4");
    ObservedMetadata vimLater = dpkg("vim", "2:9.0.1378-2+deb12u1");
    // Between the two reports libc6 goes from deb12u3 to deb12u4, vim leaves the default "1.0-1",
    // and libssl3 is found in the later one alone. That makes two changes and one installation.
    from.additionalReports = std::vector<MetadataReport>{
        {"/var/lib/dpkg/status", {dpkg("libc6", "2.36-9+deb12u3"), dpkg("vim")}, true, {}}};
    to.additionalReports = std::vector<MetadataReport>{
        {"/var/lib/dpkg/status", {libcLater, dpkg("libssl3"), vimLater}, true, {}}};

    const std::vector<Event> events = EventBuilder::build(from, to);

    // Stops here on a wrong count, since the lines below index three events. They are expected in
    // the order of the package names: libc6, libssl3, vim.
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].title, "libc6 Changed");
    EXPECT_EQ(events[0].category, EventCategory::system);
    EXPECT_EQ(events[1].title, "libssl3 Installed");
    EXPECT_EQ(events[1].category, EventCategory::system);
    EXPECT_EQ(events[2].title, "vim Changed");
    EXPECT_EQ(events[2].category, EventCategory::applications);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
