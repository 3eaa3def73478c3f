#include "core/platform/ParallelStatusReader.h"

#include "support/FixtureTree.h"
#include "support/HeldFolderTree.h"
#include "support/ScriptedFileTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int fileCount = 300;

// A folder of files whose sizes tell them apart.
class Folder {
public:
    Folder() {
        for (int i = 0; i < fileCount; ++i) {
            fixture_.file("file-" + std::to_string(i),
                          std::string(static_cast<std::size_t>(i), 'x'));
        }
        fd_ = ::open(fixture_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder() { ::close(fd_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int fd() const { return fd_; }
    std::string path(const std::string& name) const { return fixture_.path(name); }

    // Requests for the first `count` files, and one for a name that is not there.
    std::vector<TreeStatusRequest> requests(int count) {
        names_.clear();
        for (int i = 0; i < count; ++i) {
            names_.push_back("file-" + std::to_string(i));
        }
        names_.emplace_back("absent");
        paths_.clear();
        for (const std::string& name : names_) {
            paths_.push_back(path(name));
        }
        std::vector<TreeStatusRequest> made;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            made.push_back(TreeStatusRequest{.name = names_[i].c_str(), .path = paths_[i]});
        }
        return made;
    }

private:
    FixtureTree fixture_;
    int fd_ = -1;
    std::vector<std::string> names_;
    std::vector<std::string> paths_;
};

// Every file's request holds its own size; `failing` and the absent name hold their errors.
void expectEachOwnStatus(const std::vector<TreeStatusRequest>& requests, int failing = -1) {
    for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].path);
        if (static_cast<int>(i) == failing) {
            EXPECT_EQ(requests[i].error, EACCES);
            continue;
        }
        EXPECT_EQ(requests[i].error, 0);
        EXPECT_TRUE(requests[i].status.isRegular());
        EXPECT_EQ(requests[i].status.size, static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(requests.back().error, ENOENT);
}

TEST(ParallelStatusReaderTest, EveryRequestGetsItsOwnStatusWithAnyNumberOfHelpers) {
    Folder folder;
    for (const std::size_t helpers : {0u, 1u, 2u}) {
        SCOPED_TRACE(helpers);
        ScriptedFileTree system;
        system.failStatus(folder.path("file-123"), EACCES);
        ParallelStatusReader reader(system, helpers);
        // A batch shared with the helpers, one too small to share, then one after the helpers
        // were stopped.
        for (const int count : {fileCount, 20, fileCount}) {
            std::vector<TreeStatusRequest> requests = folder.requests(count);
            reader.read(folder.fd(), requests);
            expectEachOwnStatus(requests, count > 123 ? 123 : -1);
            if (count == 20) {
                reader.stop();
            }
        }
    }
}

TEST(ParallelStatusReaderTest, StatusThatNeverAnswersHoldsTheBatchUntilItDoes) {
    Folder folder;
    HeldFolderTree held(folder.path("file-200"));
    ParallelStatusReader reader(held, 2);
    std::vector<TreeStatusRequest> requests = folder.requests(fileCount);

    auto read = std::async(std::launch::async, [&] { reader.read(folder.fd(), requests); });
    held.waitForArrivals(1);
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    held.release();
    read.get();
    expectEachOwnStatus(requests);
}

TEST(ParallelStatusReaderTest, PostedBatchIsReadByTheHelpersWhileTheCallerGoesOn) {
    Folder folder;
    HeldFolderTree held(folder.path("file-200"));
    ParallelStatusReader reader(held, 2);
    std::vector<TreeStatusRequest> requests = folder.requests(fileCount);

    // Posting returns although a status of the batch never answers, and a helper comes to it
    // while the caller is away.
    reader.post(folder.fd(), requests);
    held.waitForArrivals(1);
    auto finished = std::async(std::launch::async, [&] { reader.finish(); });
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    held.release();
    finished.get();
    expectEachOwnStatus(requests);

    // Stopping finishes a posted batch first.
    std::vector<TreeStatusRequest> next = folder.requests(fileCount);
    reader.post(folder.fd(), next);
    reader.stop();
    expectEachOwnStatus(next);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
