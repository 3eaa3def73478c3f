#pragma once

#include "core/platform/FileTree.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kestrune {

// Reads the statuses of a batch of entries of one folder on the calling thread and up to two
// helper threads at once. A status read is one system call whose cost is almost all the
// kernel's, so three threads read a large folder in under half the time of one.
//
// The caller never waits for a helper to start: entries are claimed a few at a time, and a
// helper that wakes after the caller ran out of entries has nothing to join. The caller waits
// only for entries a helper has claimed, as it would wait for its own read. A batch may also be
// posted and finished later, so that the helpers read it while the caller does other work.
//
// Helper threads start at the first batch and run at the priority of the thread that started
// them; stop() ends them, and the next batch starts them again. One owner uses an object at a
// time.
class ParallelStatusReader {
public:
    // Smaller batches are read on the calling thread alone: waking a helper costs more than it
    // saves there.
    static constexpr std::size_t smallestShared = 48;

    // How many helpers run beside the caller: one fewer than the processors, at most two.
    static std::size_t helpersWorthUsing();

    explicit ParallelStatusReader(FileTreeSystem& system,
                                  std::size_t helpers = helpersWorthUsing());
    ~ParallelStatusReader();
    ParallelStatusReader(const ParallelStatusReader&) = delete;
    ParallelStatusReader& operator=(const ParallelStatusReader&) = delete;

    // Reads the status of every request relative to `at`, which stays open until this returns.
    void read(int at, std::span<TreeStatusRequest> requests);

    // Starts reading the statuses of `requests` on the helpers and returns at once; finish()
    // reads what they have not and waits for them. Until then `at` stays open and the requests,
    // their names and paths stay where they are. A batch too small to share is read here, now.
    void post(int at, std::span<TreeStatusRequest> requests);
    // Ends the batch posted last: reads its entries no helper has claimed, then waits for those
    // they have. Nothing to do without one.
    void finish();
    // A batch was posted and not finished.
    bool hasPosted() const { return pending_; }

    // Ends the helper threads, so that an owner that waits between uses holds no thread; a
    // posted batch is finished first.
    void stop();

private:
    void startHelpers();
    void readClaimed();
    void helperLoop();

    FileTreeSystem& system_;
    std::size_t helperCount_;
    std::vector<std::jthread> helpers_;

    std::mutex mutex_;
    std::condition_variable batchPosted_;
    std::condition_variable helpersDone_;
    // All under mutex_: the number of the batch last posted; whether helpers may still join it;
    // how many helpers are reading it.
    std::uint64_t posted_ = 0;
    bool open_ = false;
    std::size_t working_ = 0;
    bool stopping_ = false;
    // The caller's own: a batch was posted and not finished.
    bool pending_ = false;

    // The batch being read; set under mutex_ before it is posted.
    int at_ = -1;
    std::span<TreeStatusRequest> requests_;
    std::atomic<std::size_t> nextClaim_ = 0;
};

} // namespace kestrune
