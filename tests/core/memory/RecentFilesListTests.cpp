#include "core/memory/RecentFilesList.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const std::string head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";

std::string bookmark(const std::string& href, const std::string& metadata = "",
                     const std::string& stamps = "added=\"2026-12-01T10:00:00.123456Z\" "
                                                 "modified=\"2026-12-02T10:00:00Z\" "
                                                 "visited=\"2026-12-01T11:00:00Z\"") {
    return "  <bookmark href=\"" + href + "\" " + stamps +
           ">\n    <info><metadata owner=\"http://freedesktop.org\">\n"
           "      <mime:mime-type type=\"text/plain\"/>\n" +
           metadata + "    </metadata></info>\n  </bookmark>\n";
}

std::string applications(const std::string& inner) {
    return "      <bookmark:applications>" + inner + "</bookmark:applications>\n";
}

std::string app(const std::string& name, const std::string& modified, const std::string& count) {
    return "<bookmark:application name=\"" + name + "\" exec=\"&apos;" + name +
           " %u&apos;\" modified=\"" + modified + "\" count=\"" + count + "\"/>";
}

Date at(const char* iso) {
    return *parseIso8601(iso);
}

TEST(RecentFilesListTests, ReadsStampsAndEveryApplicationOfALocalBookmark) {
    const RecentFilesList list = RecentFilesList::parse(
        head +
        bookmark("file:///home/a/Notes%20%C3%A9t%C3%A9.txt",
                 applications(app("gedit", "2026-12-03T09:00:00Z", "4") +
                              app("org.gnome.TextEditor", "2026-12-05T08:30:00Z", "1"))) +
        "</xbel>\n");
    ASSERT_FALSE(list.error) << *list.error;
    ASSERT_EQ(list.entries.size(), 1u);
    const RecentFileEntry& entry = list.entries[0];
    EXPECT_EQ(entry.path, "/home/a/Notes été.txt");
    EXPECT_EQ(entry.added, at("2026-12-01T10:00:00.123456Z"));
    EXPECT_EQ(entry.modified, at("2026-12-02T10:00:00Z"));
    EXPECT_EQ(entry.visited, at("2026-12-01T11:00:00Z"));
    ASSERT_EQ(entry.applications.size(), 2u);
    EXPECT_EQ(entry.applications[0],
              (RecentFileEntry::Application{"gedit", at("2026-12-03T09:00:00Z"), 4}));
    EXPECT_EQ(entry.applications[1].count, 1);
    // The newest application stamp is the use.
    EXPECT_EQ(entry.used(), at("2026-12-05T08:30:00Z"));
}

TEST(RecentFilesListTests, ARenameIsNoNewUse) {
    // GLib's move_item gives the bookmark a new address and touches only its own "modified".
    const RecentFilesList list = RecentFilesList::parse(
        head +
        bookmark("file:///home/a/renamed.txt",
                 applications(app("org.gnome.TextEditor", "2026-12-03T09:00:00Z", "2")),
                 "added=\"2026-12-01T10:00:00Z\" modified=\"2026-12-20T10:00:00Z\" "
                 "visited=\"2026-12-01T10:00:00Z\"") +
        bookmark("file:///home/a/no-application.txt", "",
                 "added=\"2026-12-01T10:00:00Z\" modified=\"2026-12-20T10:00:00Z\"") +
        "</xbel>\n");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].used(), at("2026-12-03T09:00:00Z"));
    // Without an application stamp the bookmark's own stamps are all there is.
    EXPECT_EQ(list.entries[1].used(), at("2026-12-20T10:00:00Z"));
}

TEST(RecentFilesListTests, PiecesOfAnySizeGiveTheSameBookmarksOneByOne) {
    const std::string document =
        head + bookmark("file:///home/a/one.txt") +
        bookmark("file:///home/a/two%20%C3%A9.txt",
                 applications(app("gedit", "2026-12-03T09:00:00Z", "4"))) +
        bookmark("file:///home/a/secret.kdbx", "      <bookmark:private/>\n") + "</xbel>\n";
    const RecentFilesList whole = RecentFilesList::parse(document);
    ASSERT_EQ(whole.entries.size(), 2u);
    for (const std::size_t size : {std::size_t(1), std::size_t(7), std::size_t(64)}) {
        std::vector<RecentFileEntry> entries;
        RecentFilesParser parser(
            [&entries](RecentFileEntry&& entry) { entries.push_back(std::move(entry)); });
        for (std::size_t offset = 0; offset < document.size(); offset += size) {
            ASSERT_TRUE(parser.feed(std::string_view(document).substr(offset, size), false));
        }
        EXPECT_TRUE(parser.feed({}, true));
        EXPECT_FALSE(parser.error());
        EXPECT_EQ(parser.entries(), 2u);
        EXPECT_EQ(entries, whole.entries) << size;
    }
    RecentFilesParser broken([](RecentFileEntry&&) {});
    EXPECT_FALSE(broken.feed("<xbel><bookmark href=\"x\" </xbel>", false));
    EXPECT_TRUE(broken.error());
}

TEST(RecentFilesListTests, LeavesOutWhatIsNoLocalFileAndPrivateEntries) {
    const std::string document =
        head + bookmark("file:///home/a/kept.txt") + bookmark("https://example.org/page") +
        bookmark("sftp://host/home/a/remote.txt") + bookmark("file://otherhost/srv/x.txt") +
        bookmark("file://localhost/home/a/local.txt") + bookmark("file:///home/a/bad%FFname") +
        bookmark("file:///home/a/nul%00name") + bookmark("file:///home/a/broken%2") +
        bookmark("file:relative.txt") + bookmark("recent:///x") +
        bookmark("file:///home/a/secret.kdbx", "      <bookmark:private/>\n") +
        bookmark("FILE:///home/a/Upper.txt") + "  <bookmark added=\"2026-12-01T10:00:00Z\"/>\n" +
        "</xbel>\n";
    const RecentFilesList list = RecentFilesList::parse(document);
    ASSERT_FALSE(list.error) << *list.error;
    std::vector<std::string> paths;
    for (const RecentFileEntry& entry : list.entries) {
        paths.push_back(entry.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/home/a/kept.txt", "/home/a/local.txt",
                                               "/home/a/Upper.txt"}));
}

TEST(RecentFilesListTests, KeepsTheBookmarksBeforeAFaultAndSaysWhatIsWrong) {
    const std::string whole = head + bookmark("file:///home/a/one.txt") +
                              bookmark("file:///home/a/two.txt") + "</xbel>\n";
    struct Case {
        std::string name;
        std::string document;
        std::size_t entries;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"not xml", "recently used: a.txt\n", 0},
        // Cut inside the second bookmark: the first is complete.
        {"truncated", whole.substr(0, whole.find("two.txt") + 20), 1},
        {"half-written without the end tag", whole.substr(0, whole.rfind("</xbel>")), 2},
        {"bad markup after a bookmark",
         head + bookmark("file:///home/a/one.txt") + "<bookmark href=\"x\" </xbel>", 1},
        {"an undefined entity", head + "<bookmark href=\"&nope;\"/></xbel>", 0},
    };
    for (const Case& c : cases) {
        const RecentFilesList list = RecentFilesList::parse(c.document);
        EXPECT_TRUE(list.error.has_value()) << c.name;
        EXPECT_EQ(list.entries.size(), c.entries) << c.name;
    }
}

TEST(RecentFilesListTests, AStampOrCountThatDoesNotReadIsAbsent) {
    const RecentFilesList list = RecentFilesList::parse(
        head +
        bookmark("file:///a.txt", applications(app("x", "yesterday", "-3") + app("y", "", "12abc")),
                 "added=\"2026-13-01T00:00:00Z\" visited=\"2026-12-01T00:00:00Z\"") +
        "</xbel>");
    ASSERT_EQ(list.entries.size(), 1u);
    const RecentFileEntry& entry = list.entries[0];
    EXPECT_FALSE(entry.added);
    EXPECT_FALSE(entry.modified);
    EXPECT_EQ(entry.used(), at("2026-12-01T00:00:00Z"));
    EXPECT_EQ(entry.applications[0].count, 0);
    EXPECT_EQ(entry.applications[1].count, 0);
    EXPECT_FALSE(entry.applications[0].modified);
}

TEST(RecentFilesListTests, EntityExpansionDoesNotBlowUp) {
    std::string document =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    std::string previous = "a";
    for (char name = 'b'; name <= 'k'; ++name) {
        document += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i) {
            document += "&" + previous + ";";
        }
        document += "\">\n";
        previous = std::string(1, name);
    }
    document += "]>\n<xbel><bookmark href=\"file:///&" + previous + ";\"/></xbel>";
    const RecentFilesList list = RecentFilesList::parse(document);
    EXPECT_TRUE(list.error.has_value());
    EXPECT_TRUE(list.entries.empty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
