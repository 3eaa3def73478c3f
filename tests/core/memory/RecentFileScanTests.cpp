#include "core/memory/RecentFileScan.h"

#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// /net is a network mount: its files are never touched, so the list alone describes them.
const std::string mounts = "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                           "90 22 0:50 / /net rw,relatime - nfs4 server:/export rw\n";

void setOrigin(const std::string& path, const char* name, const std::string& value) {
    ASSERT_EQ(::setxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << path;
}

RecentFileEntry used(std::string path, double unixSeconds) {
    return RecentFileEntry{.path = std::move(path), .visited = Date::fromUnix(unixSeconds)};
}

const IndexedFileObservation* find(const RecentFileMatches& matches, const std::string& path) {
    const auto it = std::find_if(matches.observations.begin(), matches.observations.end(),
                                 [&](const IndexedFileObservation& o) { return o.path == path; });
    return it == matches.observations.end() ? nullptr : &*it;
}

TEST(RecentFileScanTests, DownloadsCarryTheirOriginsWithoutCredentialsAndPartialsAreSkipped) {
    FixtureTree tree;
    const std::string downloads = tree.folder("Downloads");
    const std::string report = tree.file("Downloads/report.pdf", "12345");
    setOrigin(report, "user.xdg.origin.url", "https://alice:s3cret@files.example.org/r.pdf?sig=ab");
    setOrigin(report, "user.xdg.referrer.url", "https://example.org/page");
    const std::string plain = tree.file("Downloads/copied.txt", "x");
    tree.file("Downloads/big.iso.part", "x");
    tree.file("Downloads/video.crdownload", "x");
    tree.file("Downloads/.hidden", "x");
    // A name that is not UTF-8 could only be recorded under a path naming no file.
    tree.file("Downloads/caf\xe9.zip", "x");
    tree.folder("Downloads/folder");
    const std::string opened = tree.file("Documents/opened.txt", "abc");

    RecentFilesList list;
    list.entries = {used(opened, 1'700'000'000), used(report, 1'900'000'000),
                    used(tree.path("Documents/gone.txt"), 1'900'000'000)};
    const RecentFileSources sources{.listPath = "", .downloadsFolder = downloads};
    const std::atomic<bool> stop = false;
    const RecentFileMatches matches =
        RecentFileScan::collect(list, sources, mounts, RecentFileQuery{}, stop);

    EXPECT_EQ(matches.count, 3u);
    ASSERT_EQ(matches.observations.size(), 3u);
    const IndexedFileObservation* download = find(matches, report);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->origins, (std::vector<std::string>{"https://files.example.org/r.pdf?sig=ab",
                                                           "https://example.org/page"}));
    EXPECT_EQ(download->bytes, 5);
    EXPECT_EQ(download->used, Date::fromUnix(1'900'000'000));
    ASSERT_TRUE(download->added && download->modified);
    // The list's use is the newest activity: it leads the list.
    EXPECT_EQ(matches.observations.front().path, report);

    const IndexedFileObservation* copied = find(matches, plain);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->origins.empty());
    EXPECT_FALSE(copied->used);
    // Without an origin a file in Downloads is no download, only a recent file.
    const auto records = copied->records(Date(0), Date::distantFuture());
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const MemoryRecord& r) {
        return r.kind == MemoryRecord::Kind::downloaded;
    }));
    EXPECT_NE(find(matches, opened), nullptr);
}

TEST(RecentFileScanTests, TheCapKeepsTheNewestActivityNotTheNewestChange) {
    RecentFilesList list;
    // 2,100 files on the network mount, used at 1..2100; none has a change date.
    for (int i = 1; i <= 2100; ++i) {
        list.entries.push_back(used("/net/f" + std::to_string(i), 1'000'000 + i));
    }
    FixtureTree tree;
    // A local file changed long ago but opened last of all.
    const std::string old = tree.file("old.txt", "x");
    tree.touch("old.txt", 10);
    list.entries.push_back(used(old, 2'000'000));
    const std::atomic<bool> stop = false;
    const RecentFileMatches matches = RecentFileScan::collect(
        list, {}, mounts, RecentFileQuery{.cutoff = Date::fromUnix(50)}, stop);
    EXPECT_EQ(matches.count, 2101u);
    ASSERT_EQ(matches.observations.size(), RecentFileScan::maxMatches);
    EXPECT_EQ(matches.observations.front().path, old);
    EXPECT_EQ(matches.observations[1].path, "/net/f2100");
    EXPECT_EQ(matches.observations.back().path, "/net/f102");
    // Network files are not touched: no size, no dates of their own.
    EXPECT_FALSE(matches.observations[1].bytes);
    EXPECT_FALSE(matches.observations[1].modified);
}

TEST(RecentFileScanTests, ALongListIsReadInPiecesKeepingTheNewestAndTheFirstOfEachPath) {
    FixtureTree tree;
    // 5,000 files on the network mount, used at 1..5000, then the first again as if used last:
    // the first bookmark of a path counts.
    std::string document = "<xbel>";
    const auto bookmark = [](int i, int at) {
        return "<bookmark href=\"file:///net/f" + std::to_string(i) + "\" visited=\"" +
               iso8601(Date::fromUnix(1'000'000'000 + at)) + "\"/>\n";
    };
    for (int i = 1; i <= 5000; ++i) {
        document += bookmark(i, i);
    }
    document += bookmark(1, 9000) + "</xbel>\n";
    ASSERT_GT(document.size(), 4u * 64 * 1024);
    const RecentFileSources sources{.listPath = tree.file("recently-used.xbel", document),
                                    .downloadsFolder = "",
                                    .mountInfoPath = tree.file("mountinfo", mounts)};
    const std::atomic<bool> stop = false;
    const RecentFileMatches matches = RecentFileScan::read(sources, {}, stop);
    EXPECT_FALSE(matches.listUnavailable);
    EXPECT_EQ(matches.count, 5000u);
    ASSERT_EQ(matches.observations.size(), RecentFileScan::maxMatches);
    EXPECT_EQ(matches.observations.front().path, "/net/f5000");
    EXPECT_EQ(matches.observations.back().path, "/net/f3001");
}

TEST(RecentFileScanTests, MatchesOnlyActivityAfterTheCutoffInsideTheIncludedFolders) {
    RecentFilesList list;
    list.entries = {used("/net/home/Documents/a.txt", 5000),
                    used("/net/home/Documents2/b.txt", 5000), used("/net/home/Desktop/c.txt", 100),
                    used("/net/home/.config/d.txt", 5000),
                    used("/net/home/Documents/big.iso.part", 5000)};
    const std::atomic<bool> stop = false;
    const RecentFileQuery query{.cutoff = Date::fromUnix(1000),
                                .allFiles = false,
                                .folders = {"/net/home/Documents/", "/net/home/Desktop"}};
    const RecentFileMatches matches = RecentFileScan::collect(list, {}, mounts, query, stop);
    ASSERT_EQ(matches.observations.size(), 1u);
    EXPECT_EQ(matches.observations[0].path, "/net/home/Documents/a.txt");
}

TEST(RecentFileScanTests, AStopEndsTheReadWithNothing) {
    RecentFilesList list;
    list.entries = {used("/net/a", 5000)};
    const std::atomic<bool> stop = true;
    const RecentFileMatches matches = RecentFileScan::collect(list, {}, mounts, {}, stop);
    EXPECT_TRUE(matches.observations.empty());
    EXPECT_EQ(matches.count, 0u);
}

TEST(RecentFileScanTests, AMissingListIsEmptyButAnUnreadableOneIsUnavailable) {
    FixtureTree tree;
    const std::atomic<bool> stop = false;
    RecentFileSources sources{.listPath = tree.path("recently-used.xbel"),
                              .downloadsFolder = tree.path("none")};
    EXPECT_FALSE(RecentFileScan::read(sources, {}, stop).listUnavailable);
    tree.file("recently-used.xbel", "<xbel><bookmark href=");
    EXPECT_TRUE(RecentFileScan::read(sources, {}, stop).listUnavailable);
    const std::string file = tree.file("Docs/n.txt", "x");
    tree.file("recently-used.xbel",
              "<xbel><bookmark href=\"file://" + file + "\" visited=\"2099-01-01T00:00:00Z\"/>");
    const RecentFileMatches halfWritten = RecentFileScan::read(sources, {}, stop);
    EXPECT_FALSE(halfWritten.listUnavailable);
    ASSERT_EQ(halfWritten.observations.size(), 1u);
    EXPECT_EQ(halfWritten.observations[0].bytes, 1);
}

TEST(RecentFileScanTests, SkipsHiddenFilesAndPartialDownloadsOnly) {
    struct Case {
        const char* path;
        bool skipped;
    };
    const Case cases[] = {
        {"/home/a/.config/app.json", true},
        {"/home/a/.cache/thumbnails/x.png", true},
        {"/home/a/Documents/.draft.txt", true},
        {"/home/a/Downloads/file.iso.part", true},
        {"/home/a/Downloads/file.crdownload", true},
        {"/home/a/Downloads/file.zip.wkdownload", true},
        // Another platform's rules: on Linux these are ordinary files.
        {"/home/a/Music/Library/set.flac", false},
        {"/home/a/Library/notes.txt", false},
        {"/home/a/Projects/site.app/index.html", false},
        {"/home/a/Projects/site.app", false},
        {"/home/a/Downloads/file.zip.download", false},
        {"/home/a/Documents/LibraryNotes.txt", false},
        {"/home/a/Documents/partial.txt", false},
        {"/home/a/x.y/z", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecentFileScan::skipped(c.path), c.skipped) << c.path;
    }
}

TEST(RecentFileScanTests, FilesUnderLibraryAndAppFoldersAreRecorded) {
    FixtureTree tree;
    const std::string flac = tree.file("Music/Library/set.flac", "flac");
    const std::string page = tree.file("Projects/site.app/index.html", "<p>");
    const std::string bundle = tree.file("Projects/Tool.app", "x");
    const std::string downloads = tree.folder("Downloads");
    const std::string installer = tree.file("Downloads/Library Setup.app", "x");
    setOrigin(installer, "user.xdg.origin.url", "https://example.org/setup");

    RecentFilesList list;
    list.entries = {used(flac, 1'900'000'000), used(page, 1'900'000'000),
                    used(bundle, 1'900'000'000)};
    const RecentFileSources sources{.listPath = "", .downloadsFolder = downloads};
    const std::atomic<bool> stop = false;
    const RecentFileMatches matches =
        RecentFileScan::collect(list, sources, mounts, RecentFileQuery{}, stop);
    EXPECT_EQ(matches.count, 4u);
    for (const std::string& path : {flac, page, bundle, installer}) {
        const IndexedFileObservation* found = find(matches, path);
        ASSERT_NE(found, nullptr) << path;
        EXPECT_TRUE(found->bytes.has_value()) << path;
    }
    EXPECT_EQ(find(matches, installer)->origins,
              std::vector<std::string>{"https://example.org/setup"});
}

TEST(RecentFileScanTests, CredentialsLeaveTheAddressAndNothingElseDoes) {
    struct Case {
        const char* url;
        const char* stored;
    };
    const Case cases[] = {
        {"https://user:pw@example.org/a?x=1", "https://example.org/a?x=1"},
        {"https://user@example.org:8443/a", "https://example.org:8443/a"},
        {"ftp://a:b@c:d@host/f", "ftp://host/f"},
        {"https://example.org/a@b?sig=XYZ", "https://example.org/a@b?sig=XYZ"},
        {"https://example.org/a?u=me@x", "https://example.org/a?u=me@x"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"not a url @ all", "not a url @ all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecentFileScan::withoutCredentials(c.url), c.stored) << c.url;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
