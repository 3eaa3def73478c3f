#include "core/platform/Files.h"

#include "core/platform/FileOpening.h"
#include "core/platform/Paths.h"
#include "core/platform/PatternReading.h"
#include "core/platform/Translate.h"
#include "core/platform/Uuid.h"
#include "core/platform/WriteProgress.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <libintl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrune {
namespace {

// strerror_r has two signatures depending on the C library's feature macros.
[[maybe_unused]] const char* pickDescription(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* pickDescription(const char* result, const char*) {
    return result;
}

// The system's description of code in the reader's language (the C library translates it).
std::string describe(int code) {
    char buffer[256] = {};
    return pickDescription(::strerror_r(code, buffer, sizeof buffer), buffer);
}

// The same in English, whatever the language.
std::string describeInEnglish(int code) {
    const char* description = ::strerrordesc_np(code);
    return description != nullptr ? description : "Unknown error";
}

// The sentence a failed action makes, with and without the path it names.
struct FailureWording {
    std::string_view action;
    const char* withPath;
    const char* withoutPath;
};

constexpr FailureWording failureWordings[] = {
    {"Couldn’t read",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t read “{path}”: {reason}."),
     // TRANSLATORS: {reason} is the system’s description of the failure.
     translatable("Couldn’t read: {reason}.")},
    {"Couldn’t write",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t write “{path}”: {reason}."),
     // TRANSLATORS: {reason} is the system’s description of the failure.
     translatable("Couldn’t write: {reason}.")},
    {"Couldn’t save",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t save “{path}”: {reason}."),
     // TRANSLATORS: {reason} is the system’s description of the failure.
     translatable("Couldn’t save: {reason}.")},
    {"Couldn’t open",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t open “{path}”: {reason}."), nullptr},
    {"Couldn’t examine",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t examine “{path}”: {reason}."), nullptr},
    {"Couldn’t examine the file",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t examine the file “{path}”: {reason}."),
     // TRANSLATORS: {reason} is the system’s description of the failure.
     translatable("Couldn’t examine the file: {reason}.")},
    {"Couldn’t remove",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t remove “{path}”: {reason}."), nullptr},
    {"Couldn’t remove the folder",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t remove the folder “{path}”: {reason}."), nullptr},
    {"Couldn’t create the folder",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t create the folder “{path}”: {reason}."), nullptr},
    {"Couldn’t save the folder",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t save the folder “{path}”: {reason}."), nullptr},
    {"Couldn’t list the folder",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t list the folder “{path}”: {reason}."), nullptr},
    {"Couldn’t read the link",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t read the link “{path}”: {reason}."), nullptr},
    {"Couldn’t set the permissions of",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t set the permissions of “{path}”: {reason}."), nullptr},
    {"Couldn’t set the permissions of the file",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t set the permissions of the file “{path}”: {reason}."),
     // TRANSLATORS: {reason} is the system’s description of the failure.
     translatable("Couldn’t set the permissions of the file: {reason}.")},
    {"Couldn’t copy to",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t copy to “{path}”: {reason}."), nullptr},
    {"Couldn’t lock",
     // TRANSLATORS: {path} is a file or folder, {reason} the system’s description of the failure.
     translatable("Couldn’t lock “{path}”: {reason}."), nullptr},
    {"Couldn’t keep aside as",
     // TRANSLATORS: {path} is the name a damaged file was to be kept under, {reason} the system’s
     // description of the failure.
     translatable("Couldn’t keep aside as “{path}”: {reason}."), nullptr},
};

// TRANSLATORS: {from} and {to} are files, {reason} the system’s description of the failure.
constexpr const char* moveFailure = translatable("Couldn’t move “{from}” to “{to}”: {reason}.");
// TRANSLATORS: {path} is a file.
constexpr const char* notRegularFailure = translatable("“{path}” isn’t a regular file.");

// The pattern of action's sentence, or nullptr for an action of its own, said as given.
const char* failureWording(std::string_view action, bool withPath) {
    for (const FailureWording& wording : failureWordings) {
        if (wording.action == action) {
            return withPath ? wording.withPath : wording.withoutPath;
        }
    }
    return nullptr;
}

std::string quoted(const std::string& path) {
    return "“" + path + "”";
}

FileStatus statusFrom(const struct stat& raw) {
    FileStatus status;
    if (S_ISREG(raw.st_mode)) {
        status.kind = FileKind::regular;
    } else if (S_ISDIR(raw.st_mode)) {
        status.kind = FileKind::directory;
    } else if (S_ISLNK(raw.st_mode)) {
        status.kind = FileKind::symlink;
    }
    status.size = static_cast<std::int64_t>(raw.st_size);
    status.permissions = static_cast<unsigned>(raw.st_mode & 07777);
    status.modified = Date::fromUnix(static_cast<double>(raw.st_mtim.tv_sec) +
                                     static_cast<double>(raw.st_mtim.tv_nsec) / 1e9);
    return status;
}

[[noreturn]] void failPath(const std::string& path, std::string_view action) {
    throw FileError::fromCode(errno, path, action);
}

// Descriptor operations do not know their path; the Files functions name it when they report.
[[noreturn]] void failDescriptor(std::string_view action) {
    throw FileError::fromCode(errno, "", action);
}

[[noreturn]] void failMove(const std::string& from, const std::string& to) {
    int code = errno;
    throw FileError(
        code, from,
        fillIn(translate(moveFailure), {{"from", from}, {"to", to}, {"reason", describe(code)}}),
        fillIn(moveFailure, {{"from", from}, {"to", to}, {"reason", describeInEnglish(code)}}));
}

class RealFileSystem final : public FileSystem {
public:
    int open(const std::string& path, int flags, unsigned mode) override {
        for (;;) {
            int fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
            if (fd >= 0) {
                return fd;
            }
            if (errno != EINTR) {
                failPath(path, "Couldn’t open");
            }
        }
    }

    std::size_t read(int fd, void* buffer, std::size_t size) override {
        for (;;) {
            ssize_t count = ::read(fd, buffer, size);
            if (count >= 0) {
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR) {
                failDescriptor("Couldn’t read");
            }
        }
    }

    std::size_t write(int fd, const void* data, std::size_t size) override {
        for (;;) {
            ssize_t count = ::write(fd, data, size);
            if (count >= 0) {
                flushWrittenPieces(fd, static_cast<std::size_t>(count));
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR) {
                failDescriptor("Couldn’t write");
            }
        }
    }

    static constexpr auto flushPiece = static_cast<off_t>(1) << 20;

    // Writes only fill the page cache; a large file's bytes would all reach the disk in the final
    // fsync, one call that shows no progress however long a slow disk takes. So each megabyte a
    // write completes is sent to the disk at once, and the one before it is waited for: the final
    // fsync finds little left, and the progress count moves as the disk takes the file. Advisory
    // only: a descriptor that cannot seek or sync a range (a pipe) is left to the fsync.
    static void flushWrittenPieces(int fd, std::size_t written) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end < 0 || written == 0) {
            return;
        }
        const off_t boundary = end / flushPiece * flushPiece;
        if (boundary == 0 || end - static_cast<off_t>(written) >= boundary) {
            return;
        }
        ::sync_file_range(fd, boundary - flushPiece, flushPiece, SYNC_FILE_RANGE_WRITE);
        if (boundary >= 2 * flushPiece) {
            waitForDisk(fd, boundary - 2 * flushPiece, boundary - flushPiece);
        }
    }

    // Waits for the bytes from `from` to `to` to reach the disk a progress piece at a time, each
    // counted once the disk took it: a disk that takes a few kilobytes a second still shows its
    // progress every few seconds.
    static void waitForDisk(int fd, off_t from, off_t to) {
        const auto step = static_cast<off_t>(WriteProgress::pieceBytes);
        for (off_t at = from; at < to; at += step) {
            if (::sync_file_range(fd, at, std::min(step, to - at),
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                      SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
                return;
            }
            WriteProgress::advance();
        }
    }

    void fsync(int fd) override {
        // What the writes have not yet waited for, at most the last two megabytes, goes out in
        // counted pieces first; the fsync then finds only what describes the file.
        if (const off_t end = ::lseek(fd, 0, SEEK_CUR); end > 0) {
            waitForDisk(fd, std::max<off_t>(0, (end / flushPiece - 1) * flushPiece), end);
        }
        while (::fsync(fd) != 0) {
            if (errno != EINTR) {
                failDescriptor("Couldn’t save");
            }
        }
        WriteProgress::advance();
    }

    void close(int fd) override {
        // On Linux the descriptor is gone even when close reports EINTR; retrying could close
        // a descriptor another thread just opened.
        if (::close(fd) != 0 && errno != EINTR) {
            failDescriptor("Couldn’t save");
        }
    }

    void fchmod(int fd, unsigned mode) override {
        if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
            failDescriptor("Couldn’t set the permissions of the file");
        }
    }

    FileStatus fstat(int fd) override {
        struct stat raw {};
        if (::fstat(fd, &raw) != 0) {
            failDescriptor("Couldn’t examine the file");
        }
        return statusFrom(raw);
    }

    std::optional<FileStatus> status(const std::string& path, bool followLinks) override {
        struct stat raw {};
        int result = followLinks ? ::stat(path.c_str(), &raw) : ::lstat(path.c_str(), &raw);
        if (result == 0) {
            return statusFrom(raw);
        }
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        failPath(path, "Couldn’t examine");
    }

    void rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            failMove(from, to);
        }
    }

    void renameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            failMove(from, to);
        }
    }

    void unlink(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) {
            failPath(path, "Couldn’t remove");
        }
    }

    void mkdir(const std::string& path, unsigned mode) override {
        if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
            failPath(path, "Couldn’t create the folder");
        }
    }

    void rmdir(const std::string& path) override {
        if (::rmdir(path.c_str()) != 0) {
            failPath(path, "Couldn’t remove the folder");
        }
    }

    void chmod(const std::string& path, unsigned mode) override {
        if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
            failPath(path, "Couldn’t set the permissions of");
        }
    }

    std::vector<std::string> list(const std::string& path) override {
        std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
        if (!folder) {
            failPath(path, "Couldn’t list the folder");
        }
        std::vector<std::string> names;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(folder.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    failPath(path, "Couldn’t list the folder");
                }
                break;
            }
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void syncFolder(const std::string& path) override {
        int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        int result = 0;
        while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
        }
        int code = errno;
        ::close(fd);
        WriteProgress::advance();
        // Some file systems cannot sync a folder and say EINVAL; their renames are as durable as
        // they get.
        if (result != 0 && code != EINVAL) {
            throw FileError::fromCode(code, path, "Couldn’t save the folder");
        }
    }

    std::string readLink(const std::string& path) override {
        std::string target(256, '\0');
        for (;;) {
            const ssize_t count = ::readlink(path.c_str(), target.data(), target.size());
            if (count < 0) {
                failPath(path, "Couldn’t read the link");
            }
            if (static_cast<std::size_t>(count) < target.size()) {
                target.resize(static_cast<std::size_t>(count));
                return target;
            }
            target.resize(target.size() * 2);
        }
    }
};

// Closes on every way out; close errors on that path are secondary to the error being thrown.
// Runs one step and reports any failure under the path and action the caller knows.
template <typename Step>
auto reporting(const std::string& path, std::string_view action, Step&& step) {
    try {
        return step();
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, path, action);
    }
}

void unlinkQuietly(FileSystem& fs, const std::string& path) {
    try {
        fs.unlink(path);
    } catch (const FileError&) {
    }
}

// Hands the file system a progress piece at a time and counts every byte it takes: a wait for the
// last writes then sees a slow disk that still takes data move on within a piece's time.
void writeAll(FileSystem& fs, int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        std::size_t written = fs.write(fd, data, std::min(size, WriteProgress::pieceBytes));
        if (written == 0) {
            throw FileError::fromCode(EIO, "", "Couldn’t write");
        }
        WriteProgress::advance(written);
        data += written;
        size -= written;
    }
}

// Writes pieces to a file on a thread of its own while the caller makes the next piece, so that
// producing and writing overlap: a large save then costs about the larger of the two rather than
// their sum. It holds a copy of one piece at a time besides the one being written.
class PieceWriter {
public:
    PieceWriter(FileSystem& fs, int fd) : fs_(fs), fd_(fd), thread_([this] { run(); }) {}
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;
    ~PieceWriter() { stop(); }

    // Waits for the piece before the last to be written, then hands this one over. Throws what
    // writing an earlier piece threw.
    void write(std::string_view piece) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !hasPending_ || failure_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        pending_.assign(piece);
        hasPending_ = true;
        changed_.notify_all();
    }

    // Waits until every piece is written; throws what writing any of them threw.
    void finish() {
        stop();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    void run() {
        std::string piece;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return hasPending_ || stopping_; });
                if (!hasPending_) {
                    return;
                }
                piece.swap(pending_);
                hasPending_ = false;
                changed_.notify_all();
            }
            try {
                writeAll(fs_, fd_, reinterpret_cast<const std::uint8_t*>(piece.data()),
                         piece.size());
            } catch (...) {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    FileSystem& fs_;
    const int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;
    bool hasPending_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    // Last: it starts running once everything above is ready.
    std::thread thread_;
};

// Reads to the end, or stops once more than limit bytes have arrived.
// `spare` bytes of room are kept beyond the expected contents. Bytes or a std::string.
template <class Buffer>
Buffer readAll(FileSystem& fs, int fd, std::size_t sizeHint, std::size_t limit,
               std::size_t spare = 0) {
    Buffer bytes;
    bytes.reserve(std::min(sizeHint, limit) + 1 + spare);
    bytes.resize(std::min(sizeHint, limit) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit) {
                break;
            }
            std::size_t grown = std::max<std::size_t>(bytes.size() * 2, 64 * 1024);
            bytes.resize(std::min(limit + 1, grown));
        }
        std::size_t count = fs.read(fd, bytes.data() + used, bytes.size() - used);
        if (count == 0) {
            break;
        }
        used += count;
    }
    bytes.resize(used);
    return bytes;
}

FileError notRegular(const std::string& path) {
    return FileError(EINVAL, path, fillIn(translate(notRegularFailure), {{"path", path}}),
                     fillIn(notRegularFailure, {{"path", path}}));
}

FileError tooLarge(const std::string& path, std::size_t limit) {
    const std::string count = std::to_string(limit);
    // TRANSLATORS: {path} is a file, {count} a number of bytes.
    const std::string shown =
        translatePlural("“{path}” is larger than {count} byte, the most that is read.",
                        "“{path}” is larger than {count} bytes, the most that is read.", limit);
    return FileError(EFBIG, path, fillIn(shown, {{"path", path}, {"count", count}}),
                     fillIn("“{path}” is larger than {count} bytes, the most that is read.",
                            {{"path", path}, {"count", count}}));
}

// Hidden, in the target's folder so the rename stays on one file system, and short enough that
// a long target name cannot push it past the name length limit.
std::string temporaryPrefix(const std::string& name) {
    return "." + name.substr(0, 200) + ".tmp-";
}

constexpr std::size_t temporarySuffixLength = 8;

std::string temporaryName(const std::string& name) {
    return temporaryPrefix(name) + Uuid::random().text().substr(0, temporarySuffixLength);
}

// Whether entry is a name temporaryName gives for name.
bool isTemporaryName(std::string_view entry, const std::string& name) {
    const std::string prefix = temporaryPrefix(name);
    if (entry.size() != prefix.size() + temporarySuffixLength || !entry.starts_with(prefix)) {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

constexpr int maxTemporaryAttempts = 8;

// Writes the temporary file through `write`, which is given its descriptor, then moves it over
// path. An exception from `write` other than a FileError passes through unchanged.
void writeAtomically(const std::string& path, FunctionRef<void(int fd)> write, FileSystem& fs) {
    constexpr std::string_view action = "Couldn’t save";
    std::string name = Paths::lastComponent(path);
    if (name.empty() || name == "/") {
        throw FileError::fromCode(EISDIR, path, action);
    }
    std::string folder = Paths::parent(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 1; fd < 0; ++attempt) {
        temporary = Paths::appending(folder, temporaryName(name));
        try {
            fd = fs.open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } catch (const FileError& error) {
            if (error.code != EEXIST || attempt == maxTemporaryAttempts) {
                throw FileError::fromCode(error.code, path, action);
            }
        }
    }
    try {
        OpenFile file(fs, fd);
        // The umask (or a default ACL) may have narrowed the creation mode.
        fs.fchmod(file.get(), 0600);
        write(file.get());
        fs.fsync(file.get());
        file.close();
        fs.rename(temporary, path);
    } catch (const FileError& error) {
        unlinkQuietly(fs, temporary);
        throw FileError::fromCode(error.code, path, action);
    } catch (...) {
        unlinkQuietly(fs, temporary);
        throw;
    }
    try {
        fs.syncFolder(folder.empty() ? "." : folder);
    } catch (const FileError& error) {
        throw UnsyncedWriteError(FileError::fromCode(error.code, path, action));
    }
}

// A missing entry counts as removed: something else may be cleaning up the same tree.
template <typename Step> void removing(const std::string& path, Step&& step) {
    try {
        step();
    } catch (const FileError& error) {
        if (error.code != ENOENT) {
            throw FileError::fromCode(error.code, path, "Couldn’t remove");
        }
    }
}

void removeTreeAt(const std::string& path, FileSystem& fs) {
    auto status = reporting(path, "Couldn’t remove", [&] { return fs.status(path, false); });
    if (!status) {
        return;
    }
    if (status->kind != FileKind::directory) {
        removing(path, [&] { fs.unlink(path); });
        return;
    }
    std::vector<std::string> names;
    removing(path, [&] { names = fs.list(path); });
    for (const std::string& name : names) {
        removeTreeAt(Paths::appending(path, name), fs);
    }
    removing(path, [&] { fs.rmdir(path); });
}

} // namespace

FileError::FileError(int code, std::string path, const std::string& message)
    : Error(message), code(code), path(std::move(path)) {}

FileError::FileError(int code, std::string path, const std::string& shown, std::string english)
    : Error(shown, std::move(english)), code(code), path(std::move(path)) {}

FileError FileError::fromCode(int code, const std::string& path, std::string_view action) {
    const auto sentence = [&](const std::string& reason) {
        std::string text(action);
        if (!path.empty()) {
            text += " " + quoted(path);
        }
        return text + ": " + reason + ".";
    };
    const char* pattern = failureWording(action, !path.empty());
    return FileError(code, path,
                     pattern == nullptr
                         ? sentence(describe(code))
                         : fillIn(translate(pattern), {{"path", path}, {"reason", describe(code)}}),
                     sentence(describeInEnglish(code)));
}

std::optional<std::string> FileError::shown(std::string_view english) {
    PatternValues values;
    const auto said = [&](const char* pattern) {
        std::string_view path;
        std::string_view from;
        std::string_view to;
        std::string reason;
        for (const auto& [name, value] : values) {
            if (name == "reason") {
                // The C library's own catalogue has its descriptions' English as their keys.
                reason = dgettext("libc", std::string(value).c_str());
            } else {
                (name == "path" ? path : name == "from" ? from : to) = value;
            }
        }
        return fillIn(translate(pattern),
                      {{"path", path}, {"from", from}, {"to", to}, {"reason", reason}});
    };
    const auto any = [](const PatternValues&) { return true; };
    for (const FailureWording& wording : failureWordings) {
        for (const char* pattern : {wording.withPath, wording.withoutPath}) {
            if (pattern != nullptr && readPattern(pattern, english, values, any)) {
                return said(pattern);
            }
        }
    }
    for (const char* pattern : {moveFailure, notRegularFailure}) {
        if (readPattern(pattern, english, values, any)) {
            return said(pattern);
        }
    }
    return std::nullopt;
}

FileSystem& FileSystem::real() {
    // Never destroyed: work still running on a pool thread while the process exits may read a
    // file through it after static objects are gone.
    static RealFileSystem* const instance = new RealFileSystem;
    return *instance;
}

namespace Files {

void writeAtomically(const std::string& path, const Bytes& contents, FileSystem& fs) {
    kestrune::writeAtomically(
        path, [&](int fd) { writeAll(fs, fd, contents.data(), contents.size()); }, fs);
}

void writeAtomically(const std::string& path, std::string_view contents, FileSystem& fs) {
    kestrune::writeAtomically(
        path,
        [&](int fd) {
            writeAll(fs, fd, reinterpret_cast<const std::uint8_t*>(contents.data()),
                     contents.size());
        },
        fs);
}

void writeAtomicallyFrom(const std::string& path,
                         FunctionRef<void(FunctionRef<void(std::string_view)> write)> produce,
                         FileSystem& fs) {
    kestrune::writeAtomically(
        path,
        [&](int fd) {
            PieceWriter writer(fs, fd);
            produce([&](std::string_view piece) { writer.write(piece); });
            writer.finish();
        },
        fs);
}

namespace {

// Creates folder with mode 0700 under a temporary name and moves it into place, so that it never
// appears with a mode the umask narrowed. False when something else created it meanwhile.
bool createFolder(const std::string& folder, FileSystem& fs) {
    const std::string parent = Paths::parent(folder);
    const std::string name = Paths::lastComponent(folder);
    const std::string temporary = Paths::appending(parent, temporaryName(name));
    fs.mkdir(temporary, 0700);
    try {
        fs.chmod(temporary, 0700);
        fs.renameNoReplace(temporary, folder);
    } catch (const FileError& error) {
        try {
            fs.rmdir(temporary);
        } catch (const FileError&) {
        }
        if (error.code == EEXIST) {
            return false;
        }
        throw;
    }
    // What a killed creation left.
    Files::removeLeftovers(
        parent.empty() ? "." : parent,
        [&](std::string_view entry) { return isTemporaryName(entry, name); }, FileKind::directory,
        fs);
    fs.syncFolder(parent.empty() ? "." : parent);
    return true;
}

} // namespace

void createDirectories(const std::string& path, FileSystem& fs) {
    constexpr std::string_view action = "Couldn’t create the folder";
    if (path.empty()) {
        throw FileError::fromCode(ENOENT, path, action);
    }
    std::vector<std::string> missingOrNot;
    for (std::string prefix = Paths::standardized(path);
         !prefix.empty() && prefix != "/" && prefix != "."; prefix = Paths::parent(prefix)) {
        missingOrNot.push_back(prefix);
    }
    for (auto it = missingOrNot.rbegin(); it != missingOrNot.rend(); ++it) {
        const std::string& folder = *it;
        auto statusOfFolder = [&] {
            auto status = reporting(path, action, [&] { return fs.status(folder, true); });
            if (status && status->kind != FileKind::directory) {
                throw FileError::fromCode(ENOTDIR, path, action);
            }
            return status;
        };
        auto status = statusOfFolder();
        if (!status) {
            const bool created = reporting(path, action, [&] { return createFolder(folder, fs); });
            if (created) {
                continue;
            }
            // Someone else created it since we looked.
            status = statusOfFolder();
            if (!status) {
                throw FileError::fromCode(ENOENT, path, action);
            }
        }
        // The folder asked for is ours: without full access for its owner no save could go
        // into it.
        if (it + 1 == missingOrNot.rend() && (status->permissions & 0700) != 0700) {
            reporting(path, action, [&] { fs.chmod(folder, 0700); });
        }
    }
}

void removeLeftovers(const std::string& folder, FunctionRef<bool(std::string_view name)> isLeftover,
                     FileKind kind, FileSystem& fs) {
    std::vector<std::string> names;
    try {
        names = fs.list(folder);
    } catch (const FileError&) {
        return;
    }
    for (const std::string& name : names) {
        if (!isLeftover(name)) {
            continue;
        }
        const std::string path = Paths::appending(folder, name);
        try {
            const auto status = fs.status(path, false);
            if (!status || status->kind != kind) {
                continue;
            }
            if (kind == FileKind::directory) {
                removeTree(path, fs);
            } else {
                fs.unlink(path);
            }
        } catch (const FileError&) {
        }
    }
}

void removeTemporaryFiles(const std::string& path, FileSystem& fs) {
    const std::string name = Paths::lastComponent(path);
    const std::string folder = Paths::parent(path);
    removeLeftovers(
        folder.empty() ? "." : folder,
        [&](std::string_view entry) { return isTemporaryName(entry, name); }, FileKind::regular,
        fs);
}

void removeTemporaryFilesIn(const std::string& folder,
                            FunctionRef<bool(std::string_view name)> isTarget, FileSystem& fs) {
    // ".<name>.tmp-<suffix>": the target's name lies between the dot and the marker.
    constexpr std::string_view marker = ".tmp-";
    removeLeftovers(
        folder,
        [&](std::string_view entry) {
            if (entry.size() < 1 + marker.size() + temporarySuffixLength) {
                return false;
            }
            const std::string name(
                entry.substr(1, entry.size() - 1 - marker.size() - temporarySuffixLength));
            return isTarget(name) && isTemporaryName(entry, name);
        },
        FileKind::regular, fs);
}

OpenedFile openForReading(const std::string& path, FileSystem& fs) {
    constexpr std::string_view action = "Couldn’t read";
    // Looking before opening keeps devices and FIFOs from ever being opened, and the open never
    // waits for a writer; the check after opening covers a file swapped in between.
    const auto checked = [&](const FileStatus& status) {
        if (status.kind == FileKind::directory) {
            throw FileError::fromCode(EISDIR, path, action);
        }
        if (status.kind != FileKind::regular) {
            throw notRegular(path);
        }
    };
    const auto before = reporting(path, action, [&] { return fs.status(path, true); });
    if (!before) {
        throw FileError::fromCode(ENOENT, path, action);
    }
    checked(*before);
    const int fd = reporting(
        path, action, [&] { return fs.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
    try {
        const FileStatus status = reporting(path, action, [&] { return fs.fstat(fd); });
        checked(status);
        return {fd, status};
    } catch (const FileError&) {
        try {
            fs.close(fd);
        } catch (const FileError&) {
        }
        throw;
    }
}

Bytes readFile(const std::string& path, FileSystem& fs) {
    const OpenedFile opened = openForReading(path, fs);
    OpenFile file(fs, opened.fd);
    return reporting(path, "Couldn’t read", [&] {
        std::size_t hint = static_cast<std::size_t>(std::max<std::int64_t>(opened.status.size, 0));
        return readAll<Bytes>(fs, file.get(), hint, std::numeric_limits<std::size_t>::max() - 1);
    });
}

namespace {

// A file from outside opened for a bounded read: a folder is one more thing that is not a regular
// file, and a file already larger than the bound is refused before anything is read.
OpenedFile openBounded(const std::string& path, std::size_t maxBytes, FileSystem& fs) {
    OpenedFile opened = [&] {
        try {
            return openForReading(path, fs);
        } catch (const FileError& error) {
            if (error.code == EISDIR) {
                throw notRegular(path);
            }
            throw;
        }
    }();
    if (opened.status.size < 0 || static_cast<std::uint64_t>(opened.status.size) > maxBytes) {
        try {
            fs.close(opened.fd);
        } catch (const FileError&) {
        }
        throw tooLarge(path, maxBytes);
    }
    return opened;
}

template <class Buffer>
Buffer readBoundedInto(const std::string& path, std::size_t maxBytes, std::size_t spare,
                       FileSystem& fs) {
    const OpenedFile opened = openBounded(path, maxBytes, fs);
    OpenFile file(fs, opened.fd);
    Buffer bytes = reporting(path, "Couldn’t read", [&] {
        return readAll<Buffer>(fs, file.get(), static_cast<std::size_t>(opened.status.size),
                               maxBytes, spare);
    });
    if (bytes.size() > maxBytes) {
        throw tooLarge(path, maxBytes);
    }
    return bytes;
}

} // namespace

Bytes readBounded(const std::string& path, std::size_t maxBytes, FileSystem& fs) {
    return readBoundedInto<Bytes>(path, maxBytes, 0, fs);
}

std::string readBoundedText(const std::string& path, std::size_t maxBytes, std::size_t spare,
                            FileSystem& fs) {
    return readBoundedInto<std::string>(path, maxBytes, spare, fs);
}

void readInPieces(const std::string& path, std::size_t maxBytes,
                  FunctionRef<bool(std::string_view piece)> each, FileSystem& fs) {
    OpenFile file(fs, openBounded(path, maxBytes, fs).fd);
    std::vector<char> buffer(pieceBytes);
    std::size_t total = 0;
    for (;;) {
        const std::size_t count = reporting(path, "Couldn’t read", [&] {
            return fs.read(file.get(), buffer.data(), buffer.size());
        });
        if (count == 0) {
            return;
        }
        total += count;
        if (total > maxBytes) {
            throw tooLarge(path, maxBytes);
        }
        if (!each(std::string_view(buffer.data(), count))) {
            return;
        }
    }
}

void copyFile(const std::string& from, const std::string& to, FileSystem& fs) {
    OpenFile source(fs, openForReading(from, fs).fd);
    constexpr std::string_view action = "Couldn’t copy to";
    int targetFd = reporting(
        to, action, [&] { return fs.open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
    try {
        OpenFile target(fs, targetFd);
        reporting(to, action, [&] { fs.fchmod(target.get(), 0600); });
        std::vector<std::uint8_t> buffer(64 * 1024);
        for (;;) {
            std::size_t count = reporting(from, "Couldn’t read", [&] {
                return fs.read(source.get(), buffer.data(), buffer.size());
            });
            if (count == 0) {
                break;
            }
            reporting(to, action, [&] { writeAll(fs, target.get(), buffer.data(), count); });
        }
        reporting(to, action, [&] {
            fs.fsync(target.get());
            target.close();
        });
    } catch (const FileError&) {
        unlinkQuietly(fs, to);
        throw;
    }
}

void removeTree(const std::string& path, FileSystem& fs) {
    removeTreeAt(path, fs);
}

void renameNoReplace(const std::string& from, const std::string& to, FileSystem& fs) {
    fs.renameNoReplace(from, to);
}

void syncFolder(const std::string& path, FileSystem& fs) {
    reporting(path, "Couldn’t save the folder", [&] { fs.syncFolder(path); });
}

bool exists(const std::string& path, FileSystem& fs) {
    try {
        return fs.status(path, true).has_value();
    } catch (const FileError&) {
        return false;
    }
}

bool isDirectory(const std::string& path, FileSystem& fs) {
    try {
        auto status = fs.status(path, true);
        return status && status->kind == FileKind::directory;
    } catch (const FileError&) {
        return false;
    }
}

} // namespace Files
} // namespace kestrune
