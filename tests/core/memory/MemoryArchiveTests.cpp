/*
 * Checks the archive that holds the memory records: how a batch is merged in, which records are
 * kept, and how the archive is written as JSON. An upsert replaces records by ID, applies the
 * limits on age, number and bytes, and leaves the newest first. The helpers build records by their
 * age before a fixed time, so limits can be met to the second. Further tests compare the ways to
 * merge with each other and check that clipboard contents are shared between copies.
 */
#include "core/memory/MemoryArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

const Date now(800'000'000);
constexpr double day = 86'400;

// A negative age puts the record in the future.
MemoryRecord record(std::string id, double secondsAgo, Kind kind = Kind::appLaunched,
                    bool pinned = false) {
    return MemoryRecord{.id = std::move(id),
                        .kind = kind,
                        .timestamp = now.addingSeconds(-secondsAgo),
                        .title = "T",
                        .pinned = pinned,
                        .observedAt = now};
}

// Has no text, so payloadBytes is the whole size counted against the byte budget.
MemoryRecord clip(std::string id, double secondsAgo, std::size_t payloadBytes = 10,
                  bool pinned = false) {
    MemoryRecord result = record(std::move(id), secondsAgo, Kind::clipboard, pinned);
    result.payload = Bytes(payloadBytes, 0x5a);
    return result;
}

std::vector<std::string> ids(const MemoryArchive& archive) {
    std::vector<std::string> result;
    for (const MemoryRecord& r : archive.records) {
        result.push_back(r.id);
    }
    return result;
}

// Stored records are put in as given, unsorted and unpruned, so the upsert has to deal with
// whatever order they are in.
MemoryArchive upserted(std::vector<MemoryRecord> stored, std::vector<MemoryRecord> batch,
                       std::int64_t clipboardDays = 7) {
    MemoryArchive archive;
    archive.records = std::move(stored);
    archive.upsert(std::move(batch), now, clipboardDays);
    return archive;
}

// observedAt is a plain date value here, not an age; small numbers such as 1 and 5 show at a
// glance whose observation survived.
MemoryRecord with(MemoryRecord r, bool pinned, double observedAt, std::string title = "T") {
    r.pinned = pinned;
    r.observedAt = Date(observedAt);
    r.title = std::move(title);
    return r;
}

struct MergeCase {
    const char* name;
    std::vector<MemoryRecord> stored;
    std::vector<MemoryRecord> batch;
    std::vector<MemoryRecord> expected;
};

TEST(MemoryArchiveTests, MergeKeepsPinnedAndFirstObservationOfTheRecordReplaced) {
    const MemoryRecord a = record("A", 10);
    const MemoryRecord b = record("B", 20);
    // Has the ID of `a` but another timestamp, title and text, so a merge shows which fields come
    // from the new record.
    MemoryRecord movedA = with(record("A", 5), false, 9, "new");
    movedA.text = "incoming";
    // A replacement brings its own timestamp, title and text, but keeps the pin and the first
    // observedAt of what it replaces. With a stored record pinned and observed at 1, then twins
    // observed at 5 and 6, the result has the second twin's content, the pin and observedAt 1.
    // Twins already in the archive are different: the later one stands as it is and inherits
    // nothing.
    const std::vector<MergeCase> cases = {
        {"empty stays empty", {}, {}, {}},
        {"stored pinned survives an unpinned copy",
         {with(a, true, 1, "old")},
         {movedA},
         {with(movedA, true, 1, "new")}},
        {"a new id keeps what it brings", {b}, {with(a, true, 3)}, {with(a, true, 3), b}},
        {"the later of a batch's twins wins and inherits through the earlier",
         {with(a, true, 1)},
         {with(a, false, 5, "first"), with(movedA, false, 6, "second")},
         {with(movedA, true, 1, "second")}},
        {"twins in a batch without a stored record",
         {},
         {with(a, true, 5, "first"), with(a, false, 6, "second")},
         {with(a, true, 5, "second")}},
        {"of stored twins the later counts",
         {with(a, false, 1, "earlier"), with(a, true, 2, "later")},
         {},
         {with(a, true, 2, "later")}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryArchive archive;
        // Set to values other than the defaults, so it would show if an upsert reset them.
        archive.version = 3;
        archive.fileHistoryStarted = true;
        archive.records = c.stored;
        archive.upsert(c.batch, now, 7);
        EXPECT_EQ(archive.records, c.expected);
        EXPECT_EQ(archive.version, 3);
        EXPECT_TRUE(archive.fileHistoryStarted);
    }
}

TEST(MemoryArchiveTests, NewestFirstAndTiesPinnedFirstThenById) {
    const std::vector<MemoryRecord> batch = {record("c", 50),
                                             record("b", 50, Kind::fileOpened),
                                             record("new", 1),
                                             record("a", 50, Kind::clipboard),
                                             record("p", 50, Kind::appClosed, true),
                                             record("old", 900)};
    std::vector<MemoryRecord> reversed(batch.rbegin(), batch.rend());
    const MemoryArchive archive = upserted({}, batch);
    // Four records are 50 seconds old. The pinned one leads them, and the others follow by ID,
    // whatever their kind.
    EXPECT_EQ(ids(archive), (std::vector<std::string>{"new", "p", "a", "b", "c", "old"}));
    EXPECT_EQ(upserted({}, reversed), archive) << "the order does not depend on the input's";

    // The service saves only when an update changes the archive: an empty batch changes nothing.
    MemoryArchive again = archive;
    again.upsert({}, now, 7);
    EXPECT_EQ(again, archive);
}

struct RetentionCase {
    const char* name;
    MemoryRecord record;
    std::int64_t clipboardDays;
    bool retained;
};

TEST(MemoryArchiveTests, AgeLimits) {
    // Other records last 30 days, pinned or not. Clips last clipboardDays, but at least one day,
    // so 0 and -5 behave like 1, and pinned clips have no age limit. Limits are inclusive: a
    // second more removes the record. The largest int64 number of days would overflow if
    // multiplied by 86,400 as an integer, yet the clip 20,000 days old must stay.
    const std::vector<RetentionCase> cases = {
        {"other record exactly 30 days old", record("r", 30 * day), 7, true},
        {"other record 30 days and a second", record("r", 30 * day + 1), 7, false},
        {"pinned other record 30 days and a second",
         record("r", 30 * day + 1, Kind::fileOpened, true), 7, false},
        {"other record from the future", record("r", -5 * day), 7, true},
        {"clip exactly 7 days old", clip("c", 7 * day), 7, true},
        {"clip 7 days and a second", clip("c", 7 * day + 1), 7, false},
        {"clip a day and a second with 0 days", clip("c", day + 1), 0, false},
        {"clip a day old with 0 days", clip("c", day), 0, true},
        {"clip a day and a second with -5 days", clip("c", day + 1), -5, false},
        {"pinned clip of any age", clip("c", 5000 * day, 10, true), 1, true},
        {"clip from the future", clip("c", -day), 1, true},
        {"huge retention does not overflow", clip("c", 20'000 * day),
         std::numeric_limits<std::int64_t>::max(), true},
    };
    for (const RetentionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty archive, the one record is either there or gone, so the count is
        // enough.
        EXPECT_EQ(upserted({}, {c.record}, c.clipboardDays).records.size(), c.retained ? 1u : 0u);
        // prune alone applies the same rules.
        MemoryArchive archive;
        archive.records = {c.record};
        archive.prune(now, c.clipboardDays);
        EXPECT_EQ(archive.records.size(), c.retained ? 1u : 0u);
    }
}

TEST(MemoryArchiveTests, AtMost200ClipsPinnedFirst) {
    std::vector<MemoryRecord> batch;
    // The pinned clips are 100 to 349 seconds old, all older than the unpinned one that follows.
    for (int i = 0; i < 250; ++i) {
        batch.push_back(clip("pinned" + std::to_string(1000 + i), i + 100, 10, true));
    }
    batch.push_back(clip("unpinned-newest", 1));
    const MemoryArchive archive = upserted({}, batch);
    // Pins are counted first and fill all 200 places, so the unpinned clip goes although it is the
    // newest. Among the pins the newest stay: 1000 to 1199.
    ASSERT_EQ(archive.records.size(), 200u);
    EXPECT_EQ(archive.records.front().id, "pinned1000");
    EXPECT_EQ(archive.records.back().id, "pinned1199");
}

TEST(MemoryArchiveTests, ClipboardByteBudget) {
    // Payload and text both count.
    MemoryRecord exactlyTheBudget = clip("exact", 10, 19'999'990);
    exactlyTheBudget.text = "ten bytes!";
    EXPECT_EQ(ids(upserted({}, {exactlyTheBudget})), (std::vector<std::string>{"exact"}));
    exactlyTheBudget.text = "eleven byte";
    EXPECT_TRUE(upserted({}, {exactlyTheBudget}).records.empty())
        << "a clip larger than the whole budget goes, pinned or not";
    // A pin lifts the age limit for a clip but not the byte budget.
    EXPECT_TRUE(upserted({}, {clip("huge", 10, 20'000'001, true)}).records.empty());

    // A large clip that no longer fits is skipped; older, smaller ones still fit after it.
    const MemoryArchive archive = upserted(
        {}, {clip("small-new", 1, 6'000'000), clip("large", 2, 15'000'000),
             clip("small-old", 3, 6'000'000), clip("older", 4, 8'000'000), record("app", 5)});
    // From the newest on, 6 million bytes are taken; 15 more would make 21, so "large" is skipped.
    // Another 6 make 12, and the last 8 reach 20 million exactly. The application record does not
    // count against the budget.
    EXPECT_EQ(ids(archive), (std::vector<std::string>{"small-new", "small-old", "older", "app"}));
}

TEST(MemoryArchiveTests, AtMost10000OtherRecordsPinnedCountedFirst) {
    std::vector<MemoryRecord> batch;
    // The number is also the age in seconds, so "r110000" is the oldest of the 10,001 records.
    for (int i = 0; i < 10'001; ++i) {
        batch.push_back(record("r" + std::to_string(100'000 + i), i));
    }
    MemoryArchive archive = upserted({}, batch);
    ASSERT_EQ(archive.records.size(), 10'000u);
    EXPECT_EQ(archive.records.back().id, "r109999") << "the oldest goes";

    // Three of the oldest pinned: they stay, and the newest unpinned ones fill the rest.
    for (int i = 9'998; i <= 10'000; ++i) {
        // The batch is still intact here, because upserted took a copy of it.
        batch[i].pinned = true;
    }
    archive = upserted({}, batch);
    ASSERT_EQ(archive.records.size(), 10'000u);
    // The three pins leave 9,997 places, filled by ages 0 to 9,996. So "r109997" goes, although it
    // is newer than the pinned records that stay.
    EXPECT_EQ(archive.records[9'996].id, "r109996");
    EXPECT_EQ(archive.records[9'997].id, "r109998");
    EXPECT_EQ(archive.records[9'999].id, "r110000");
    // Pins decide which records stay, not where they stand: the archive is still ordered by time.
    EXPECT_TRUE(std::is_sorted(
        archive.records.begin(), archive.records.end(),
        [](const MemoryRecord& a, const MemoryRecord& b) { return a.timestamp > b.timestamp; }));
}

TEST(MemoryArchiveTests, BatchRecordsAreMovedNotCopied) {
    std::vector<MemoryRecord> batch = {clip("c", 1, 1000)};
    // The address is noted before the move; finding it again afterwards shows that the payload's
    // bytes were not copied.
    const std::uint8_t* payload = batch[0].payload->data();
    MemoryArchive archive;
    archive.upsert(std::move(batch), now, 7);
    ASSERT_EQ(archive.records.size(), 1u);
    EXPECT_EQ(archive.records[0].payload->data(), payload);
    // And a stored record stays where its payload is.
    archive.upsert({record("app", 0)}, now, 7);
    // The clip is now second, because the new record is a second younger.
    EXPECT_EQ(archive.records[1].payload->data(), payload);
}

// An archive that an upsert ordered takes a batch by merging it in; any other goes through the
// full merge. Both give the same archive, also made from an archive left as it was, for random
// archives and batches with many equal timestamps, pins, ids given again and records past the age
// limits and the byte budget.
TEST(MemoryArchiveTests, OrderedAndShuffledArchivesMergeAlike) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(38);
    // Gives 0 to count - 1; count must not be 0.
    const auto pick = [&random](int count) { return static_cast<int>(random() % count); };
    const auto made = [&](const std::string& id) {
        // Whole days from 0 to 5, so equal timestamps are common.
        const double ago = pick(6) * day;
        const bool pinned = pick(3) == 0;
        if (pick(2) == 0) {
            // Ages become 0 to 35 days in steps of 7; only 35 is past the 30-day limit.
            return record(id, ago * 7, pick(2) == 0 ? Kind::appLaunched : Kind::fileOpened, pinned);
        }
        // Three of the large clips exceed the budget of 20 million bytes, while the small ones
        // hardly count.
        return clip(id, ago, pick(8) == 0 ? 7'000'000 : 10 + pick(5), pinned);
    };
    for (int round = 0; round < 100; ++round) {
        MemoryArchive ordered;
        for (int i = pick(30); i > 0; --i) {
            ordered.records.push_back(made("s" + std::to_string(i)));
        }
        // Puts the archive in order. With 30 days no clip is too old yet; the merges below use 2
        // days, so unpinned clips of 3 to 5 days fall out there.
        ordered.upsert({}, now, 30);
        std::vector<MemoryRecord> batch;
        for (int i = pick(5); i > 0; --i) {
            // The check for an empty archive comes first, as pick cannot choose among zero
            // records.
            const bool again = !ordered.records.empty() && pick(2) == 0;
            // Up to four records share the new IDs b0 to b2, so twins within a batch occur as
            // well.
            batch.push_back(made(again ? ordered.records[pick(ordered.records.size())].id
                                       : "b" + std::to_string(pick(3))));
        }
        MemoryArchive shuffled = ordered;
        std::shuffle(shuffled.records.begin(), shuffled.records.end(), random);
        // Made from a base left as it was, as the service makes each new archive.
        const MemoryArchive orderedBase = ordered;
        const MemoryArchive shuffledBase = shuffled;
        const MemoryArchive fromOrdered = MemoryArchive::upserted(orderedBase, batch, now, 2);
        const MemoryArchive fromShuffled = MemoryArchive::upserted(shuffledBase, batch, now, 2);
        // The base must keep its value, even though the new archive may share contents with it.
        ASSERT_EQ(orderedBase, ordered) << "round " << round;
        ASSERT_EQ(shuffledBase, shuffled) << "round " << round;
        // The same batch is now applied in place, to compare with the archives made from the
        // bases.
        ordered.upsert(batch, now, 2);
        shuffled.upsert(batch, now, 2);
        // The IDs are compared first, since a difference in order is easier to read there than in
        // whole records.
        ASSERT_EQ(ids(ordered), ids(shuffled)) << "round " << round;
        ASSERT_EQ(ordered, shuffled) << "round " << round;
        ASSERT_EQ(fromOrdered, ordered) << "round " << round;
        ASSERT_EQ(fromShuffled, ordered) << "round " << round;
    }
}

// The service copies the archive at every update: the copies share the clips' contents, and the
// copy stays equal to the original until one of them changes.
TEST(MemoryArchiveTests, CopiesShareClipboardContents) {
    MemoryArchive archive;
    archive.upsert({clip("c", 1, 1000)}, now, 7);
    MemoryArchive copy = archive;
    EXPECT_EQ(copy.records[0].payload->data(), archive.records[0].payload->data());
    EXPECT_EQ(copy, archive);
    copy.upsert({record("app", 0)}, now, 7);
    // Changing the copy moves the clip to second place but leaves it on the same bytes as the
    // original.
    EXPECT_EQ(copy.records[1].payload->data(), archive.records[0].payload->data());

    // Equal contents held apart are equal too; other contents are not.
    MemoryRecord same = clip("c", 1, 1000);
    // This clip has its own buffer, so the equality below has to come from comparing contents, not
    // addresses.
    EXPECT_NE(same.payload->data(), archive.records[0].payload->data());
    EXPECT_EQ(same, archive.records[0]);
    same.payload = Bytes(1000, 0x5b);
    EXPECT_NE(same, archive.records[0]);
    same.payload = Bytes();
    EXPECT_NE(same, archive.records[0]);
    EXPECT_EQ(same.payload, SharedBytes()) << "an empty payload equals one made empty";
}

TEST(MemoryArchiveTests, JsonForm) {
    MemoryArchive archive;
    archive.records = {record("A", 0)};
    archive.fileHistoryStarted = true;
    const std::string json = encodeJson(archive);
    // Pins down the exact text: the order of the keys, no spaces, and records written as they are
    // on their own.
    EXPECT_EQ(json, "{\"version\":1,\"records\":[" + encodeJson(archive.records[0]) +
                        "],\"fileHistoryStarted\":true}");
    EXPECT_EQ(decodeJson<MemoryArchive>(json), archive);
    // Keys may come in another order, and an unknown one such as "note" is ignored.
    EXPECT_EQ(decodeJson<MemoryArchive>(
                  R"({"note":1,"fileHistoryStarted":false,"records":[],"version":2})")
                  .version,
              2)
        << "any version decodes; the store is the one to refuse it";

    MemoryArchive large;
    // A longer archive must come back from its JSON with the same records in the same order.
    for (int i = 0; i < 300; ++i) {
        large.records.push_back(record("r" + std::to_string(i), i));
    }
    EXPECT_EQ(decodeJson<MemoryArchive>(encodeJson(large)), large);

    // Each of the three keys is required. A missing key, null, a fraction for the version, a wrong
    // type or an incomplete record throws; no default is filled in.
    for (const char* bad :
         {R"({"version":1,"records":[]})", R"({"version":1,"fileHistoryStarted":false})",
          R"({"records":[],"fileHistoryStarted":false})",
          R"({"version":null,"records":[],"fileHistoryStarted":false})",
          R"({"version":1.5,"records":[],"fileHistoryStarted":false})",
          R"({"version":1,"records":{},"fileHistoryStarted":false})",
          R"({"version":1,"records":[{}],"fileHistoryStarted":false})",
          R"({"version":1,"records":[],"fileHistoryStarted":"yes"})"}) {
        EXPECT_THROW(decodeJson<MemoryArchive>(bad), DecodingError) << bad;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
