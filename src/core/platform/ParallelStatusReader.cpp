#include "core/platform/ParallelStatusReader.h"

#include <algorithm>
#include <system_error>

namespace kestrune {

namespace {

// Few enough that the caller waits little for the helper's last claim, enough that claiming
// costs little beside the reads.
constexpr std::size_t entriesPerClaim = 4;

} // namespace

bool ParallelStatusReader::worthUsing() {
    return std::thread::hardware_concurrency() > 1;
}

ParallelStatusReader::ParallelStatusReader(FileTreeSystem& system) : system_(system) {}

ParallelStatusReader::~ParallelStatusReader() {
    stop();
}

void ParallelStatusReader::stop() {
    if (!helper_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    batchPosted_.notify_one();
    helper_.join();
    stopping_ = false;
}

void ParallelStatusReader::read(int at, std::span<TreeStatusRequest> requests) {
    bool shared = requests.size() >= smallestShared;
    if (shared && !helper_.joinable()) {
        try {
            helper_ = std::jthread([this] { helperLoop(); });
        } catch (const std::system_error&) {
            // No thread to be had: the batch is read here alone.
            shared = false;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        at_ = at;
        requests_ = requests;
        nextClaim_.store(0, std::memory_order_relaxed);
        if (shared) {
            ++posted_;
        }
    }
    if (shared) {
        batchPosted_.notify_one();
    }
    readClaimed();
    if (!shared) {
        return;
    }
    std::unique_lock lock(mutex_);
    if (takenUp_ != posted_) {
        // The helper has not woken yet: every entry is read, so it has nothing left to do.
        takenUp_ = posted_;
        finished_ = posted_;
        return;
    }
    helperFinished_.wait(lock, [&] { return finished_ == posted_; });
}

// Reads entries of the current batch, a few at a time, until none is left to claim.
void ParallelStatusReader::readClaimed() {
    const std::size_t count = requests_.size();
    for (;;) {
        const std::size_t first = nextClaim_.fetch_add(entriesPerClaim, std::memory_order_relaxed);
        if (first >= count) {
            return;
        }
        for (std::size_t index = first; index < std::min(count, first + entriesPerClaim); ++index) {
            TreeStatusRequest& request = requests_[index];
            request.error = system_.status(at_, request.name, request.path, request.status);
        }
    }
}

void ParallelStatusReader::helperLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        batchPosted_.wait(lock, [&] { return stopping_ || takenUp_ != posted_; });
        if (stopping_) {
            return;
        }
        takenUp_ = posted_;
        lock.unlock();
        readClaimed();
        lock.lock();
        finished_ = takenUp_;
        // Notified under the lock: the caller may return and post the next batch at once.
        helperFinished_.notify_one();
    }
}

} // namespace kestrune
