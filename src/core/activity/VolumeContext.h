#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// A storage volume as the system saw it at one moment.
struct VolumeContext {
    std::string name;
    // Total capacity in bytes.
    std::optional<std::int64_t> capacity;
    // The volume's format; on Linux the file-system type ("ext4", "btrfs", "nfs4").
    std::optional<std::string> fileSystem;
    // Not a network file system.
    std::optional<bool> local;
    // On a device that is not removable.
    std::optional<bool> internalDevice;
    std::optional<bool> readOnly;

    // Where read() looks; tests point them at fixtures.
    struct Sources {
        // The mountinfo text; nothing reads /proc/self/mountinfo.
        std::optional<std::string> mountInfo;
        // Mount sources under "/dev/" are looked up here, and labels in <devRoot>/disk/by-label.
        std::string devRoot = "/dev";
        std::string sysfsRoot = "/sys";
    };

    // The volume that holds `path`, or nothing when the path does not exist or its file system
    // cannot be asked (statvfs). Never throws. The mount is the one with the longest mount point
    // holding the path after its symbolic links are resolved. `name` is the file-system label
    // (from <devRoot>/disk/by-label, \xNN escapes decoded), else the last component of `path` as
    // given; `capacity` is blocks × fragment size (saturating), absent when the file system
    // reports no blocks; `fileSystem` the mount's type; `local` false for network file systems;
    // `internalDevice` false when the block device (or, for a partition, its disk) is removable
    // or attached through USB, true when it is known not to be; `readOnly` from the statvfs
    // flags. What cannot be learnt stays absent.
    static std::optional<VolumeContext> read(const std::string& path);
    static std::optional<VolumeContext> read(const std::string& path, const Sources& sources);

    static VolumeContext decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const VolumeContext&, const VolumeContext&) = default;
};

// The file-system UUID of the volume that holds `path`, as <devRoot>/disk/by-uuid names it, or
// nothing when the volume has no block device or the device has no UUID link. Never throws.
std::optional<std::string> volumeUuid(const std::string& path,
                                      const VolumeContext::Sources& sources = {});

} // namespace kestrune
