#include "core/platform/ReadAheadFileTree.h"

#include "core/platform/ParallelStatusReader.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace kestrune {

namespace {

// Few enough that a block is handed over soon after the reader asked, enough that the two threads
// meet rarely.
constexpr std::size_t largestBlock = 512;
// A block of very long paths is handed over before it is full, so that the paths held ahead stay
// bounded too.
constexpr std::size_t textPerBlock = 64 * 1024;
// A waiting reader is handed a block once it holds this many entries rather than each entry on
// its own: every meeting wakes a thread.
constexpr std::size_t entriesForWaitingReader = 32;

} // namespace

std::unique_ptr<ReadAheadFileTree> ReadAheadFileTree::open(std::string rootPath,
                                                           FileTreeSystem& system,
                                                           std::size_t maxOpenDescriptors,
                                                           std::size_t entriesAhead) {
    std::unique_ptr<FileTree> tree = FileTree::open(std::move(rootPath), system, maxOpenDescriptors);
    if (!tree) {
        return nullptr;
    }
    // The walk's own status reads use the helpers the machine can spare; with none, a thread of
    // its own would only take turns with the reader's.
    return std::unique_ptr<ReadAheadFileTree>(
        new ReadAheadFileTree(std::move(tree), ParallelStatusReader::helpersWorthUsing() > 0,
                              std::max<std::size_t>(entriesAhead, 1)));
}

ReadAheadFileTree::ReadAheadFileTree(std::unique_ptr<FileTree> tree, bool threaded,
                                     std::size_t entriesAhead)
    : tree_(std::move(tree)), threaded_(threaded),
      entriesPerBlock_(std::min(entriesAhead, largestBlock)),
      blocksAhead_(entriesAhead / entriesPerBlock_) {}

ReadAheadFileTree::~ReadAheadFileTree() {
    stopWalking();
}

const FileTree::Entry* ReadAheadFileTree::next() {
    if (!threaded_) {
        return tree_->next();
    }
    if (atCloudOnly_) {
        enterOrSkipCloudOnly(true);
    }
    skippable_ = -1;
    for (;;) {
        const FileTree::Entry* entry = take();
        if (entry == nullptr) {
            return nullptr;
        }
        if (dropping_ >= 0) {
            // Inside a skipped folder, or its own end, which is the next entry at its level.
            if (entry->level == dropping_) {
                dropping_ = -1;
            }
            if (atCloudOnly_) {
                enterOrSkipCloudOnly(false);
            }
            continue;
        }
        if (entry->visit == FileTree::Visit::directory) {
            skippable_ = entry->level;
        }
        return entry;
    }
}

void ReadAheadFileTree::skip() {
    if (!threaded_) {
        tree_->skip();
        return;
    }
    if (atCloudOnly_) {
        enterOrSkipCloudOnly(false);
    } else if (skippable_ >= 0) {
        dropping_ = skippable_;
    }
    skippable_ = -1;
}

void ReadAheadFileTree::closeDescriptors() {
    if (threaded_) {
        stopWalking();
        const std::lock_guard lock(mutex_);
        free_.clear();
    }
    tree_->closeDescriptors();
}

// The entry after the one returned last, read ahead; nothing at the end of the walk.
const FileTree::Entry* ReadAheadFileTree::take() {
    if (position_ == current_.entries.size() && !fetch()) {
        return nullptr;
    }
    const Stored& stored = current_.entries[position_++];
    const std::string_view text = current_.text;
    entry_ = FileTree::Entry{.visit = stored.visit,
                             .level = stored.level,
                             .path = text.substr(stored.pathStart, stored.pathLength),
                             .name = text.substr(stored.nameStart, stored.nameLength),
                             .status = stored.hasStatus ? &stored.status : nullptr,
                             .error = stored.error,
                             .cloudOnly = stored.cloudOnly};
    // The walk stopped after this entry (fill).
    atCloudOnly_ = stored.visit == FileTree::Visit::directory && stored.cloudOnly;
    return &entry_;
}

// Makes the next block handed over the current one, starting the walk's thread when it is not
// running; false once the walk has ended and every block has been taken.
bool ReadAheadFileTree::fetch() {
    std::unique_lock lock(mutex_);
    if (current_.entries.capacity() > 0) {
        current_.entries.clear();
        current_.text.clear();
        free_.push_back(std::move(current_));
        current_ = Block{};
    }
    position_ = 0;
    for (;;) {
        if (!ready_.empty()) {
            current_ = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            room_.notify_one();
            return true;
        }
        if (failure_) {
            ended_ = true;
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
        if (ended_) {
            return false;
        }
        if (!walker_.joinable()) {
            lock.unlock();
            start();
            lock.lock();
            continue;
        }
        readerWaiting_.store(true, std::memory_order_relaxed);
        handedOver_.wait(lock);
        readerWaiting_.store(false, std::memory_order_relaxed);
    }
}

void ReadAheadFileTree::start() {
    stopping_ = false;
    try {
        // It runs at the priority of the reader's thread, which starts it.
        walker_ = std::thread([this] {
            while (readBlock()) {
            }
        });
        return;
    } catch (const std::system_error&) {
        // No thread to be had: a block is read here, now.
    }
    readBlock();
}

// Asks the walk's thread to stop after its current entry and waits for it to end.
void ReadAheadFileTree::stopWalking() {
    if (!walker_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    walker_.join();
    stopping_ = false;
}

// After the visit of a cloud-only folder, where the walk stopped: it enters the folder when it
// goes on unless it was told to skip it.
void ReadAheadFileTree::enterOrSkipCloudOnly(bool enter) {
    atCloudOnly_ = false;
    // The thread has ended or is ending on its own.
    stopWalking();
    if (!enter) {
        tree_->skip();
    }
}

// Reads the next block of the walk, once there is room for it, and hands it over; whether the
// walk goes on.
bool ReadAheadFileTree::readBlock() {
    Block block;
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return ready_.size() < blocksAhead_ || stopping_; });
        if (stopping_) {
            return false;
        }
        if (!free_.empty()) {
            block = std::move(free_.back());
            free_.pop_back();
        }
    }
    Filled filled = Filled::stopped;
    std::exception_ptr failure;
    try {
        filled = fill(block);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        // Handed over even when stopping: the walk has moved past these entries.
        if (!block.entries.empty()) {
            ready_.push_back(std::move(block));
        }
        if (failure) {
            failure_ = failure;
        }
        ended_ = ended_ || filled == Filled::ended;
    }
    handedOver_.notify_one();
    return !failure && filled == Filled::full;
}

ReadAheadFileTree::Filled ReadAheadFileTree::fill(Block& block) {
    if (block.entries.capacity() < entriesPerBlock_) {
        block.entries.reserve(entriesPerBlock_);
    }
    for (;;) {
        if (stopping_.load(std::memory_order_relaxed)) {
            return Filled::stopped;
        }
        const FileTree::Entry* entry = tree_->next();
        if (entry == nullptr) {
            return Filled::ended;
        }
        append(block, *entry);
        if (entry->visit == FileTree::Visit::directory && entry->cloudOnly) {
            // Entered only once the reader says so: reading it would download it.
            return Filled::atCloudOnly;
        }
        const std::size_t count = block.entries.size();
        if (count >= entriesPerBlock_ || block.text.size() >= textPerBlock ||
            (count >= entriesForWaitingReader &&
             readerWaiting_.load(std::memory_order_relaxed))) {
            return Filled::full;
        }
    }
}

void ReadAheadFileTree::append(Block& block, const FileTree::Entry& entry) {
    Stored stored{.visit = entry.visit,
                  .level = entry.level,
                  .error = entry.error,
                  .cloudOnly = entry.cloudOnly,
                  .hasStatus = entry.status != nullptr,
                  .pathStart = block.text.size(),
                  .pathLength = entry.path.size(),
                  .nameLength = entry.name.size()};
    if (entry.status != nullptr) {
        stored.status = *entry.status;
    }
    block.text += entry.path;
    // A name is the end of its path; kept apart should one ever not be.
    if (entry.path.ends_with(entry.name)) {
        stored.nameStart = stored.pathStart + entry.path.size() - entry.name.size();
    } else {
        stored.nameStart = block.text.size();
        block.text += entry.name;
    }
    block.entries.push_back(stored);
}

} // namespace kestrune
