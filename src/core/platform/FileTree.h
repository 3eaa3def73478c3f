#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// What the walk reads of one entry, without following a final symbolic link.
struct TreeEntryStatus {
    // st_mode, file-type bits included.
    unsigned mode = 0;
    std::int64_t size = 0;
    // st_blocks: 512-byte units.
    std::int64_t blocks = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // st_mtim: seconds and nanoseconds after 1970-01-01 UTC.
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool isDirectory() const;
    bool isRegular() const;
    bool isSymlink() const;
};

// One status to read: FileTreeSystem::status(at, name, path) for a batch's folder `at`.
struct TreeStatusRequest {
    const char* name = nullptr;
    std::string_view path;
    TreeEntryStatus status;
    // 0, or the error number of the failed read.
    int error = 0;
};

class ParallelStatusReader;

// The system calls under FileTree, one each, so that a test can make any of them fail or change
// what a folder holds. Failures come back as error numbers, never as exceptions: the walk reports
// them as entries. `path` is the whole path of what the call is about, for fakes; the real calls
// use only the descriptor and the name. Implementations must be safe to use from several threads.
class FileTreeSystem {
public:
    FileTreeSystem() = default;
    virtual ~FileTreeSystem() = default;
    FileTreeSystem(const FileTreeSystem&) = delete;
    FileTreeSystem& operator=(const FileTreeSystem&) = delete;

    // The process-wide implementation backed by the real system calls.
    static FileTreeSystem& real();

    // openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC): the descriptor, or
    // -errno.
    virtual int openDirectory(int at, const char* name, std::string_view path) = 0;
    // getdents64: the bytes of whole records written to buffer, 0 at the end, or -errno.
    virtual long readEntries(int fd, void* buffer, std::size_t size, std::string_view path) = 0;
    // Moves a listing back to a position that readEntries reported (d_off): 0 or -errno.
    virtual int seek(int fd, std::int64_t position) = 0;
    // fstatat(at, name, AT_SYMLINK_NOFOLLOW); an empty name reads `at` itself. 0 or errno.
    virtual int status(int at, const char* name, std::string_view path, TreeEntryStatus& out) = 0;
    virtual void close(int fd) = 0;
    // True for a cloud-only folder: its listing is not stored locally, and reading it would
    // download it. Linux has no such folders: always false there.
    virtual bool isCloudOnly(std::string_view path, const TreeEntryStatus& status);
};

// A physical walk of one folder tree, one entry per call, as a measurement needs it: symbolic
// links are reported and never followed, the working directory never changes, mount points are
// crossed, entries come in the order the file system lists them, and "." and ".." are not
// reported. Every folder is visited before its contents and again after them.
//
// Folders are opened relative to their parent's descriptor, so paths of any length and depth
// work; at most `maxOpenDescriptors` folders are open at once, and a deeper walk closes the
// outermost ones and opens them again (checking they are still the same folders) when it climbs
// back. A large folder is listed a buffer at a time, so no call lists a whole folder.
//
// Not safe for concurrent use; one owner calls it at a time. Destroying it closes everything.
class FileTree {
public:
    enum class Visit {
        // A folder, before its contents. Call skip() now to leave its contents out.
        directory,
        // The same folder after its contents.
        directoryEnd,
        // A folder whose listing could not be opened or read, reported right after its own
        // directory visit, or in the middle of its contents when reading failed there. No
        // directoryEnd follows.
        unreadableDirectory,
        // A folder that is one of its own ancestors (through a bind mount): not entered.
        cycle,
        // An entry whose status could not be read.
        noStatus,
        file,
        symlink,
        // FIFOs, sockets, device nodes.
        other,
    };

    struct Entry {
        Visit visit = Visit::other;
        // 0 for the root, 1 for its direct entries, ...
        int level = 0;
        // Both valid until the next call of next().
        std::string_view path;
        // The last component of path; empty for the root "/".
        std::string_view name;
        // Present for directory, cycle, file, symlink and other visits.
        const TreeEntryStatus* status = nullptr;
        // The error number of unreadableDirectory and noStatus visits.
        int error = 0;
        // For directory visits: the folder is cloud-only (FileTreeSystem::isCloudOnly).
        bool cloudOnly = false;
    };

    static constexpr std::size_t defaultMaxOpenDescriptors = 64;

    // How the statuses of a large folder's entries are read.
    enum class StatusReading {
        // Each as its entry is visited.
        oneByOne,
        // A batch ahead of the visits, on the walk's thread and helpers, where the machine has
        // more than one processor (ParallelStatusReader). An entry's status may then be read
        // before an earlier sibling folder's contents.
        ahead,
    };

    // A walk of `rootPath` (absolute, standardised), which is not followed when it is itself a
    // link. Nothing when its status cannot be read or it is not a folder. maxOpenDescriptors
    // below 2 counts as 2.
    static std::unique_ptr<FileTree>
    open(std::string rootPath, FileTreeSystem& system = FileTreeSystem::real(),
         std::size_t maxOpenDescriptors = defaultMaxOpenDescriptors,
         StatusReading statusReading = StatusReading::ahead);

    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    // The next entry, or nothing once the root's directoryEnd (or its unreadableDirectory
    // visit) has been returned. The root is the first entry.
    const Entry* next();

    // After a directory visit: its contents are not walked, and no directoryEnd follows.
    void skip();

    // Closes every open folder and ends the threads that read statuses ahead; the walk opens
    // folders again as it goes on, as it does after closing them for depth. For a walk that
    // waits between uses, so that it holds no descriptors or threads meanwhile.
    void closeDescriptors();

private:
    struct Level;

    FileTree(std::string rootPath, const TreeEntryStatus& rootStatus, FileTreeSystem& system,
             std::size_t maxOpenDescriptors, StatusReading statusReading);

    const Entry* enterPending();
    void readStatusesAhead(Level& level, std::size_t recordOffset);
    bool requestStatuses(Level& level, std::size_t from);
    void finishStatusesAhead();
    const Entry* visitChild(Level& level, std::string_view name);
    const Entry* leave(FileTree::Visit visit, int error);
    int reopenTop();
    std::size_t nameStartOf(std::size_t index) const;
    void closeOutermost(std::size_t keep);
    void closeLevel(Level& level);
    std::vector<char> takeBuffer();

    std::string rootPath_;
    std::string rootName_;
    FileTreeSystem& system_;
    std::size_t maxOpen_;
    std::size_t openCount_ = 0;

    std::vector<Level> levels_;
    // The path of the entry last returned; every level's path is a prefix of it.
    std::string path_;
    bool started_ = false;
    bool finished_ = false;
    // A directory visit was returned and its folder is entered on the next call.
    bool descendPending_ = false;
    TreeEntryStatus pendingStatus_;
    TreeEntryStatus entryStatus_;
    Entry entry_;
    // A listing buffer no level uses, kept to save allocations.
    std::vector<char> spare_;
    // Absent when statuses are read one by one.
    std::unique_ptr<ParallelStatusReader> statusReader_;
    // The whole paths of the batch requested last, kept to save allocations.
    std::string requestPaths_;
};

} // namespace kestrune
