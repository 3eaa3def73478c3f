#include "core/platform/FileTree.h"

#include "core/platform/ParallelStatusReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {

bool TreeEntryStatus::isDirectory() const {
    return (mode & S_IFMT) == S_IFDIR;
}
bool TreeEntryStatus::isRegular() const {
    return (mode & S_IFMT) == S_IFREG;
}
bool TreeEntryStatus::isSymlink() const {
    return (mode & S_IFMT) == S_IFLNK;
}

bool FileTreeSystem::isCloudOnly(std::string_view, const TreeEntryStatus&) {
    return false;
}

namespace {

class RealFileTreeSystem final : public FileTreeSystem {
public:
    int openDirectory(int at, const char* name, std::string_view) override {
        for (;;) {
            const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                return fd;
            }
            if (errno != EINTR) {
                return -errno;
            }
        }
    }

    long readEntries(int fd, void* buffer, std::size_t size, std::string_view) override {
        const ssize_t count = ::getdents64(fd, buffer, size);
        return count >= 0 ? static_cast<long>(count) : -errno;
    }

    int seek(int fd, std::int64_t position) override {
        return ::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0 ? -errno : 0;
    }

    int status(int at, const char* name, std::string_view, TreeEntryStatus& out) override {
        struct stat raw {};
        const int flags = AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
        if (::fstatat(at, name, &raw, flags) != 0) {
            return errno;
        }
        out.mode = raw.st_mode;
        out.size = static_cast<std::int64_t>(raw.st_size);
        out.blocks = static_cast<std::int64_t>(raw.st_blocks);
        out.device = raw.st_dev;
        out.inode = raw.st_ino;
        out.modifiedSeconds = static_cast<std::int64_t>(raw.st_mtim.tv_sec);
        out.modifiedNanoseconds = static_cast<std::int64_t>(raw.st_mtim.tv_nsec);
        return 0;
    }

    void close(int fd) override { ::close(fd); }
};

// One record of getdents64; the kernel aligns each to 8 bytes.
struct DirectoryRecord {
    std::uint64_t inode;
    std::int64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Big enough that a listing takes few calls, small enough that one call is short.
constexpr std::size_t listingBufferSize = 32 * 1024;

// Statuses read in one batch ahead of the visits: enough to keep three threads busy, few enough
// that the step that waits for them stays short (a few hundred microseconds).
constexpr std::size_t statusesReadAhead = 256;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

FileTreeSystem& FileTreeSystem::real() {
    // Never destroyed, like FileSystem::real(): pool threads may still use it at exit.
    static RealFileTreeSystem* const instance = new RealFileTreeSystem;
    return *instance;
}

struct FileTree::Level {
    int fd = -1;
    // The length of this folder's path within path_.
    std::size_t pathLength = 0;
    TreeEntryStatus status;
    // Records read from the listing and not yet visited: buffer[offset, end).
    std::vector<char> buffer;
    std::size_t offset = 0;
    std::size_t end = 0;
    // Where the listing goes on after the records read so far, for reopening.
    std::int64_t resumePosition = 0;
    bool hasResumePosition = false;
    bool exhausted = false;
    // Statuses requested ahead for the next records of buffer, in their order ("." and ".." have
    // none); ahead[aheadNext] is the next visit's. Those from aheadRead on belong to the batch
    // still being read, while the walk visits the ones before.
    std::vector<TreeStatusRequest> ahead;
    std::size_t aheadNext = 0;
    std::size_t aheadRead = 0;
    // Records of buffer before this offset have had their statuses requested, or are read one
    // by one because too few were left.
    std::size_t requestedTo = 0;
};

std::unique_ptr<FileTree> FileTree::open(std::string rootPath, FileTreeSystem& system,
                                         std::size_t maxOpenDescriptors,
                                         StatusReading statusReading) {
    TreeEntryStatus status;
    if (rootPath.empty() || system.status(AT_FDCWD, rootPath.c_str(), rootPath, status) != 0 ||
        !status.isDirectory()) {
        return nullptr;
    }
    return std::unique_ptr<FileTree>(
        new FileTree(std::move(rootPath), status, system, maxOpenDescriptors, statusReading));
}

FileTree::FileTree(std::string rootPath, const TreeEntryStatus& rootStatus, FileTreeSystem& system,
                   std::size_t maxOpenDescriptors, StatusReading statusReading)
    : rootPath_(std::move(rootPath)), system_(system),
      maxOpen_(std::max<std::size_t>(maxOpenDescriptors, 2)), pendingStatus_(rootStatus) {
    if (statusReading == StatusReading::ahead && ParallelStatusReader::helpersWorthUsing() > 0) {
        statusReader_ = std::make_unique<ParallelStatusReader>(system_);
    }
    rootName_ = rootPath_.substr(rootPath_.rfind('/') + 1);
    // Allocated here rather than in a step: a large allocation can make the allocator first
    // merge everything freed before (a previous walk's results), which takes milliseconds.
    spare_ = takeBuffer();
}

FileTree::~FileTree() {
    closeDescriptors();
}

void FileTree::skip() {
    descendPending_ = false;
}

void FileTree::closeDescriptors() {
    if (statusReader_) {
        finishStatusesAhead();
        statusReader_->stop();
    }
    for (Level& level : levels_) {
        closeLevel(level);
    }
}

const FileTree::Entry* FileTree::next() {
    if (finished_) {
        return nullptr;
    }
    if (!started_) {
        started_ = true;
        path_ = rootPath_;
        entryStatus_ = pendingStatus_;
        entry_ = Entry{.visit = Visit::directory,
                       .level = 0,
                       .path = path_,
                       .name = rootName_,
                       .status = &entryStatus_,
                       .cloudOnly = system_.isCloudOnly(path_, entryStatus_)};
        descendPending_ = true;
        return &entry_;
    }
    if (descendPending_) {
        descendPending_ = false;
        if (const Entry* unreadable = enterPending()) {
            return unreadable;
        }
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.fd < 0) {
            if (const int error = reopenTop(); error != 0) {
                return leave(Visit::unreadableDirectory, error);
            }
        }
        if (level.offset == level.end) {
            if (level.exhausted) {
                return leave(Visit::directoryEnd, 0);
            }
            if (level.buffer.size() < listingBufferSize) {
                level.buffer = takeBuffer();
            }
            const long count =
                system_.readEntries(level.fd, level.buffer.data(), level.buffer.size(),
                                    std::string_view(path_).substr(0, level.pathLength));
            if (count < 0) {
                return leave(Visit::unreadableDirectory, static_cast<int>(-count));
            }
            level.offset = 0;
            level.requestedTo = 0;
            level.end = static_cast<std::size_t>(count);
            if (count == 0) {
                level.exhausted = true;
                continue;
            }
            // Records are whole; the last one says where the listing goes on.
            for (std::size_t at = 0; at < level.end;) {
                const auto* record = reinterpret_cast<const DirectoryRecord*>(&level.buffer[at]);
                level.resumePosition = record->next;
                at += record->length;
            }
            level.hasResumePosition = true;
        }
        const std::size_t recordOffset = level.offset;
        const auto* record = reinterpret_cast<const DirectoryRecord*>(&level.buffer[recordOffset]);
        level.offset += record->length;
        if (isDotOrDotDot(record->name)) {
            continue;
        }
        if (statusReader_ && level.aheadNext == level.aheadRead) {
            readStatusesAhead(level, recordOffset);
        }
        return visitChild(level, record->name);
    }
    finished_ = true;
    return nullptr;
}

// Called when the visits have used every status read ahead: makes the statuses of the record at
// `recordOffset` and those after it ready, when they are read ahead, and starts reading the next
// batch on the helpers while the walk visits these.
void FileTree::readStatusesAhead(Level& level, std::size_t recordOffset) {
    if (statusReader_->hasPosted()) {
        finishStatusesAhead();
    } else if (recordOffset >= level.requestedTo) {
        level.ahead.clear();
        level.aheadNext = 0;
        level.aheadRead = 0;
        if (!requestStatuses(level, recordOffset)) {
            return;
        }
        statusReader_->read(level.fd, level.ahead);
        level.aheadRead = level.ahead.size();
    } else {
        // Too few were left to share: read one by one.
        return;
    }
    // The visited requests make room for the next batch; nothing reads them any more.
    level.ahead.erase(level.ahead.begin(),
                      level.ahead.begin() + static_cast<std::ptrdiff_t>(level.aheadNext));
    level.aheadRead -= level.aheadNext;
    level.aheadNext = 0;
    const std::size_t first = level.ahead.size();
    if (requestStatuses(level, level.requestedTo)) {
        statusReader_->post(level.fd, std::span(level.ahead).subspan(first));
    }
}

// Appends requests for the buffer's records from `from` on, a batch at most, and says whether
// there were enough of them to share between threads; if not, they are read one by one.
bool FileTree::requestStatuses(Level& level, std::size_t from) {
    const std::size_t first = level.ahead.size();
    std::size_t nameBytes = 0;
    std::size_t at = from;
    while (at < level.end && level.ahead.size() - first < statusesReadAhead) {
        const auto* record = reinterpret_cast<const DirectoryRecord*>(&level.buffer[at]);
        at += record->length;
        if (!isDotOrDotDot(record->name)) {
            level.ahead.push_back(TreeStatusRequest{.name = record->name});
            nameBytes += std::strlen(record->name);
        }
    }
    if (level.ahead.size() - first < ParallelStatusReader::smallestShared) {
        level.ahead.resize(first);
        level.requestedTo = level.end;
        return false;
    }
    level.requestedTo = at;
    // Every level's path is a prefix of path_. Only the batch being requested needs its paths:
    // those of earlier ones have been read.
    const std::string_view folder = std::string_view(path_).substr(0, level.pathLength);
    const bool addSeparator = folder.back() != '/';
    requestPaths_.clear();
    requestPaths_.reserve((level.ahead.size() - first) * (folder.size() + 1) + nameBytes);
    for (TreeStatusRequest& request : std::span(level.ahead).subspan(first)) {
        const std::size_t start = requestPaths_.size();
        requestPaths_ += folder;
        if (addSeparator) {
            requestPaths_ += '/';
        }
        requestPaths_ += request.name;
        // Reserved above, so the text does not move.
        request.path = std::string_view(requestPaths_).substr(start);
    }
    return true;
}

// Waits for the batch being read ahead, if any; it is the innermost folder's. Before the walk
// changes folders or moves the records the batch names.
void FileTree::finishStatusesAhead() {
    if (!statusReader_ || !statusReader_->hasPosted()) {
        return;
    }
    statusReader_->finish();
    Level& level = levels_.back();
    level.aheadRead = level.ahead.size();
}

const FileTree::Entry* FileTree::visitChild(Level& level, std::string_view name) {
    path_.resize(level.pathLength);
    if (path_.back() != '/') {
        path_ += '/';
    }
    const std::size_t nameStart = path_.size();
    path_ += name;
    const std::string_view path = path_;
    entry_ = Entry{
        .level = static_cast<int>(levels_.size()), .path = path, .name = path.substr(nameStart)};
    int error = 0;
    if (level.aheadNext < level.aheadRead) {
        const TreeStatusRequest& ahead = level.ahead[level.aheadNext++];
        entryStatus_ = ahead.status;
        error = ahead.error;
    } else {
        error = system_.status(level.fd, path_.c_str() + nameStart, path, entryStatus_);
    }
    if (error != 0) {
        entry_.visit = Visit::noStatus;
        entry_.error = error;
        return &entry_;
    }
    entry_.status = &entryStatus_;
    if (entryStatus_.isDirectory()) {
        const bool isAncestor = std::ranges::any_of(levels_, [&](const Level& ancestor) {
            return ancestor.status.device == entryStatus_.device &&
                   ancestor.status.inode == entryStatus_.inode;
        });
        if (isAncestor) {
            entry_.visit = Visit::cycle;
            return &entry_;
        }
        entry_.visit = Visit::directory;
        entry_.cloudOnly = system_.isCloudOnly(path, entryStatus_);
        pendingStatus_ = entryStatus_;
        descendPending_ = true;
    } else if (entryStatus_.isRegular()) {
        entry_.visit = Visit::file;
    } else if (entryStatus_.isSymlink()) {
        entry_.visit = Visit::symlink;
    } else {
        entry_.visit = Visit::other;
    }
    return &entry_;
}

// Opens the folder of the last directory visit; path_ still holds its path.
const FileTree::Entry* FileTree::enterPending() {
    finishStatusesAhead();
    const bool isRoot = levels_.empty();
    const std::size_t nameStart = nameStartOf(levels_.size());
    // The parent is closed when the walk let go of its descriptors since the visit.
    int fd = isRoot || levels_.back().fd >= 0 ? 0 : -reopenTop();
    if (fd == 0) {
        if (openCount_ >= maxOpen_) {
            closeOutermost(levels_.size());
        }
        const int at = isRoot ? AT_FDCWD : levels_.back().fd;
        fd = system_.openDirectory(at, path_.c_str() + nameStart, path_);
    }
    if (fd < 0) {
        entry_ = Entry{.visit = Visit::unreadableDirectory,
                       .level = static_cast<int>(levels_.size()),
                       .path = path_,
                       .name = isRoot ? std::string_view(rootName_)
                                      : std::string_view(path_).substr(nameStart),
                       .error = -fd};
        finished_ = isRoot;
        return &entry_;
    }
    ++openCount_;
    if (!levels_.empty()) {
        // The parent keeps only its unvisited records, so deep trees do not hold a full buffer
        // per level.
        Level& parent = levels_.back();
        std::vector<char> rest(parent.buffer.begin() + static_cast<std::ptrdiff_t>(parent.offset),
                               parent.buffer.begin() + static_cast<std::ptrdiff_t>(parent.end));
        if (spare_.empty()) {
            spare_ = std::move(parent.buffer);
        }
        parent.buffer = std::move(rest);
        parent.end -= parent.offset;
        parent.requestedTo =
            parent.requestedTo > parent.offset ? parent.requestedTo - parent.offset : 0;
        parent.offset = 0;
    }
    Level level;
    level.fd = fd;
    level.pathLength = path_.size();
    level.status = pendingStatus_;
    levels_.push_back(std::move(level));
    return nullptr;
}

// Reports the innermost folder as left and forgets it.
const FileTree::Entry* FileTree::leave(Visit visit, int error) {
    finishStatusesAhead();
    Level& level = levels_.back();
    path_.resize(level.pathLength);
    entryStatus_ = level.status;
    const int depth = static_cast<int>(levels_.size()) - 1;
    const std::string_view path = path_;
    entry_ =
        Entry{.visit = visit,
              .level = depth,
              .path = path,
              .name = depth == 0 ? std::string_view(rootName_) : path.substr(path.rfind('/') + 1),
              .status = visit == Visit::directoryEnd ? &entryStatus_ : nullptr,
              .error = error};
    closeLevel(level);
    if (spare_.empty() && level.buffer.size() >= listingBufferSize) {
        spare_ = std::move(level.buffer);
    }
    levels_.pop_back();
    if (levels_.empty()) {
        finished_ = true;
    }
    return &entry_;
}

// Opens the innermost folder again after closeOutermost closed it, together with the closed
// folders between it and the nearest open one, checking that each is still the folder that was
// walked. 0, or the error number that stops it.
int FileTree::reopenTop() {
    std::size_t first = levels_.size() - 1;
    while (first > 0 && levels_[first - 1].fd < 0) {
        --first;
    }
    for (std::size_t index = first; index < levels_.size(); ++index) {
        Level& level = levels_[index];
        if (openCount_ >= maxOpen_) {
            closeOutermost(index);
        }
        const std::size_t nameStart = nameStartOf(index);
        const std::string name = path_.substr(nameStart, level.pathLength - nameStart);
        const std::string_view path = std::string_view(path_).substr(0, level.pathLength);
        const int fd = system_.openDirectory(index == 0 ? AT_FDCWD : levels_[index - 1].fd,
                                             name.c_str(), path);
        if (fd < 0) {
            return -fd;
        }
        level.fd = fd;
        ++openCount_;
        TreeEntryStatus now;
        int error = system_.status(fd, "", path, now);
        if (error == 0 && (now.device != level.status.device || now.inode != level.status.inode)) {
            error = ESTALE;
        }
        if (error == 0 && level.hasResumePosition && !level.exhausted) {
            error = -system_.seek(fd, level.resumePosition);
        }
        if (error != 0) {
            closeLevel(level);
            return error;
        }
    }
    return 0;
}

// Where the name of the folder at `index` starts in path_.
std::size_t FileTree::nameStartOf(std::size_t index) const {
    if (index == 0) {
        return 0;
    }
    const std::size_t parentLength = levels_[index - 1].pathLength;
    return parentLength + (path_[parentLength - 1] == '/' ? 0 : 1);
}

// Closes the outermost open folder among the first `limit` levels.
void FileTree::closeOutermost(std::size_t limit) {
    for (std::size_t index = 0; index < limit && index < levels_.size(); ++index) {
        if (levels_[index].fd >= 0) {
            closeLevel(levels_[index]);
            return;
        }
    }
}

void FileTree::closeLevel(Level& level) {
    if (level.fd >= 0) {
        system_.close(level.fd);
        level.fd = -1;
        --openCount_;
    }
}

std::vector<char> FileTree::takeBuffer() {
    std::vector<char> buffer = std::move(spare_);
    spare_.clear();
    if (buffer.size() < listingBufferSize) {
        buffer.assign(listingBufferSize, 0);
    }
    return buffer;
}

} // namespace kestrune
