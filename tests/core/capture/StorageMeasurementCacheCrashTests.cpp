#include "core/capture/ComponentStorageScanner.h"

#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrune {
namespace {

namespace stdfs = std::filesystem;

// The real file system, except that the process kills itself right after its nth call.
class KillingFiles final : public FileSystem {
public:
    explicit KillingFiles(int killAfter) : killAfter_(killAfter) {}

    int open(const std::string& path, int flags, unsigned mode) override {
        return counted(real().open(path, flags, mode));
    }
    std::size_t read(int fd, void* buffer, std::size_t size) override {
        return counted(real().read(fd, buffer, size));
    }
    std::size_t write(int fd, const void* data, std::size_t size) override {
        return counted(real().write(fd, data, size));
    }
    void fsync(int fd) override { counted((real().fsync(fd), 0)); }
    void close(int fd) override { counted((real().close(fd), 0)); }
    void fchmod(int fd, unsigned mode) override { counted((real().fchmod(fd, mode), 0)); }
    FileStatus fstat(int fd) override { return counted(real().fstat(fd)); }
    std::optional<FileStatus> status(const std::string& path, bool followLinks) override {
        return counted(real().status(path, followLinks));
    }
    void rename(const std::string& from, const std::string& to) override {
        counted((real().rename(from, to), 0));
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        counted((real().renameNoReplace(from, to), 0));
    }
    void unlink(const std::string& path) override { counted((real().unlink(path), 0)); }
    void mkdir(const std::string& path, unsigned mode) override {
        counted((real().mkdir(path, mode), 0));
    }
    void rmdir(const std::string& path) override { counted((real().rmdir(path), 0)); }
    void chmod(const std::string& path, unsigned mode) override {
        counted((real().chmod(path, mode), 0));
    }
    std::vector<std::string> list(const std::string& path) override {
        return counted(real().list(path));
    }
    void syncFolder(const std::string& path) override { counted((real().syncFolder(path), 0)); }

private:
    template <class T> T counted(T&& value) {
        if (++calls_ == killAfter_) {
            ::kill(::getpid(), SIGKILL);
        }
        return std::forward<T>(value);
    }

    int killAfter_;
    int calls_ = 0;
};

StorageMeasurementItem folderItem(const std::string& path) {
    return StorageMeasurementItem::directory(path);
}

// Runs `write` in a child killed after its nth file-system call, for n = 1, 2, ... until a
// child completes; `check` runs after every child. Returns the number of killed runs.
int killAfterEveryCall(const std::function<void()>& prepare,
                       const std::function<void(FileSystem&)>& write,
                       const std::function<void(bool completed)>& check) {
    for (int n = 1; n <= 2000; ++n) {
        prepare();
        const pid_t child = ::fork();
        if (child == 0) {
            KillingFiles fs(n);
            try {
                write(fs);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << n;
        }
        check(!killed);
        if (!killed || ::testing::Test::HasFailure()) {
            return n - 1;
        }
    }
    ADD_FAILURE() << "the write never completed";
    return 0;
}

TEST(StorageMeasurementCacheCrashTest, KilledSaveLeavesAReadableCacheAndNoLeftoverAfterTheNextRun) {
    FixtureTree fixture;
    fixture.file("measured/one/a.txt", "aaaa");
    fixture.file("measured/two/b.txt", "bb");
    const std::string data = fixture.path("data");
    const std::string cachePath = data + "/storage-measurements.json";
    const StorageMeasurementItem one = folderItem(fixture.path("measured/one"));
    const StorageMeasurementItem two = folderItem(fixture.path("measured/two"));
    StorageMeasurementRecord old{.item = one, .bytes = 1, .attempts = 0};
    const std::string oldFile = encodeStorageMeasurementCache({{one.path, old}});

    for (const bool firstSave : {false, true}) {
        const int killed = killAfterEveryCall(
            [&] {
                stdfs::remove_all(data);
                if (!firstSave) {
                    stdfs::create_directories(data);
                    std::ofstream(cachePath) << oldFile;
                    ::chmod(cachePath.c_str(), 0600);
                }
            },
            [&](FileSystem& fs) {
                ComponentStorageScanner scanner(cachePath, 1'000'000, systemClock(), fs);
                scanner.collect({one, two}, 60, 0);
            },
            [&](bool completed) {
                if (!stdfs::exists(cachePath)) {
                    EXPECT_TRUE(firstSave && !completed);
                } else {
                    EXPECT_EQ(modeOf(cachePath), 0600u);
                    const StorageMeasurementCache cache =
                        decodeStorageMeasurementCache(contents(cachePath));
                    if (!firstSave) {
                        EXPECT_TRUE(cache.contains(one.path));
                    }
                    if (completed) {
                        EXPECT_EQ(cache.at(one.path).bytes, 4);
                        EXPECT_EQ(cache.at(two.path).bytes, 2);
                    }
                }
                // The next run cleans up what the killed one left.
                ComponentStorageScanner next(cachePath, 1'000'000);
                next.collect({}, 0, 0);
                if (stdfs::exists(data)) {
                    for (const auto& entry : stdfs::directory_iterator(data)) {
                        EXPECT_EQ(entry.path().filename(), "storage-measurements.json");
                    }
                }
            });
        EXPECT_GT(killed, 10) << firstSave;
    }
}

} // namespace
} // namespace kestrune
