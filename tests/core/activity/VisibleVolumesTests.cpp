/*
 * Checks which mount points count as volumes to show a user, and in what form they are returned.
 * One test sends single mount entries through visibleVolumePaths; the other starts from mountinfo
 * text, so parseMountInfo and the filter run in sequence.
 */
#include "core/activity/VisibleVolumes.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(VisibleVolumes, OnlyMountsInsideTheVolumeFoldersAndNotHidden) {
    struct Case {
        const char* mountPoint;
        bool visible;
    };
    // The folder name must end at a slash, which rules out /mediathek, and something must follow
    // it, which rules out /mnt//. A dot hides a path when it starts a component at any depth below
    // the folder, not inside a name such as a.b.
    const Case cases[] = {
        {"/", false},
        {"/home", false},
        {"/media/ann/USB STICK", true},
        {"/run/media/ann/Backup", true},
        {"/mnt/data", true},
        {"/media", false},
        {"/media/", false},
        {"/mnt/", false},
        {"/mnt//", false},
        {"/mediathek/x", false},
        {"/media/ann/.hidden", false},
        {"/mnt/.snapshots/1", false},
        {"/media/ann/a.b", true},
        {"/run/user/1000/gvfs", false},
    };
    for (const Case& c : cases) {
        MountEntry entry;
        entry.mountPoint = c.mountPoint;
        const auto paths = visibleVolumePaths({entry});
        EXPECT_EQ(!paths.empty(), c.visible) << c.mountPoint;
    }
}

TEST(VisibleVolumes, StackedMountsAreListedOnceInFileOrder) {
    // Mountinfo writes a space as \040, which the parser decodes.
    const auto mounts =
        parseMountInfo("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "90 22 8:17 / /media/ann/Disk\\040Two rw - vfat /dev/sdb1 rw\n"
                       "91 22 8:33 / /mnt/a rw - ext4 /dev/sdc1 rw\n"
                       "92 90 8:18 / /media/ann/Disk\\040Two rw - vfat /dev/sdb2 rw\n");
    EXPECT_EQ(visibleVolumePaths(mounts),
              (std::vector<std::string>{"/media/ann/Disk Two", "/mnt/a"}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
