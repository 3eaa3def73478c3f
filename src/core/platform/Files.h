#pragma once

#include "core/platform/Bytes.h"
#include "core/platform/Date.h"
#include "core/platform/Error.h"
#include "core/platform/FunctionRef.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// A failed file operation. code is the errno value (ENOENT when the file does not exist); the
// bounded reader uses EINVAL for "not a regular file" and EFBIG for "too large". what() names the
// path and the reason.
class FileError : public Error {
public:
    FileError(int code, std::string path, const std::string& message);
    FileError(int code, std::string path, const std::string& shown, std::string english);

    // "<action> “<path>”: <system's description of code>." in English, and as one sentence in the
    // reader's language for the actions this file's functions and the stores name ("Couldn’t
    // read", "Couldn’t save", ...); another action is put in as it is.
    static FileError fromCode(int code, const std::string& path, std::string_view action);

    // The English message of a FileError that was stored, in the person's language: the sentence
    // of its action, the system's description in the C library's words. Nothing for another text.
    static std::optional<std::string> shown(std::string_view english);

    int code;
    std::string path;
};

// Thrown by writeAtomically when the new contents already replaced the target and only the sync of
// its folder failed: the write took place, but whether it survives a crash is in doubt.
class UnsyncedWriteError : public FileError {
public:
    explicit UnsyncedWriteError(FileError error) : FileError(std::move(error)) {}
};

enum class FileKind { regular, directory, symlink, other };

struct FileStatus {
    FileKind kind = FileKind::other;
    std::int64_t size = 0;
    unsigned permissions = 0; // the mode's permission bits, e.g. 0600
    // The contents' last modification.
    std::optional<Date> modified;

    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// The operating system's file operations, one system call each, so that tests can make any single
// step fail. Every operation throws FileError on failure; none of them retries anything except an
// interrupted call. Implementations must be safe to use from several threads at once.
class FileSystem {
public:
    FileSystem() = default;
    virtual ~FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The process-wide implementation backed by the real system calls.
    static FileSystem& real();

    // open(2): returns the descriptor, which the caller must close.
    virtual int open(const std::string& path, int flags, unsigned mode = 0) = 0;
    // Reads at most size bytes; 0 means end of file.
    virtual std::size_t read(int fd, void* buffer, std::size_t size) = 0;
    // Writes at most size bytes and returns how many were written (possibly fewer).
    virtual std::size_t write(int fd, const void* data, std::size_t size) = 0;
    virtual void fsync(int fd) = 0;
    // The descriptor is released even when this throws.
    virtual void close(int fd) = 0;
    virtual void fchmod(int fd, unsigned mode) = 0;
    virtual FileStatus fstat(int fd) = 0;

    // stat(2), or lstat(2) when followLinks is false. Nothing when the path does not exist
    // (ENOENT, ENOTDIR); other failures throw.
    virtual std::optional<FileStatus> status(const std::string& path, bool followLinks) = 0;
    // rename(2): replaces an existing target.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // Fails with EEXIST when the target exists, without touching it.
    virtual void renameNoReplace(const std::string& from, const std::string& to) = 0;
    virtual void unlink(const std::string& path) = 0;
    // The umask applies, as with mkdir(2).
    virtual void mkdir(const std::string& path, unsigned mode) = 0;
    virtual void rmdir(const std::string& path) = 0;
    virtual void chmod(const std::string& path, unsigned mode) = 0;
    // Entry names of a folder, without "." and "..", sorted by bytes.
    virtual std::vector<std::string> list(const std::string& path) = 0;
    // Makes the folder's entries (created, renamed, removed names) durable.
    virtual void syncFolder(const std::string& path) = 0;
    // readlink(2): the text a symbolic link holds; EINVAL when path is no link.
    virtual std::string readLink(const std::string& path) = 0;
};

// An open descriptor of a FileSystem, closed on every way out; a failure to close it then is
// ignored. close() closes it early and reports a failure, which can be the first sign of a failed
// write.
class OpenFile {
public:
    OpenFile(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            try {
                fs_.close(fd_);
            } catch (const FileError&) {
            }
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int get() const { return fd_; }

    void close() {
        const int fd = fd_;
        fd_ = -1;
        fs_.close(fd);
    }

private:
    FileSystem& fs_;
    int fd_;
};

namespace Files {

// Cap for reading files that come from outside the system.
constexpr std::size_t defaultReadLimit = 16 * 1024 * 1024;

// Replaces the file at path with the given contents so that a reader, or the file after a crash,
// sees either the old contents or the new ones, never a mix. The new file has mode 0600 whatever
// the umask. On failure the target is untouched and no temporary file is left behind; the one
// exception is a failure of the final folder sync, thrown as UnsyncedWriteError after the new
// contents are in place. The folder must exist.
void writeAtomically(const std::string& path, const Bytes& contents,
                     FileSystem& fs = FileSystem::real());
void writeAtomically(const std::string& path, std::string_view contents,
                     FileSystem& fs = FileSystem::real());
// The same for contents too large to hold at once: `produce` hands each piece to the function it
// is given, which writes it to the temporary file before returning. An exception of `produce`
// passes through, with the target untouched and no temporary file left. The pieces are written on
// a thread of the call's own while `produce` makes the next one, so `fs` is used from there too.
void writeAtomicallyFrom(const std::string& path,
                         FunctionRef<void(FunctionRef<void(std::string_view piece)> write)> produce,
                         FileSystem& fs = FileSystem::real());

// Creates path and any missing folders above it with mode 0700 exactly, whatever the umask; a
// folder never appears with another mode, even when the process is killed midway. Folders that
// already exist keep their mode, except path itself, which gets 0700 when its owner lacks any of
// read, write and search. Throws FileError (ENOTDIR) when a component exists and is not a folder.
void createDirectories(const std::string& path, FileSystem& fs = FileSystem::real());

// Removes what killed writes left behind: the entries of folder that are of kind (not following
// links) and whose names isLeftover accepts; a folder goes with everything in it. Failures are
// ignored: a leftover only takes room, and the next run tries again.
void removeLeftovers(const std::string& folder, FunctionRef<bool(std::string_view name)> isLeftover,
                     FileKind kind, FileSystem& fs = FileSystem::real());

// Removes the temporary files that writeAtomically calls for path killed before they finished
// left beside it. Only regular files with the names those calls give go.
void removeTemporaryFiles(const std::string& path, FileSystem& fs = FileSystem::real());
// The same for every file in folder whose name (of at most 200 bytes) isTarget accepts.
void removeTemporaryFilesIn(const std::string& folder,
                            FunctionRef<bool(std::string_view name)> isTarget,
                            FileSystem& fs = FileSystem::real());

// The whole contents of one of the system's own files. Throws FileError (ENOENT when missing).
Bytes readFile(const std::string& path, FileSystem& fs = FileSystem::real());

// Reads a file that comes from outside. Symbolic links are followed. Fails with EINVAL when the
// path is not a regular file (folders, FIFOs and devices are never opened in a way that could
// block), and with EFBIG when the file is, or grows while being read to, more than maxBytes.
Bytes readBounded(const std::string& path, std::size_t maxBytes = defaultReadLimit,
                  FileSystem& fs = FileSystem::real());

// The same read for a file too large to hold at once: its contents in pieces of at most
// pieceBytes, each handed to `each` until it returns false. It fails as readBounded does; a file
// that grows past maxBytes fails once the pieces within the bound have been handed on.
constexpr std::size_t pieceBytes = 64 * 1024;
void readInPieces(const std::string& path, std::size_t maxBytes,
                  FunctionRef<bool(std::string_view piece)> each,
                  FileSystem& fs = FileSystem::real());

// Copies the contents of from into a new file to, created with mode 0600 and synced to disk.
// Fails with EEXIST when to exists; after any other failure no partial copy is left.
void copyFile(const std::string& from, const std::string& to, FileSystem& fs = FileSystem::real());

// Removes a file, a symbolic link (never its target) or a folder with everything inside it.
// A missing path is not an error.
void removeTree(const std::string& path, FileSystem& fs = FileSystem::real());

// Moves a file or folder; fails with EEXIST, leaving both untouched, when the target exists.
// The move is not synced: call syncFolder on the target's folder when it must survive a crash.
void renameNoReplace(const std::string& from, const std::string& to,
                     FileSystem& fs = FileSystem::real());

void syncFolder(const std::string& path, FileSystem& fs = FileSystem::real());

// Both follow symbolic links, and say false when the path cannot be examined.
bool exists(const std::string& path, FileSystem& fs = FileSystem::real());
bool isDirectory(const std::string& path, FileSystem& fs = FileSystem::real());

} // namespace Files

} // namespace kestrune
