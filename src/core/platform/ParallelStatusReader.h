#pragma once

#include "core/platform/FileTree.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

namespace kestrune {

// Reads the statuses of a batch of entries of one folder on the calling thread and one helper
// thread at once. A status read is one system call whose cost is almost all the kernel's, so
// two threads read a large folder in a little over half the time.
//
// The caller never waits for the helper to start: entries are claimed a few at a time, and a
// batch the helper has not taken up when the caller runs out of entries is closed without it.
// The caller waits only for entries the helper has claimed, as it would wait for its own read.
//
// The helper thread starts at the first batch and runs at the priority of the thread that
// started it; stop() ends it, and the next batch starts it again. One owner uses an object at a
// time.
class ParallelStatusReader {
public:
    // Smaller batches are read on the calling thread alone: waking the helper costs more than
    // it saves there.
    static constexpr std::size_t smallestShared = 48;

    // Whether a helper can run beside the caller: false on a single processor.
    static bool worthUsing();

    explicit ParallelStatusReader(FileTreeSystem& system);
    ~ParallelStatusReader();
    ParallelStatusReader(const ParallelStatusReader&) = delete;
    ParallelStatusReader& operator=(const ParallelStatusReader&) = delete;

    // Reads the status of every request relative to `at`, which stays open until this returns.
    void read(int at, std::span<TreeStatusRequest> requests);

    // Ends the helper thread, so that an owner that waits between uses holds no thread.
    void stop();

private:
    void readClaimed();
    void helperLoop();

    FileTreeSystem& system_;
    std::jthread helper_;

    std::mutex mutex_;
    std::condition_variable batchPosted_;
    std::condition_variable helperFinished_;
    // All under mutex_: the batch last posted, the last one the helper took up (or the caller
    // closed), and the last one the helper finished.
    std::uint64_t posted_ = 0;
    std::uint64_t takenUp_ = 0;
    std::uint64_t finished_ = 0;
    bool stopping_ = false;

    // The batch being read; set under mutex_ before it is posted.
    int at_ = -1;
    std::span<TreeStatusRequest> requests_;
    std::atomic<std::size_t> nextClaim_ = 0;
};

} // namespace kestrune
