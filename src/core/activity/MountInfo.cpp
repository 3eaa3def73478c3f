/*
 * Reads the kernel's mountinfo text into entries and answers questions about them. The text is
 * split into lines and each line into fields, with escapes decoded only after splitting so that a
 * space in a path cannot break the fields. The resulting list can then be searched for the mount
 * that holds a path, and an entry's type can be tested against a fixed list of network file
 * systems.
 */
#include "core/activity/MountInfo.h"

#include "core/platform/Paths.h"

#include <array>

namespace kestrune {

namespace {

// Empty parts are kept, so field positions stay fixed: "a,,b" gives three parts and an empty text
// gives one. The parts are views into the text and are valid only as long as it is.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes space, tab, newline and backslash in paths as \ooo.
std::string decodeOctalEscapes(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs three octal digits after the backslash; anything else is copied unchanged. For
        // \040 the value is 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) &&
            isOctal(text[i + 2]) && isOctal(text[i + 3])) {
            const int value =
                (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            decoded.push_back(static_cast<char>(value & 0xFF));
            i += 3;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// Compares whole options, so "errors=remount-ro" does not count as "ro".
bool hasOption(std::string_view options, std::string_view option) {
    for (std::string_view candidate : split(options, ',')) {
        if (candidate == option) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    // "36 35 98:0 /root /mnt/point rw,noatime master:1 - ext4 /dev/sda1 rw,errors=continue":
    // a variable number of optional fields ends at the lone "-".
    std::vector<MountEntry> mounts;
    for (std::string_view line : split(text, '\n')) {
        const std::vector<std::string_view> fields = split(line, ' ');
        // Six fixed fields come first, so the search starts at index 6. In the example above,
        // "master:1" is at 6 and "-" at 7, which puts the type at 8, the source at 9 and the super
        // block's options at 10.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") {
            ++separator;
        }
        // Without a "-" the search ends at the field count or beyond, and the second test rejects
        // the line. The empty piece after a final newline is dropped here too.
        if (fields.size() < 6 || separator + 3 > fields.size() || fields[4].empty()) {
            continue;
        }
        MountEntry entry;
        entry.device = std::string(fields[2]);
        entry.mountPoint = decodeOctalEscapes(fields[4]);
        entry.fileSystemType = decodeOctalEscapes(fields[separator + 1]);
        entry.source = decodeOctalEscapes(fields[separator + 2]);
        // The super block's options may be missing, so their index is checked before use.
        entry.readOnly = hasOption(fields[5], "ro") ||
                         (separator + 3 < fields.size() && hasOption(fields[separator + 3], "ro"));
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::optional<MountEntry> mountContaining(const std::vector<MountEntry>& mounts,
                                          std::string_view path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        if (!Paths::isInside(path, mount.mountPoint)) {
            continue;
        }
        // With "/", "/mnt" and "/mnt/usb" listed, a path under /mnt/usb picks the last. Two mount
        // points of equal length that both hold the path are the same point, so >= lets the later
        // entry win.
        if (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size()) {
            best = &mount;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    // Returns a copy, so the result does not depend on the list staying alive.
    return *best;
}

bool isNetworkFileSystem(std::string_view type) {
    // The size must match the list: a larger one would leave empty entries, and an empty type
    // would then count as a network file system.
    static constexpr std::array<std::string_view, 22> network = {
        "nfs",          "nfs4",           "cifs",     "smb3",        "smbfs",       "ncpfs",
        "sshfs",        "fuse.sshfs",     "afs",      "9p",          "ceph",        "fuse.ceph",
        "glusterfs",    "fuse.glusterfs", "davfs",    "fuse.davfs2", "fuse.rclone", "fuse.s3fs",
        "fuse.gcsfuse", "lustre",         "orangefs", "coda"};
    for (std::string_view candidate : network) {
        if (candidate == type) {
            return true;
        }
    }
    return false;
}

} // namespace kestrune
