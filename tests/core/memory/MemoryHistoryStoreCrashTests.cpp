#include "core/memory/MemoryHistoryStore.h"

#include "core/platform/Clock.h"
#include "core/platform/Paths.h"
#include "core/platform/Sha256.h"
#include "support/CrashHarness.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace stdfs = std::filesystem;
using Kind = MemoryRecord::Kind;

MemoryRecord clip(const std::string& id, double timestamp) {
    return MemoryRecord{.id = id,
                        .kind = Kind::clipboard,
                        .timestamp = Date(timestamp),
                        .title = "Copied " + id,
                        .text = "text of " + id,
                        .payload = Bytes(300, static_cast<std::uint8_t>(id[0])),
                        .observedAt = Date(timestamp)};
}

MemoryArchive archiveOf(std::vector<MemoryRecord> records) {
    MemoryArchive archive;
    archive.records = std::move(records);
    return archive;
}

class MemoryHistoryStoreCrashTest : public ::testing::Test {
protected:
    // The payload files that the archive's clips need.
    static std::set<std::string> blobsOf(const MemoryArchive& archive) {
        std::set<std::string> names;
        for (const MemoryRecord& record : archive.records) {
            if (record.kind == Kind::clipboard) {
                names.insert(sha256Hex(record.id) + ".data");
                names.insert(sha256Hex(record.id) + ".text");
            }
        }
        return names;
    }
    static std::set<std::string> namesIn(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(folder)) {
            names.insert(entry.path().filename());
        }
        return names;
    }

    // A run that loads and saves `next`, killed after each of its file-system calls in turn,
    // starting each time from `previous` on disk. After every kill the archive loads as one of
    // the two, and the next run's save leaves exactly its own files, all private.
    void killAfterEveryCall(const std::optional<MemoryArchive>& previous,
                            const MemoryArchive& next) {
        const int kills = kestrune::killAfterEveryCall({
            .prepare =
                [&] {
                    stdfs::remove_all(data_);
                    if (previous) {
                        MemoryHistoryStore store(url_);
                        store.load();
                        store.save(*previous);
                    }
                },
            .write =
                [&](FileSystem& fs) {
                    MemoryHistoryStore store(url_, fs);
                    store.load();
                    store.save(next);
                },
            .check =
                [&](const CrashOutcome& outcome) {
                    SCOPED_TRACE(outcome.description());
                    MemoryHistoryStore nextRun(url_);
                    const MemoryArchive found = nextRun.load();
                    // A start that quits before it saves must not keep the killed save's file.
                    for (const std::string& name :
                         stdfs::exists(data_) ? namesIn(data_) : std::set<std::string>{}) {
                        EXPECT_FALSE(name.starts_with(".memory-history.json.tmp-")) << name;
                    }
                    EXPECT_TRUE(found == next || (!outcome.completed() &&
                                                  found == previous.value_or(MemoryArchive{})));
                    nextRun.save(found);
                    EXPECT_EQ(namesIn(data_),
                              (std::set<std::string>{"memory-history.json", "memory-payloads"}));
                    EXPECT_EQ(namesIn(payloads_), blobsOf(found));
                    EXPECT_EQ(modeOf(url_), 0600u);
                    EXPECT_EQ(modeOf(data_), 0700u);
                    EXPECT_EQ(modeOf(payloads_), 0700u);
                    for (const std::string& name : namesIn(payloads_)) {
                        EXPECT_EQ(modeOf(payloads_ + "/" + name), 0600u) << name;
                    }
                },
        });
        EXPECT_GT(kills, 20);
    }

    FixtureTree tree_;
    const std::string data_ = tree_.root() + "/data";
    const std::string url_ = data_ + "/memory-history.json";
    const std::string payloads_ = data_ + "/memory-payloads";
};

TEST_F(MemoryHistoryStoreCrashTest, KilledFirstSaveLeavesNoHistoryOrAWholeOne) {
    killAfterEveryCall(std::nullopt, archiveOf({clip("A", 20), clip("B", 10)}));
}

TEST_F(MemoryHistoryStoreCrashTest, KilledSaveLeavesThePreviousHistoryOrTheNewOne) {
    killAfterEveryCall(archiveOf({clip("A", 20), clip("B", 10)}),
                       archiveOf({clip("C", 30), clip("A", 20)}));
}

// A damaged history kept aside at the load, then a new one saved, killed after each call: the
// next run finds the damaged one where it was or whole under one dated name (file and payloads
// together), and the new history or none; it finishes a move cut short, and its save leaves
// exactly the two histories.
TEST_F(MemoryHistoryStoreCrashTest, KilledSetAsideKeepsTheDamagedHistoryWholeAndFindsItAgain) {
    const ManualClock clock(*parseIso8601("2026-12-14T09:00:05Z"));
    const std::string keptFile = data_ + "/memory-history.unreadable-20261214T090005Z.json";
    const std::string keptPayloads = payloads_ + ".unreadable-20261214T090005Z";
    const MemoryArchive old = archiveOf({clip("A", 20), clip("B", 10)});
    const MemoryArchive next = archiveOf({clip("C", 30)});
    const std::string damaged = "{\"version\":1,\"records\":[";
    const int kills = kestrune::killAfterEveryCall({
        .prepare =
            [&] {
                stdfs::remove_all(data_);
                MemoryHistoryStore store(url_);
                store.load();
                store.save(old);
                std::ofstream(url_, std::ios::trunc) << damaged;
            },
        .write =
            [&](FileSystem& fs) {
                MemoryHistoryStore store(url_, fs, clock);
                store.load();
                store.save(next);
            },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                MemoryHistoryStore nextRun(url_, FileSystem::real(), clock);
                const MemoryArchive found = nextRun.load();
                EXPECT_TRUE(found == next || (!outcome.completed() && found == MemoryArchive{}));
                EXPECT_EQ(contents(keptFile), damaged);
                EXPECT_EQ(namesIn(keptPayloads), blobsOf(old)) << "the old payloads stay whole";
                nextRun.save(found);
                EXPECT_EQ(namesIn(data_),
                          (std::set<std::string>{"memory-history.json", "memory-payloads",
                                                 Paths::lastComponent(keptFile),
                                                 Paths::lastComponent(keptPayloads)}));
                EXPECT_EQ(namesIn(payloads_), blobsOf(found));
            },
    });
    EXPECT_GT(kills, 5);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
