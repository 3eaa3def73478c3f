#include "core/platform/ParallelStatusReader.h"

#include <algorithm>
#include <system_error>

namespace kestrune {

namespace {

// Few enough that the caller waits little for a helper's last claim, enough that claiming costs
// little beside the reads.
constexpr std::size_t entriesPerClaim = 4;

} // namespace

std::size_t ParallelStatusReader::helpersWorthUsing() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? std::min<std::size_t>(processors - 1, 2) : 0;
}

ParallelStatusReader::ParallelStatusReader(FileTreeSystem& system, std::size_t helpers)
    : system_(system), helperCount_(helpers) {}

ParallelStatusReader::~ParallelStatusReader() {
    stop();
}

void ParallelStatusReader::stop() {
    finish();
    if (helpers_.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    batchPosted_.notify_all();
    helpers_.clear(); // joins them
    stopping_ = false;
}

void ParallelStatusReader::startHelpers() {
    try {
        while (helpers_.size() < helperCount_) {
            helpers_.emplace_back([this] { helperLoop(); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: the batch is shared among those there are.
    }
}

void ParallelStatusReader::read(int at, std::span<TreeStatusRequest> requests) {
    post(at, requests);
    finish();
}

void ParallelStatusReader::post(int at, std::span<TreeStatusRequest> requests) {
    finish();
    const bool shared = requests.size() >= smallestShared && helperCount_ > 0;
    if (shared && helpers_.size() < helperCount_) {
        startHelpers();
    }
    {
        const std::lock_guard lock(mutex_);
        at_ = at;
        requests_ = requests;
        nextClaim_.store(0, std::memory_order_relaxed);
        if (shared) {
            ++posted_;
            open_ = true;
        }
    }
    if (!shared) {
        readClaimed();
        return;
    }
    batchPosted_.notify_all();
    pending_ = true;
}

void ParallelStatusReader::finish() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    readClaimed();
    std::unique_lock lock(mutex_);
    // Every entry is claimed: a helper that wakes from now on has nothing to do.
    open_ = false;
    helpersDone_.wait(lock, [&] { return working_ == 0; });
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
    std::uint64_t joined = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        batchPosted_.wait(lock, [&] { return stopping_ || (open_ && posted_ != joined); });
        if (stopping_) {
            return;
        }
        joined = posted_;
        ++working_;
        lock.unlock();
        readClaimed();
        lock.lock();
        if (--working_ == 0) {
            helpersDone_.notify_one();
        }
    }
}

} // namespace kestrune
