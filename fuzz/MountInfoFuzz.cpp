// mountinfo text: malformed lines are skipped, never fatal, and the lookup of a path works on
// whatever was read.
#include "core/activity/MountInfo.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<MountEntry> mounts =
        parseMountInfo(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const MountEntry& mount : mounts) {
        mountContaining(mounts, mount.mountPoint);
        isNetworkFileSystem(mount.fileSystemType);
    }
    mountContaining(mounts, "/home/user/Documents");
    return 0;
}
