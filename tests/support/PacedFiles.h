#pragma once

#include "core/platform/Files.h"
#include "support/SteppedClock.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>

namespace kestrune {

// A FileSystem whose writes take time on a SteppedClock, as a slow disk's do: each write moves the
// clock by its size at `bytesPerSecond` (once a sleep on the clock waits, so that none is passed
// over unseen) and then passes on. After `stopAfter` bytes it is a disk that takes nothing more:
// the next write lets time go on until giveUp(), then fails with EIO. Every other call passes on
// at once.
class PacedFiles final : public FileSystem {
public:
    PacedFiles(SteppedClock& clock, double bytesPerSecond, FileSystem& base = FileSystem::real())
        : clock_(clock), bytesPerSecond_(bytesPerSecond), base_(base) {}

    void stopAfter(std::uint64_t bytes) { stopAfter_ = bytes; }
    // Ends a stopped write, as the end of the program does.
    void giveUp() {
        givenUp_ = true;
        clock_.wake();
    }
    std::uint64_t taken() const { return taken_; }

    std::size_t write(int fd, const void* data, std::size_t size) override {
        if (taken_ >= stopAfter_) {
            while (clock_.waitForSleepsOr(1, [&] { return givenUp_.load(); })) {
                clock_.advance(0.25);
            }
            throw FileError::fromCode(EIO, "", "Couldn’t write");
        }
        clock_.waitForSleeps(1);
        clock_.advance(static_cast<double>(size) / bytesPerSecond_);
        const std::size_t written = base_.write(fd, data, size);
        taken_ += written;
        return written;
    }

    int open(const std::string& path, int flags, unsigned mode = 0) override {
        return base_.open(path, flags, mode);
    }
    std::size_t read(int fd, void* buffer, std::size_t size) override {
        return base_.read(fd, buffer, size);
    }
    void fsync(int fd) override { base_.fsync(fd); }
    void close(int fd) override { base_.close(fd); }
    void fchmod(int fd, unsigned mode) override { base_.fchmod(fd, mode); }
    FileStatus fstat(int fd) override { return base_.fstat(fd); }
    std::optional<FileStatus> status(const std::string& path, bool followLinks) override {
        return base_.status(path, followLinks);
    }
    void rename(const std::string& from, const std::string& to) override {
        base_.rename(from, to);
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        base_.renameNoReplace(from, to);
    }
    void unlink(const std::string& path) override { base_.unlink(path); }
    void mkdir(const std::string& path, unsigned mode) override { base_.mkdir(path, mode); }
    void rmdir(const std::string& path) override { base_.rmdir(path); }
    void chmod(const std::string& path, unsigned mode) override { base_.chmod(path, mode); }
    std::vector<std::string> list(const std::string& path) override { return base_.list(path); }
    void syncFolder(const std::string& path) override { base_.syncFolder(path); }
    std::string readLink(const std::string& path) override { return base_.readLink(path); }

private:
    SteppedClock& clock_;
    const double bytesPerSecond_;
    FileSystem& base_;
    std::atomic<std::uint64_t> stopAfter_ = std::numeric_limits<std::uint64_t>::max();
    std::atomic<std::uint64_t> taken_ = 0;
    std::atomic<bool> givenUp_ = false;
};

} // namespace kestrune
