/*
 * Reads one chosen file and reports its SHA-256 hash, byte count and label, or a text saying why
 * it could not. configuration examines the path, opens it, and takes a stamp of the descriptor
 * before and after reading; the hash is made only if both stamps agree. The content itself does
 * not go into the report. Every failure goes through failed, which fills the path into one of the
 * patterns from CaptureTexts.
 */
#include "core/capture/AdditionalObservations.h"

#include "core/capture/CaptureTexts.h"
#include "core/platform/Paths.h"
#include "core/platform/Sha256.h"

#include <cerrno>
#include <fcntl.h>

namespace kestrune::AdditionalObservations {

namespace {

constexpr std::size_t readChunk = 16 * 1024;

using CaptureTexts::selectedChanged;
using CaptureTexts::selectedNotRegular;
using CaptureTexts::selectedReadFailed;
using CaptureTexts::selectedTooLarge;
using CaptureTexts::selectedUnreadable;

struct Label {
    std::string_view fileName;
    const char* label;
};

constexpr Label labels[] = {{".zshrc", translatable("Zsh configuration")},
                            {".zprofile", translatable("Zsh login configuration")},
                            {".bashrc", translatable("Bash configuration")},
                            {".bash_profile", translatable("Bash login configuration")},
                            {".gitconfig", translatable("Git configuration")},
                            {"Brewfile", translatable("Homebrew bundle configuration")}};

MetadataReport failed(std::string path, const char* pattern) {
    // The issue is built first because the return moves path away.
    std::string issue = fillIn(pattern, {{"path", path}});
    return {std::move(path), {}, false, std::move(issue)};
}

bool sameFile(const FileStamp& before, const FileStamp& after) {
    return before.size == after.size && before.modifiedSeconds == after.modifiedSeconds &&
           before.modifiedNanoseconds == after.modifiedNanoseconds;
}

} // namespace

MetadataReport configuration(const std::string& given, const SystemAccess& access) {
    std::string path = scopePath(given);
    FileSystem& files = *access.files;

    try {
        // A path without a status is not reported here; it goes on to the open, where ENOENT marks
        // it as missing.
        const std::optional<FileStatus> status = files.status(path, false);
        if (status && status->kind != FileKind::regular) {
            return failed(std::move(path), selectedNotRegular);
        }
    } catch (const FileError&) {
        // The open below decides what a path that cannot be examined gives.
    }

    int fd = -1;
    try {
        // The path may have changed since the status was read. O_NONBLOCK keeps the open from
        // waiting on a pipe without a writer, and O_NOFOLLOW refuses a symbolic link as the last
        // component.
        fd = files.open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    } catch (const FileError& error) {
        // A missing file is an answer, not a failure: true with no item and no issue.
        if (error.code == ENOENT) {
            return {std::move(path), {}, true, std::nullopt};
        }
        return failed(std::move(path), selectedUnreadable);
    }
    OpenFile file(files, fd);

    FileStamp before;
    try {
        // Stamping the descriptor ties both stamps and the content to the same open file, even if
        // the path is replaced meanwhile.
        before = access.stamps->ofDescriptor(fd);
    } catch (const FileError&) {
        return failed(std::move(path), selectedTooLarge);
    }
    if (before.kind != FileKind::regular || before.size > configurationByteLimit) {
        return failed(std::move(path), selectedTooLarge);
    }

    // At most the limit and one further chunk are ever held.
    std::string content;
    // The extra chunk leaves room for the final read that returns 0. A 20,000-byte file read in
    // full chunks needs 16,384, 32,768 and then 36,384 bytes, exactly what is reserved.
    content.reserve(static_cast<std::size_t>(before.size) + readChunk);
    try {
        for (;;) {
            const std::size_t held = content.size();
            content.resize(held + readChunk);
            const std::size_t count = files.read(fd, content.data() + held, readChunk);
            content.resize(held + count);
            // A short read does not end the loop, only 0 or passing the limit does.
            if (count == 0 || content.size() > static_cast<std::size_t>(configurationByteLimit)) {
                break;
            }
        }
    } catch (const FileError&) {
        return failed(std::move(path), selectedReadFailed);
    }

    try {
        const FileStamp after = access.stamps->ofDescriptor(fd);
        // The first stamp was within the limit, so content beyond it means that the file grew
        // during the read.
        if (content.size() > static_cast<std::size_t>(configurationByteLimit) ||
            !sameFile(before, after)) {
            return failed(std::move(path), selectedChanged);
        }
    } catch (const FileError&) {
        return failed(std::move(path), selectedChanged);
    }

    ObservedMetadata item = ObservedMetadata::make(ObservedMetadata::Kind::configuration, path,
                                                   configurationLabel(path), sha256Hex(content));
    item.bytes = static_cast<std::int64_t>(content.size());
    return {std::move(path), {std::move(item)}, true, std::nullopt};
}

std::string configurationLabel(std::string_view path) {
    const std::string name = Paths::lastComponent(path);
    // The name config is too common alone: ~/.ssh/config gets the SSH label, while ~/app/config
    // falls through and is labelled config.
    if (name == "config" && Paths::lastComponent(Paths::parent(path)) == ".ssh") {
        return translatable("SSH configuration");
    }
    for (const Label& known : labels) {
        if (name == known.fileName) {
            return known.label;
        }
    }
    return name;
}

} // namespace kestrune::AdditionalObservations
