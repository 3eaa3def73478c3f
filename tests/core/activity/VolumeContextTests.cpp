/*
 * Checks how a path is described as a volume, with its name, capacity, file system and device
 * traits, and how that description is written to and read from JSON. Some tests read real paths of
 * the machine. The fixture tests swap in mount text and small dev and sys trees through Sources,
 * so that the lookup from mount to device to label and hardware can be checked without real disks.
 * A trait that cannot be determined stays absent instead of getting a default.
 */
#include "core/activity/VolumeContext.h"

#include "core/journal/RecordJson.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

TEST(VolumeContext, Json) {
    // Absent optionals leave their keys out altogether; they are not written as null, though null
    // is accepted when decoding.
    EXPECT_EQ(encodeJson(VolumeContext{"Data", std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt}),
              R"({"name":"Data"})");
    // The capacity does not fit in 32 bits, so the round trip also shows that it is not narrowed.
    expectRoundTrip(VolumeContext{"Data", 494'384'795'648, "ext4", true, false, true});
    // Member values are raw JSON text, which is why the name carries its own quotes and null or 0
    // can be put in bare.
    const Members members = {{"name", R"("Data")"}};
    expectDecodeCases<VolumeContext>({
        {"name only", object(members), std::nullopt},
        {"optionals null", with(with(members, "capacity", "null"), "local", "null"), std::nullopt},
        {"name missing", R"({"capacity":1})", keyNotFound},
        {"capacity a text", with(members, "capacity", R"("1")"), typeMismatch},
        {"flag a number", with(members, "readOnly", "0"), typeMismatch},
    });
}

TEST(VolumeContext, ReadsTheRootVolume) {
    const auto root = VolumeContext::read("/");
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->name.empty());
    EXPECT_GT(root->capacity.value_or(0), 0);
    EXPECT_TRUE(root->readOnly.has_value());
}

// procfs reports no blocks at all: its capacity is unknown, and so is left out.
TEST(VolumeContext, AVolumeWithoutBlocksHasNoCapacity) {
    struct statvfs info {};
    // The test needs a mount that reports zero blocks. Where /proc is absent or is something else,
    // its premise is gone and it skips instead of failing.
    if (::statvfs("/proc", &info) != 0 || info.f_blocks != 0) {
        GTEST_SKIP() << "no block-less /proc on this machine";
    }
    VolumeContext::Sources sources;
    sources.mountInfo = "";
    const auto proc = VolumeContext::read("/proc", sources);
    ASSERT_TRUE(proc);
    EXPECT_FALSE(proc->capacity);
    EXPECT_EQ(encodeJson(*proc).find("capacity"), std::string::npos);
}

TEST(VolumeContext, NothingForAPathThatDoesNotExist) {
    EXPECT_FALSE(VolumeContext::read("/nonexistent-kestrune-test/folder"));
    EXPECT_FALSE(VolumeContext::read(""));
}

// A machine in miniature: a labelled USB stick, an internal disk behind device mapper, and
// sysfs links the way the kernel lays them out.
class VolumeFixture : public ::testing::Test {
protected:
    VolumeFixture() {
        // The three devices differ in what decides their origin. sdb says removable 0 but sits
        // below a usb2 node, so it must still count as external. dm-0 is virtual and not
        // removable, so it counts as internal. sdc is on no USB path but says removable 1.
        tree.file("dev/sdb1", "");
        // udev writes a space in a label as \x20, so the volume name has to come out as "My Disk".
        tree.symlink("dev/disk/by-label/My\\x20Disk", "../../sdb1");
        tree.file("dev/dm-0", "");
        tree.symlink("dev/mapper/root", "../dm-0");
        tree.file("dev/sdc1", "");
        tree.symlink("dev/disk/by-label/Backup", "../../sdc1");

        const std::string stick = "devices/pci0000:00/0000:00:14.0/usb2/2-1/host6/block/sdb";
        tree.file("sys/" + stick + "/removable", "0\n");
        tree.file("sys/" + stick + "/sdb1/partition", "1\n");
        tree.symlink("sys/class/block/sdb1", tree.path("sys/" + stick + "/sdb1"));

        tree.file("sys/devices/virtual/block/dm-0/removable", "0\n");
        tree.symlink("sys/class/block/dm-0", "../../devices/virtual/block/dm-0");

        const std::string card = "devices/platform/mmc0/block/sdc";
        tree.file("sys/" + card + "/removable", "1\n");
        tree.file("sys/" + card + "/sdc1/partition", "1\n");
        tree.symlink("sys/class/block/sdc1", "../../" + card + "/sdc1");
        tree.folder("sys/dev/block");
        // Lets device number 8:33 lead to sdc1 when the mount names a source, such as /dev/root,
        // that has no node in the dev tree.
        tree.symlink("sys/dev/block/8:33", "../../" + card + "/sdc1");
    }

    std::optional<VolumeContext> readRoot(const std::string& mountLine) {
        VolumeContext::Sources sources;
        // A tmpfs root always comes first and the case's line is stacked on top of it at the same
        // mount point, so the later mount must win. A case that adds no mount is left with the
        // tmpfs one.
        sources.mountInfo = "1 0 0:1 / / rw - tmpfs none rw\n" + mountLine + "\n";
        sources.devRoot = tree.path("dev");
        sources.sysfsRoot = tree.path("sys");
        return VolumeContext::read("/", sources);
    }

    FixtureTree tree;
};

TEST_F(VolumeFixture, DescribesTheMountFromItsDevice) {
    struct Case {
        const char* situation;
        std::string mountLine;
        std::string name;
        std::optional<std::string> fileSystem;
        std::optional<bool> local;
        std::optional<bool> internalDevice;
    };
    // An unlabelled volume is named after its path. A network file system has no block device to
    // look up, so whether it is internal stays unknown instead of false.
    const Case cases[] = {
        {"labelled USB partition that calls itself fixed", "2 1 8:17 / / rw - vfat /dev/sdb1 rw",
         "My Disk", "vfat", true, false},
        {"unlabelled internal disk behind device mapper",
         "2 1 254:0 / / rw - ext4 /dev/mapper/root rw", "/", "ext4", true, true},
        {"removable card found by its device number", "2 1 8:33 / / rw - btrfs /dev/root rw",
         "Backup", "btrfs", true, false},
        {"network file system", "2 1 0:50 / / rw - nfs4 server:/export rw", "/", "nfs4", false,
         std::nullopt},
        {"no mount holds the path", "", "/", "tmpfs", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        const auto volume = readRoot(c.mountLine);
        ASSERT_TRUE(volume);
        EXPECT_EQ(volume->name, c.name);
        EXPECT_EQ(volume->fileSystem, c.fileSystem);
        EXPECT_EQ(volume->local, c.local);
        EXPECT_EQ(volume->internalDevice, c.internalDevice);
        // The fixture holds no sizes, so the capacity comes from the machine's real root volume
        // and only its presence can be checked.
        EXPECT_TRUE(volume->capacity.has_value());
        EXPECT_TRUE(volume->readOnly.has_value());
    }
}

TEST_F(VolumeFixture, UnreadableMountInformationLeavesThoseFieldsAbsent) {
    VolumeContext::Sources sources;
    sources.mountInfo = "";
    const auto volume = VolumeContext::read("/", sources);
    ASSERT_TRUE(volume);
    // The name does not depend on mount information: it falls back to the path.
    EXPECT_EQ(volume->name, "/");
    EXPECT_FALSE(volume->fileSystem || volume->local || volume->internalDevice);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
