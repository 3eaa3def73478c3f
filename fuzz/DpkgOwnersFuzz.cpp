// The owners of desktop entries kept from dpkg's database: whatever two status files are, reading
// the first and then refreshing from the second gives what reading the second afresh gives (the
// owners' names and versions). The input is the two status files split at the first NUL byte;
// without one, the second is empty.
// Every file list exists, holding an entry named after the list and one all lists share. The
// package history's reading of the second file holds, for each file list it names, the version of
// its last stanza when that one has files on disk, and nothing else.
#include "core/capture/AdditionalObservations.h"
#include "core/capture/DpkgOwners.h"
#include "core/capture/PackageFiles.h"
#include "core/platform/Paths.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

using namespace kestrune;

namespace {

constexpr std::string_view folder = "/dpkg";
constexpr std::string_view shared = "/apps/shared.desktop";

std::string entryOf(std::string_view list) {
    return "/apps/" + Paths::lastComponent(std::string(list)) + ".desktop";
}

// The status file and every list, in memory; nothing can be written.
class InputDatabase final : public FileSystem {
public:
    std::string statusText;

    int open(const std::string& path, int, unsigned) override {
        const std::optional<std::string> found = contents(path);
        if (!found) {
            throw FileError::fromCode(ENOENT, path, "open");
        }
        opened_[next_] = {*found, 0};
        return next_++;
    }
    std::size_t read(int fd, void* buffer, std::size_t size) override {
        auto& [text, at] = opened_.at(fd);
        const std::size_t count = std::min(size, text.size() - at);
        std::memcpy(buffer, text.data() + at, count);
        at += count;
        return count;
    }
    void close(int fd) override { opened_.erase(fd); }
    FileStatus fstat(int fd) override { return regular(opened_.at(fd).first.size()); }
    std::optional<FileStatus> status(const std::string& path, bool) override {
        const std::optional<std::string> found = contents(path);
        return found ? std::optional(regular(found->size())) : std::nullopt;
    }

    std::size_t write(int, const void*, std::size_t) override { throw denied(); }
    void fsync(int) override { throw denied(); }
    void fchmod(int, unsigned) override { throw denied(); }
    void rename(const std::string&, const std::string&) override { throw denied(); }
    void renameNoReplace(const std::string&, const std::string&) override { throw denied(); }
    void unlink(const std::string&) override { throw denied(); }
    void mkdir(const std::string&, unsigned) override { throw denied(); }
    void rmdir(const std::string&) override { throw denied(); }
    void chmod(const std::string&, unsigned) override { throw denied(); }
    std::vector<std::string> list(const std::string&) override { throw denied(); }
    void syncFolder(const std::string&) override { throw denied(); }
    std::string readLink(const std::string&) override { throw denied(); }

private:
    static FileStatus regular(std::size_t size) {
        FileStatus file;
        file.kind = FileKind::regular;
        file.size = static_cast<std::int64_t>(size);
        return file;
    }
    static FileError denied() { return FileError::fromCode(EROFS, "", "change"); }

    std::optional<std::string> contents(const std::string& path) const {
        if (path == std::string(folder) + "/status") {
            return statusText;
        }
        if (path.starts_with(std::string(folder) + "/info/") && path.ends_with(".list")) {
            return "/usr\n" + entryOf(path) + "\n" + std::string(shared) + "\n";
        }
        return std::nullopt;
    }

    std::map<int, std::pair<std::string, std::size_t>> opened_;
    int next_ = 3;
};

// Every entry a list named by the text holds.
void addEntries(std::string_view status, std::set<std::string>& entries) {
    PackageFiles::readDpkgStatus(status, [&](const PackageFiles::DpkgPackage& package) {
        for (const std::string_view multiArch : {"", "same"}) {
            PackageFiles::DpkgPackage form = package;
            form.multiArch = multiArch;
            entries.insert(
                entryOf(PackageFiles::dpkgFileList(std::string(folder) + "/info", form)));
        }
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string before = input.substr(0, split);
    const std::string after = split == std::string::npos ? "" : input.substr(split + 1);
    constexpr std::size_t noLimit = 64 * 1024 * 1024;

    InputDatabase files;
    files.statusText = before;
    DpkgOwners kept;
    (void)kept.refresh(std::string(folder), files, {}, noLimit);
    files.statusText = after;
    const bool keptComplete = kept.refresh(std::string(folder), files, {}, noLimit);
    DpkgOwners fresh;
    const bool freshComplete = fresh.refresh(std::string(folder), files, {}, noLimit);

    std::set<std::string> entries{std::string(shared)};
    addEntries(before, entries);
    addEntries(after, entries);
    if (keptComplete != freshComplete) {
        std::abort();
    }
    for (const std::string& entry : entries) {
        for (const auto of : {&DpkgOwners::versionOwning, &DpkgOwners::packageOwning}) {
            const std::string* one = (kept.*of)(entry);
            const std::string* other = (fresh.*of)(entry);
            if ((one == nullptr) != (other == nullptr) || (one != nullptr && *one != *other)) {
                std::abort();
            }
        }
    }

    // The last stanza of each file list, read the plain way.
    std::map<std::string, std::optional<std::string>> last;
    PackageFiles::readDpkgStatus(after, [&](const PackageFiles::DpkgPackage& package) {
        last[PackageFiles::dpkgFileList(std::string(folder) + "/info", package)] =
            package.filesOnDisk() && !package.version.empty()
                ? std::optional<std::string>(package.version)
                : std::nullopt;
        return true;
    });
    AdditionalObservations::SystemAccess access;
    access.files = &files;
    const MetadataReport history =
        AdditionalObservations::dpkgPackages(std::string(folder), access);
    if (history.complete) {
        std::map<std::string, std::optional<std::string>> read;
        for (const ObservedMetadata& item : history.items) {
            if (!read.emplace(item.path, item.value).second) {
                std::abort(); // one entry per file list
            }
        }
        std::erase_if(last, [](const auto& list) { return !list.second; });
        if (read != last) {
            std::abort();
        }
    }
    return 0;
}
