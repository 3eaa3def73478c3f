/*
 * Checks how the dates and origins known about one file become memory records. A reading gives up
 * to four records, for opening, changing, creating and downloading, each only if its date lies in
 * the window passed to records. A download also needs a usable web origin. Further tests cover the
 * timestamps, IDs that stay the same when the same facts are read again, and the scheme parser
 * urlScheme.
 */
#include "core/memory/IndexedFileObservation.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

// The window given to records runs from this date to now, both included.
const Date after(1000);
const Date now(2000);
const std::string path = "/home/a/Downloads/Setup.dmg";

// The four dates differ and all lie inside the window, so a record's timestamp tells which of them
// it came from.
IndexedFileObservation observation(std::vector<std::string> origins) {
    return IndexedFileObservation{.path = path,
                                  .used = Date(1100),
                                  .modified = Date(1200),
                                  .created = Date(1300),
                                  .added = Date(1400),
                                  .origins = std::move(origins),
                                  .bytes = 4096};
}

struct Case {
    const char* name;
    IndexedFileObservation observation;
    std::vector<Kind> kinds;
    // Expected on all records of the reading, not just on the download.
    std::optional<std::string> source;
};

TEST(IndexedFileObservationTests, RecordsOfAReading) {
    IndexedFileObservation unused = observation({"https://example.com/a"});
    unused.used.reset();
    IndexedFileObservation atTheBounds = observation({"https://example.com/a"});
    atTheBounds.used = after;
    atTheBounds.modified = now;
    atTheBounds.created = now.addingSeconds(1);  // a date in the future
    atTheBounds.added = after.addingSeconds(-1); // before the window
    // Comparisons with NaN are false, so a date check has to ask whether the date is inside the
    // window; asking whether it is outside would let NaN through.
    IndexedFileObservation notANumber = observation({});
    notANumber.modified = Date(std::numeric_limits<double>::quiet_NaN());
    // The order matters, because the kinds are compared as a sequence.
    const std::vector<Kind> all = {Kind::fileOpened, Kind::fileModified, Kind::fileCreated,
                                   Kind::downloaded};
    const std::vector<Kind> noDownload = {Kind::fileOpened, Kind::fileModified, Kind::fileCreated};
    // An origin is usable if it starts with lower-case http or https, is valid UTF-8 and holds no
    // white space or control character, Unicode ones included. The first usable one wins: ftp is
    // passed over and http is taken before a later https. Without one, the download record goes
    // and the other three stay. In the case at the bounds the download falls out by its date, yet
    // the remaining records still carry the source.
    const std::vector<Case> cases = {
        {"https source", observation({"https://example.com/a"}), all, "https://example.com/a"},
        {"http source", observation({"http://example.com/a"}), all, "http://example.com/a"},
        {"first web origin wins, not the most secure",
         observation({"ftp://example.com/a", "http://example.com/b", "https://example.com/c"}), all,
         "http://example.com/b"},
        {"mail address", observation({"mailto:someone@example.com"}), noDownload, std::nullopt},
        {"text that is no address", observation({"downloaded yesterday"}), noDownload,
         std::nullopt},
        {"upper-case scheme", observation({"HTTPS://example.com/a"}), noDownload, std::nullopt},
        {"white space inside", observation({"https://example.com/a b"}), noDownload, std::nullopt},
        {"control character", observation({"https://example.com/\x01"}), noDownload, std::nullopt},
        {"no-break space", observation({"https://example.com/a\u00a0b"}), noDownload, std::nullopt},
        {"line separator", observation({"https://example.com/a\u2028"}), noDownload, std::nullopt},
        {"bytes that are not UTF-8", observation({"https://example.com/\xff"}), noDownload,
         std::nullopt},
        {"other letters are fine", observation({"https://example.com/grüße"}), all,
         "https://example.com/grüße"},
        {"no scheme before the colon", observation({"//example.com:80/a", ":https"}), noDownload,
         std::nullopt},
        {"no origins", observation({}), noDownload, std::nullopt},
        {"without a last use",
         unused,
         {Kind::fileModified, Kind::fileCreated, Kind::downloaded},
         "https://example.com/a"},
        {"both bounds inclusive",
         atTheBounds,
         {Kind::fileOpened, Kind::fileModified},
         "https://example.com/a"},
        {"a date that is not a number",
         notANumber,
         {Kind::fileOpened, Kind::fileCreated},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MemoryRecord> records = c.observation.records(after, now);
        std::vector<Kind> kinds;
        for (const MemoryRecord& record : records) {
            kinds.push_back(record.kind);
            // The ID follows from kind, path and timestamp; the time of the reading has no part in
            // it.
            EXPECT_EQ(record.id, MemoryRecord::fileID(record.kind, path, record.timestamp));
            EXPECT_EQ(record.title, "Setup.dmg");
            EXPECT_EQ(record.path, path);
            EXPECT_EQ(record.bytes, 4096);
            EXPECT_EQ(record.sourceURL, c.source);
            EXPECT_EQ(record.lastOpened, c.observation.used);
            EXPECT_EQ(record.observedAt, now);
            EXPECT_FALSE(record.pinned);
            // An index reading knows nothing about applications, durations or contents, so these
            // fields must stay empty.
            EXPECT_FALSE(record.appName || record.appID || record.duration || record.contentType ||
                         record.text || record.payload || record.payloadStored ||
                         record.textStored || record.pasteboardType);
        }
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST(IndexedFileObservationTests, EachRecordIsStampedWithTheDateItsKindNames) {
    const std::vector<MemoryRecord> records =
        observation({"https://example.com/a"}).records(after, now);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].timestamp, Date(1100));
    EXPECT_EQ(records[1].timestamp, Date(1200));
    EXPECT_EQ(records[2].timestamp, Date(1300));
    EXPECT_EQ(records[3].timestamp, Date(1400));
}

TEST(IndexedFileObservationTests, ReadingTheSameFactsAgainGivesTheSameIds) {
    IndexedFileObservation sameDates = observation({});
    // All three dates are now 1100, which leaves the kind as the one difference between the
    // records' IDs.
    sameDates.modified = sameDates.created = sameDates.used;
    const std::vector<MemoryRecord> first = sameDates.records(after, now);
    // A reading a minute later must give the same IDs, or the same facts would pile up as new
    // records; observedAt alone moves on.
    const std::vector<MemoryRecord> later = sameDates.records(after, now.addingSeconds(60));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(later.size(), 3u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].id, later[i].id);
        EXPECT_EQ(later[i].observedAt, now.addingSeconds(60));
    }
    // Equal dates on different kinds are still different records.
    EXPECT_NE(first[0].id, first[1].id);
    EXPECT_NE(first[1].id, first[2].id);
}

TEST(IndexedFileObservationTests, SchemeIsTheRunOfSchemeCharactersBeforeTheFirstColon) {
    // A scheme starts with a letter and goes on with letters, digits, "+", "-" or "."; its case is
    // kept. A leading digit, a space, an underscore or a slash before the colon gives an empty
    // result, and so does text without a scheme.
    EXPECT_EQ(urlScheme("https://example.com"), "https");
    EXPECT_EQ(urlScheme("svn+ssh://host/x"), "svn+ssh");
    EXPECT_EQ(urlScheme("x-Y.1:rest"), "x-Y.1");
    EXPECT_EQ(urlScheme("1http://example.com"), "");
    EXPECT_EQ(urlScheme("ht tp://example.com"), "");
    EXPECT_EQ(urlScheme("htt_p://example.com"), "");
    EXPECT_EQ(urlScheme("/a/b:c"), "");
    EXPECT_EQ(urlScheme(""), "");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
