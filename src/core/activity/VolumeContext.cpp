/*
 * Describes the volume that holds a path by combining statvfs with the mount table, sysfs and the
 * udev link folders. The path is resolved and matched to a mount, the mount to a kernel block
 * device name, and that name leads to the label, the UUID and whether the disk is internal. Only a
 * failed statvfs or an empty path makes the description fail; each later step that finds nothing
 * leaves its fields unset. The sources argument redirects the device, sysfs and mount table
 * lookups, but statvfs and path resolution use the running system.
 */
#include "core/activity/VolumeContext.h"

#include "core/activity/MountInfo.h"
#include "core/platform/Files.h"
#include "core/platform/Hex.h"
#include "core/platform/Paths.h"

#include <climits>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sys/statvfs.h>

namespace kestrune {

namespace {

// sysfs and procfs files report a size of 4096 or 0; anything real is far below this.
constexpr std::size_t smallFileLimit = 64 * 1024;
constexpr std::size_t mountInfoLimit = 16 * 1024 * 1024;

std::optional<std::string> readText(const std::string& path, std::size_t limit) {
    try {
        const Bytes bytes = Files::readBounded(path, limit);
        return std::string(bytes.begin(), bytes.end());
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Two checks are needed: 2^62 blocks of 4096 bytes overflow the unsigned product, while 2^51
// blocks of 4096 bytes make 2^63, which fits unsigned but not signed. Both give the largest signed
// value instead of a negative capacity.
std::int64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) ||
        product > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(product);
}

// Mount points are matched by path, so links have to be resolved first, or a link into another
// volume would be matched to the mount holding the link. The buffer comes from malloc, hence free
// as the deleter. If realpath fails, for example because the path does not exist, the Paths
// helper's answer is used.
std::string realPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (resolved) {
        return resolved.get();
    }
    return Paths::resolvingSymlinks(path);
}

// udev writes "/", white space and other unsafe bytes of a label as \xNN.
std::string decodeLabel(std::string_view name) {
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexDigitValue(name[i + 2]) >= 0 && hexDigitValue(name[i + 3]) >= 0) {
            label.push_back(
                static_cast<char>(hexDigitValue(name[i + 2]) * 16 + hexDigitValue(name[i + 3])));
            // Together with the loop's own step this skips the four characters of the escape:
            // "My\x20Disk" gives 2 * 16 + 0 = 32, a space. An escape cut short at the end of the
            // name is copied as it stands.
            i += 3;
        } else {
            label.push_back(name[i]);
        }
    }
    return label;
}

// The kernel's name of the mount's block device ("sda1", "dm-0", "nvme0n1p2"), when it has one
// that sysfs knows.
std::optional<std::string> blockDeviceName(const MountEntry& mount,
                                           const VolumeContext::Sources& sources) {
    const std::string classBlock = Paths::appending(sources.sysfsRoot, "class/block");
    if (mount.source.starts_with("/dev/")) {
        // Resolves /dev/mapper/… and /dev/disk/by-…/… links to the device node itself.
        const std::string node = Paths::resolvingSymlinks(
            Paths::appending(sources.devRoot, std::string_view(mount.source).substr(5)));
        std::string name = Paths::lastComponent(node);
        // The name counts only if sysfs lists it; otherwise the search goes on by device number.
        if (!name.empty() && Files::exists(Paths::appending(classBlock, name))) {
            return name;
        }
    }
    // File systems such as btrfs report an anonymous device number, which sysfs does not list;
    // others are found by their number when the source names no device node.
    if (mount.device.find(':') == std::string::npos ||
        mount.device.find('/') != std::string::npos) {
        return std::nullopt;
    }
    // A number such as "8:1" names a link in dev/block whose target folder ends in the kernel
    // name, "sda1" for example. The test above demands a colon and refuses slashes, so the number
    // stays a single path component.
    const std::string byNumber =
        Paths::resolvingSymlinks(Paths::appending(sources.sysfsRoot, "dev/block/" + mount.device));
    // Without such a link there is no folder at the resolved path, and its last component would be
    // the number rather than a device name.
    if (!Files::isDirectory(byNumber)) {
        return std::nullopt;
    }
    return Paths::lastComponent(byNumber);
}

// The name of the link in <devRoot>/disk/<kind> that points at the block device, if any.
std::optional<std::string> deviceLinkName(const std::string& device, std::string_view kind,
                                          const VolumeContext::Sources& sources) {
    const std::string folder = Paths::appending(sources.devRoot, "disk/" + std::string(kind));
    std::vector<std::string> entries;
    try {
        entries = FileSystem::real().list(folder);
    } catch (const Error&) {
        return std::nullopt;
    }
    for (const std::string& entry : entries) {
        // Links are compared by the last component of their target, which is why the device must
        // be given as a bare kernel name. The first match in listing order wins.
        const std::string target = Paths::resolvingSymlinks(Paths::appending(folder, entry));
        if (Paths::lastComponent(target) == device && !entry.empty()) {
            return entry;
        }
    }
    return std::nullopt;
}

// Only labels are decoded here; the UUID lookup returns its link name unchanged.
std::optional<std::string> labelOf(const std::string& device,
                                   const VolumeContext::Sources& sources) {
    const auto name = deviceLinkName(device, "by-label", sources);
    if (!name) {
        return std::nullopt;
    }
    std::string label = decodeLabel(*name);
    if (label.empty()) {
        return std::nullopt;
    }
    return label;
}

// A mount table supplied by the caller takes the place of the process's own, which is then not
// read.
std::optional<std::string> mountInfoText(const VolumeContext::Sources& sources) {
    return sources.mountInfo ? sources.mountInfo : readText("/proc/self/mountinfo", mountInfoLimit);
}

// Looks only at the first character, so the newline that ends a sysfs value does not matter.
// Anything but "1" or "0" counts as unknown.
std::optional<bool> removableFlag(const std::string& folder) {
    const auto text = readText(Paths::appending(folder, "removable"), smallFileLimit);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    if ((*text)[0] == '1') {
        return true;
    }
    if ((*text)[0] == '0') {
        return false;
    }
    return std::nullopt;
}

// Resolving the class/block link yields the device's place in the hardware tree, which both the
// bus test and the step to the parent folder depend on. The result is the opposite of the
// removable flag, or none when neither the device nor its disk tells.
std::optional<bool> isInternal(const std::string& device, const VolumeContext::Sources& sources) {
    const std::string folder = Paths::resolvingSymlinks(
        Paths::appending(Paths::appending(sources.sysfsRoot, "class/block"), device));
    // USB disks often call themselves not removable; where they are attached tells the truth.
    for (std::string_view rest = folder; !rest.empty();) {
        const auto slash = rest.find('/');
        // Tests the start of each path component: a folder under ".../usb2/2-1/..." stops at
        // "usb2" and is external. The empty component before the leading slash matches nothing.
        if (rest.substr(0, slash).starts_with("usb")) {
            return false;
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    auto removable = removableFlag(folder);
    // The removable flag belongs to the whole disk, so a partition such as "sda1" takes it from
    // its parent folder, "sda".
    if (!removable && Files::exists(Paths::appending(folder, "partition"))) {
        removable = removableFlag(Paths::parent(folder));
    }
    if (!removable) {
        return std::nullopt;
    }
    return !*removable;
}

} // namespace

std::optional<VolumeContext> VolumeContext::read(const std::string& path) {
    return read(path, Sources{});
}

// Gathers what statvfs tells first, since that needs no device, then adds what the mount and its
// block device reveal. A network mount without a block device still gets its file system type and
// its local flag.
std::optional<VolumeContext> VolumeContext::read(const std::string& path, const Sources& sources) {
    struct statvfs info {};
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    VolumeContext context;
    // Pseudo and unlimited file systems (procfs, an unsized tmpfs, many FUSE mounts) report no
    // blocks at all: their capacity is unknown, not zero.
    if (info.f_blocks > 0) {
        // statvfs counts f_blocks in units of f_frsize, not f_bsize, so using the other size could
        // give a wrong capacity.
        context.capacity = saturatingProduct(info.f_blocks, info.f_frsize);
    }
    context.readOnly = (info.f_flag & ST_RDONLY) != 0;

    std::optional<std::string> label;
    if (const std::optional<std::string> mountInfo = mountInfoText(sources)) {
        if (const auto mount = mountContaining(parseMountInfo(*mountInfo), realPath(path))) {
            if (!mount->fileSystemType.empty()) {
                context.fileSystem = mount->fileSystemType;
            }
            context.local = !isNetworkFileSystem(mount->fileSystemType);
            if (const auto device = blockDeviceName(*mount, sources)) {
                label = labelOf(*device, sources);
                context.internalDevice = isInternal(*device, sources);
            }
        }
    }
    // A label exists only if a device was found and has a by-label link; otherwise the last
    // component of the path as given, not resolved, is the name.
    context.name = label ? *label : Paths::lastComponent(path);
    return context;
}

// Follows the same path from mount to device as read() but makes no statvfs call. A missing table,
// mount, device or by-uuid link each gives none.
std::optional<std::string> volumeUuid(const std::string& path,
                                      const VolumeContext::Sources& sources) {
    const std::optional<std::string> mountInfo = mountInfoText(sources);
    if (!mountInfo) {
        return std::nullopt;
    }
    const auto mount = mountContaining(parseMountInfo(*mountInfo), realPath(path));
    if (!mount) {
        return std::nullopt;
    }
    const auto device = blockDeviceName(*mount, sources);
    return device ? deviceLinkName(*device, "by-uuid", sources) : std::nullopt;
}

// These keys must match those written by encode(), or a stored value would not come back.
VolumeContext VolumeContext::decode(JsonValue& value) {
    VolumeContext v;
    value.readObject(field("name", v.name), field("capacity", v.capacity),
                     field("fileSystem", v.fileSystem), field("local", v.local),
                     field("internalDevice", v.internalDevice), field("readOnly", v.readOnly));
    return v;
}

void VolumeContext::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("name", name);
    writer.field("capacity", capacity);
    writer.field("fileSystem", fileSystem);
    writer.field("local", local);
    writer.field("internalDevice", internalDevice);
    writer.field("readOnly", readOnly);
    writer.endObject();
}

} // namespace kestrune
