/*
 * Checks the parser for Linux mountinfo text, the lookup of the mount that holds a path, and the
 * test for network file system types. The first two share one sample text, whose line order
 * matters to the lookup.
 */
#include "core/activity/MountInfo.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Optional fields such as "shared:1" vary in number, so the lone "-" marks where the file system
// type starts. "\\040" puts the octal escape for a space into the text.
const char* const mountInfo =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
    "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "40 22 8:17 / /media/a/My\\040Disk ro,nosuid shared:30 master:2 - vfat /dev/sdb1 rw,uid=1000\n"
    "41 22 0:50 / /mnt/share rw,relatime - nfs4 server:/export rw,vers=4.2\n"
    "42 22 0:51 / /mnt/share rw,relatime - tmpfs tmpfs rw\n"
    "43 22 8:18 / /mnt/old rw - ext4 /dev/sdb2 ro\n"
    "garbage line\n"
    "44 22 8:19 / /mnt/cut rw shared:3\n"
    "\n";

TEST(MountInfo, ParsesEveryWellFormedLine) {
    const auto mounts = parseMountInfo(mountInfo);
    // Of nine lines, six parse. The garbage line, the line without a "-" separator and the empty
    // line are skipped without failing the rest.
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts[0], (MountEntry{"259:2", "/", "ext4", "/dev/nvme0n1p2", false}));
    EXPECT_EQ(mounts[2], (MountEntry{"8:17", "/media/a/My Disk", "vfat", "/dev/sdb1", true}));
    EXPECT_EQ(mounts[3], (MountEntry{"0:50", "/mnt/share", "nfs4", "server:/export", false}));
    // This mount says "rw" in its own options and "ro" in the super block options; mounts[2] has
    // it the other way round. Either one makes the entry read-only.
    EXPECT_TRUE(mounts[5].readOnly) << "read-only super block";
}

// A match has to end at a path separator: "/procfs" starts with "/proc" but belongs to "/".
TEST(MountInfo, TheLongestMountPointHoldingThePathWins) {
    const auto mounts = parseMountInfo(mountInfo);
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/home/a", "/"},
        {"/proc/self", "/proc"},
        {"/procfs", "/"},
        {"/media/a/My Disk", "/media/a/My Disk"},
        {"/media/a/My Disk/photos/x.jpg", "/media/a/My Disk"},
        {"/media/a/My", "/"},
    };
    for (const auto& [path, mountPoint] : cases) {
        EXPECT_EQ(mountContaining(mounts, path)->mountPoint, mountPoint) << path;
    }
    // Of two mounts on one point the later one covers the earlier.
    EXPECT_EQ(mountContaining(mounts, "/mnt/share/x")->fileSystemType, "tmpfs");
    EXPECT_FALSE(mountContaining({}, "/"));
}

TEST(MountInfo, NetworkFileSystems) {
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p", "ceph"}) {
        EXPECT_TRUE(isNetworkFileSystem(type)) << type;
    }
    // Plain "fuse" does not count, although "fuse.sshfs" does.
    for (const char* type : {"ext4", "btrfs", "xfs", "vfat", "tmpfs", "overlay", "fuse", ""}) {
        EXPECT_FALSE(isNetworkFileSystem(type)) << type;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
