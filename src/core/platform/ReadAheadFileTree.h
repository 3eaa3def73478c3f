#pragma once

#include "core/platform/FileTree.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {

// A FileTree walked on a thread of its own ahead of its reader, so that the folders the reader
// comes to next are opened, listed and their statuses read while it does other work or pauses.
// The reader gets the walk's own entries, copied, in the walk's own order: the same results as
// stepping the FileTree itself.
//
// At most entriesAhead entries (and a bounded amount of their paths) are held ahead; the walk
// waits when they are, so a folder of any size is read ahead a part at a time. A folder the reader
// skips after its directory visit has been read ahead all the same, and its entries are dropped:
// this is for walks that skip little. A cloud-only folder is the exception: reading it would
// download it, so the walk stops at its directory visit until the reader says whether it enters.
//
// Without a processor to spare the walk is stepped on the reader's thread, and without a thread
// to be had a part at a time there. Not safe for concurrent use; one owner calls it at a time.
// Destroying it stops the walk's thread and waits for it, as closeDescriptors() does.
class ReadAheadFileTree {
public:
    // Entries held ahead of the reader at most: a few of a capture's 1,024-step batches, so that
    // the walk has work for the reader's pauses and a folder of 200,000 files is never held whole.
    static constexpr std::size_t defaultEntriesAhead = 8 * 1024;

    // As FileTree::open; nothing when the walk cannot start there. entriesAhead below 1 counts
    // as 1.
    static std::unique_ptr<ReadAheadFileTree>
    open(std::string rootPath, FileTreeSystem& system = FileTreeSystem::real(),
         std::size_t maxOpenDescriptors = FileTree::defaultMaxOpenDescriptors,
         std::size_t entriesAhead = defaultEntriesAhead);

    ~ReadAheadFileTree();
    ReadAheadFileTree(const ReadAheadFileTree&) = delete;
    ReadAheadFileTree& operator=(const ReadAheadFileTree&) = delete;

    // As FileTree::next: the next entry, valid until the next call, or nothing at the end.
    const FileTree::Entry* next();
    // As FileTree::skip, after a directory visit.
    void skip();
    // Stops the walk's thread and closes every folder it holds open; the entries already read
    // ahead are kept, and the walk goes on at the next call of next().
    void closeDescriptors();

private:
    // One entry of the walk, its texts in its block's text.
    struct Stored {
        FileTree::Visit visit = FileTree::Visit::other;
        int level = 0;
        int error = 0;
        bool cloudOnly = false;
        bool hasStatus = false;
        TreeEntryStatus status;
        std::size_t pathStart = 0;
        std::size_t pathLength = 0;
        std::size_t nameStart = 0;
        std::size_t nameLength = 0;
    };
    // Entries handed over together, so that the two threads meet once per block.
    struct Block {
        std::vector<Stored> entries;
        std::string text;
    };
    // Why the walk stopped adding to a block.
    enum class Filled { full, stopped, ended, atCloudOnly };

    ReadAheadFileTree(std::unique_ptr<FileTree> tree, bool threaded, std::size_t entriesAhead);

    const FileTree::Entry* take();
    bool fetch();
    void start();
    void stopWalking();
    void enterOrSkipCloudOnly(bool enter);
    bool readBlock();
    Filled fill(Block& block);
    static void append(Block& block, const FileTree::Entry& entry);

    std::unique_ptr<FileTree> tree_;
    const bool threaded_;
    const std::size_t entriesPerBlock_;
    const std::size_t blocksAhead_;

    // The reader's own.
    Block current_;
    std::size_t position_ = 0;
    FileTree::Entry entry_;
    // The level of the directory visit returned last, or -1: skip() applies to it.
    int skippable_ = -1;
    // Entries deeper than this belong to a skipped folder and are dropped, with the folder's
    // own end; -1 when none is skipped.
    int dropping_ = -1;
    // The entry returned last is a cloud-only folder's visit, where the walk stopped.
    bool atCloudOnly_ = false;
    std::thread walker_;

    // Under mutex_, but for the flags the walk reads without it between entries.
    std::mutex mutex_;
    std::condition_variable handedOver_;
    std::condition_variable room_;
    std::deque<Block> ready_;
    std::vector<Block> free_;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> readerWaiting_ = false;
};

} // namespace kestrune
