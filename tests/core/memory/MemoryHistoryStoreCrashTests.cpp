#include "core/memory/MemoryHistoryStore.h"

#include "core/platform/Sha256.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace kestrune {
namespace {

namespace stdfs = std::filesystem;
using Kind = MemoryRecord::Kind;

// The real file system, with the process killed right after its nth call: what a power cut or a
// crash leaves on disk at that point.
class KilledAfterCall final : public FileSystem {
public:
    explicit KilledAfterCall(int lastCall) : lastCall_(lastCall) {}

private:
    // Defined ahead of its callers, which deduce their results from it.
    template <class Call> auto pass(Call&& call) {
        if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
            call();
            afterCall();
        } else {
            auto result = call();
            afterCall();
            return result;
        }
    }
    void afterCall() {
        if (++calls_ == lastCall_) {
            ::raise(SIGKILL);
        }
    }

public:
    int open(const std::string& path, int flags, unsigned mode) override {
        return pass([&] { return real_.open(path, flags, mode); });
    }
    std::size_t read(int fd, void* buffer, std::size_t size) override {
        return pass([&] { return real_.read(fd, buffer, size); });
    }
    std::size_t write(int fd, const void* data, std::size_t size) override {
        return pass([&] { return real_.write(fd, data, size); });
    }
    void fsync(int fd) override {
        pass([&] { real_.fsync(fd); });
    }
    void close(int fd) override {
        pass([&] { real_.close(fd); });
    }
    void fchmod(int fd, unsigned mode) override {
        pass([&] { real_.fchmod(fd, mode); });
    }
    FileStatus fstat(int fd) override {
        return pass([&] { return real_.fstat(fd); });
    }
    std::optional<FileStatus> status(const std::string& path, bool followLinks) override {
        return pass([&] { return real_.status(path, followLinks); });
    }
    void rename(const std::string& from, const std::string& to) override {
        pass([&] { real_.rename(from, to); });
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        pass([&] { real_.renameNoReplace(from, to); });
    }
    void unlink(const std::string& path) override {
        pass([&] { real_.unlink(path); });
    }
    void mkdir(const std::string& path, unsigned mode) override {
        pass([&] { real_.mkdir(path, mode); });
    }
    void rmdir(const std::string& path) override {
        pass([&] { real_.rmdir(path); });
    }
    void chmod(const std::string& path, unsigned mode) override {
        pass([&] { real_.chmod(path, mode); });
    }
    std::vector<std::string> list(const std::string& path) override {
        return pass([&] { return real_.list(path); });
    }
    void syncFolder(const std::string& path) override {
        pass([&] { real_.syncFolder(path); });
    }

private:
    FileSystem& real_ = FileSystem::real();
    int lastCall_;
    int calls_ = 0;
};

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

    // Kills a process that loads and saves `next` after each of its file-system calls in turn,
    // starting each time from `previous` on disk. After every kill the archive loads as one of
    // the two, and the next run's save leaves exactly its own files, all private.
    void killAfterEveryCall(const std::optional<MemoryArchive>& previous,
                            const MemoryArchive& next) {
        for (int lastCall = 1;; ++lastCall) {
            SCOPED_TRACE("killed after call " + std::to_string(lastCall));
            stdfs::remove_all(data_);
            if (previous) {
                MemoryHistoryStore store(url_);
                store.load();
                store.save(*previous);
            }
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                KilledAfterCall files(lastCall);
                try {
                    MemoryHistoryStore store(url_, files);
                    store.load();
                    store.save(next);
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

            MemoryHistoryStore nextRun(url_);
            const MemoryArchive found = nextRun.load();
            EXPECT_TRUE(found == next || found == previous.value_or(MemoryArchive{}));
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
            if (!killed) {
                EXPECT_EQ(found, next);
                EXPECT_GT(lastCall, 20) << "the save ran to its end before any kill";
                return;
            }
        }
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

} // namespace
} // namespace kestrune
