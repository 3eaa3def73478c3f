#include "core/memory/MemoryHistoryQuery.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

MemoryRecord record(Date at, std::string title) {
    return MemoryRecord{
        .id = "r", .kind = Kind::fileOpened, .timestamp = at, .title = std::move(title)};
}

TEST(MemoryHistoryQueryTests, TheCutoffItselfPassesAndEarlierRecordsDoNot) {
    const MemoryRecord at = record(Date(1000), "Report");
    EXPECT_TRUE(MemoryHistoryQuery::matches(at, Date(1000), ""));
    EXPECT_TRUE(MemoryHistoryQuery::matches(at, Date(999.5), ""));
    EXPECT_FALSE(MemoryHistoryQuery::matches(at, Date(1000.001), ""));
    EXPECT_FALSE(MemoryHistoryQuery::matches(at, Date(1000.001), "Report"));
}

TEST(MemoryHistoryQueryTests, SearchesTheFiveTextFieldsJoinedBySpacesIgnoringCase) {
    MemoryRecord download = record(Date(10), "QUARTERLY.pdf");
    download.kind = Kind::downloaded;
    download.path = "/home/a/Projects2026/QUARTERLY.pdf";
    download.sourceURL = "https://files.example.org/q.pdf";
    download.appID = "org.example.Browser";

    MemoryRecord clip = record(Date(10), "Copied text");
    clip.kind = Kind::clipboard;
    clip.text = "the meeting moved to Thursday";

    MemoryRecord launch = record(Date(10), "Editor Launched");
    launch.kind = Kind::appLaunched;
    launch.appName = "Text Editor";
    launch.appID = "org.gnome.TextEditor";

    struct Case {
        const MemoryRecord* record;
        std::string search;
        bool matches;
    };
    const Case cases[] = {
        {&download, "quarterly", true},            // case is ignored
        {&download, "projects", true},             // inside a longer folder name
        {&download, "files.example.org", true},    // the source address
        {&download, "org.example.Browser", false}, // the application ID is not searched
        {&download, "QUARTERLY.pdf /home", true},  // title, space, path
        {&clip, "moved to thursday", true},        // copied text
        {&clip, "text the meeting", true},         // title, space, text
        {&launch, "Launched Text", true},          // title end, space, app name: no text or path
        {&launch, "TextEditor", false},
        {&launch, " ", true}, // a space is a search, found at the join
        {&clip, "  ", false}, // two spaces are found nowhere
        {&launch, "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryHistoryQuery::matches(*c.record, Date(0), c.search), c.matches)
            << c.record->title << " / \"" << c.search << '"';
    }
}

TEST(MemoryHistoryQueryTests, IgnoresCaseBeyondAscii) {
    const MemoryRecord letter = record(Date(0), "Straße Ökonomie");
    EXPECT_TRUE(MemoryHistoryQuery::matches(letter, Date(0), "ökonomie"));
    EXPECT_TRUE(MemoryHistoryQuery::matches(letter, Date(0), "STRASSE"));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
