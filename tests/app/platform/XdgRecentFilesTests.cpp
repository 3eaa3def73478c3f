/*
 * Runs XdgRecentFiles on real files in a FixtureTree and checks what it announces and what it then
 * reads. Each test that starts it waits for the changed signal, then calls the function from
 * reader() to get the matches as the disk has them now. The signal carries no matches in these
 * tests, so a reading always follows it. The cases cover a replaced list, new downloads, stopping
 * and starting again, a folder that appears late, and no place to watch.
 */
#include "app/platform/XdgRecentFiles.h"

#include "support/FixtureTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The longest a single wait may take. A wait ends as soon as the signal comes, so only a failing
// test spends all of it.
constexpr int waitMilliseconds = 20000;

// The path goes into the address as it is, so it must hold no character that XML or a file address
// needs escaped.
std::string list(const std::string& path) {
    return "<xbel><bookmark href=\"file://" + path +
           "\" visited=\"2099-01-01T00:00:00Z\"/></xbel>\n";
}

TEST(XdgRecentFilesTests, FollowsTheListAcrossReplacementsAndNewDownloads) {
    FixtureTree tree;
    const std::string first = tree.file("Documents/first.txt", "1");
    const std::string second = tree.file("Documents/second.txt", "22");
    tree.file("data/recently-used.xbel", list(first));
    tree.folder("Downloads");
    XdgRecentFiles files(RecentFileSources{.listPath = tree.path("data/recently-used.xbel"),
                                           .downloadsFolder = tree.path("Downloads")},
                         10);
    QSignalSpy changed(&files, &RecentFiles::changed);
    ASSERT_TRUE(files.start(RecentFileQuery{}));
    // The first reading is due at once.
    ASSERT_TRUE(changed.wait(waitMilliseconds));
    const std::atomic<bool> stop = false;
    RecentFileMatches matches = files.reader()(stop);
    ASSERT_EQ(matches.observations.size(), 1u);
    EXPECT_EQ(matches.observations[0].path, first);

    // The desktop replaces the list by a rename, twice: the watch follows the new file.
    for (const std::string& named : {second, first}) {
        // Counted before the change, because QSignalSpy::wait only sees signals that come after it
        // is called. One that has already arrived shows in the size instead.
        const int before = static_cast<int>(changed.size());
        // Written whole under another name in the same folder, so the rename swaps in a finished
        // file. The order second, first makes each round's list differ from the one before, so a
        // stale reading fails.
        tree.file("data/.recently-used.xbel.new", list(named));
        ASSERT_EQ(std::rename(tree.path("data/.recently-used.xbel.new").c_str(),
                              tree.path("data/recently-used.xbel").c_str()),
                  0);
        ASSERT_TRUE(changed.size() > before || changed.wait(waitMilliseconds));
        matches = files.reader()(stop);
        ASSERT_EQ(matches.observations.size(), 1u);
        EXPECT_EQ(matches.observations[0].path, named);
    }

    const int before = static_cast<int>(changed.size());
    const std::string download = tree.file("Downloads/arrived.zip", "zip");
    ASSERT_TRUE(changed.size() > before || changed.wait(waitMilliseconds));
    matches = files.reader()(stop);
    // Two matches: first.txt, which the last replacement named, and arrived.zip.
    EXPECT_EQ(matches.observations.size(), 2u);

    files.stop();
    tree.file("Downloads/later.zip", "zip");
    QCoreApplication::processEvents();
    // The reader works without the watch: it finds first.txt, arrived.zip and later.zip after the
    // stop.
    EXPECT_EQ(files.reader()(stop).observations.size(), 3u);

    // Started again (the file history turned back on), it watches the same places anew.
    int restarted = static_cast<int>(changed.size());
    ASSERT_TRUE(files.start(RecentFileQuery{}));
    ASSERT_TRUE(changed.size() > restarted || changed.wait(waitMilliseconds));
    // Counted again after the restart has announced itself, so that signal is not taken for the
    // one about again.zip.
    restarted = static_cast<int>(changed.size());
    tree.file("Downloads/again.zip", "zip");
    ASSERT_TRUE(changed.size() > restarted || changed.wait(waitMilliseconds));
    EXPECT_EQ(files.reader()(stop).observations.size(), 4u);
}

TEST(XdgRecentFilesTests, ADownloadFolderMadeAfterTheStartIsWatchedOnceItAppears) {
    FixtureTree tree;
    // An empty list, so a match can only come from the download folder.
    tree.file("data/recently-used.xbel", "<xbel/>\n");
    tree.folder("home");
    // Of the download path only home exists at the start; two levels are still to be made.
    XdgRecentFiles files(RecentFileSources{.listPath = tree.path("data/recently-used.xbel"),
                                           .downloadsFolder = tree.path("home/new/Downloads")},
                         10);
    QSignalSpy changed(&files, &RecentFiles::changed);
    ASSERT_TRUE(files.start(RecentFileQuery{}));
    ASSERT_TRUE(changed.wait(waitMilliseconds));
    const std::atomic<bool> stop = false;
    EXPECT_TRUE(files.reader()(stop).observations.empty());

    // The browser makes the folder, then saves into it before anything else changes.
    int before = static_cast<int>(changed.size());
    tree.folder("home/new/Downloads");
    ASSERT_TRUE(changed.size() > before || changed.wait(waitMilliseconds));
    // A fresh count, so the signal already seen for the folder does not satisfy the wait for the
    // file.
    before = static_cast<int>(changed.size());
    tree.file("home/new/Downloads/first.zip", "zip");
    ASSERT_TRUE(changed.size() > before || changed.wait(waitMilliseconds));
    const RecentFileMatches matches = files.reader()(stop);
    ASSERT_EQ(matches.observations.size(), 1u);
    EXPECT_EQ(matches.observations[0].path, tree.path("home/new/Downloads/first.zip"));
}

TEST(XdgRecentFilesTests, NothingToWatchDoesNotStart) {
    FixtureTree tree;
    // Even the parent folder of both places is absent, and start() answers false.
    XdgRecentFiles files(RecentFileSources{.listPath = tree.path("none/recently-used.xbel"),
                                           .downloadsFolder = tree.path("none/Downloads")});
    EXPECT_FALSE(files.start(RecentFileQuery{}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
