#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One line of /proc/<pid>/mountinfo.
struct MountEntry {
    // "major:minor" of the mounted device as the kernel reports it ("8:1"; "0:45" for devices
    // without a block device).
    std::string device;
    // Where it is mounted, with the kernel's octal escapes (\040 for a space...) decoded.
    std::string mountPoint;
    // The file-system type, subtype included ("ext4", "fuse.sshfs").
    std::string fileSystemType;
    // The mount source ("/dev/sda1", "server:/export", "tmpfs"), escapes decoded.
    std::string source;
    // The "ro" option of the mount or of its super block.
    bool readOnly = false;

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// The entries of a mountinfo text in file order. Malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The mount that holds `path` (absolute, symbolic links already resolved): the longest mount point
// equal to the path or a parent of it. Of several mounts on the same point the last one listed,
// the one on top, wins. Nothing when no entry holds the path.
std::optional<MountEntry> mountContaining(const std::vector<MountEntry>& mounts,
                                          std::string_view path);

// True for the network file systems (NFS, SMB/CIFS, sshfs, AFS, 9p, Ceph, GlusterFS, WebDAV, ...).
bool isNetworkFileSystem(std::string_view fileSystemType);

} // namespace kestrune
