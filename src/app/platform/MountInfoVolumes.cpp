/*
 * Reads and parses the mount table anew for each list of visible volumes, while a separate
 * descriptor, kept open and only watched, announces that the table has changed.
 */
#include "app/platform/MountInfoVolumes.h"

#include "core/activity/MountInfo.h"
#include "core/activity/VisibleVolumes.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrune {
namespace {

// Thousands of mounts (containers, snaps) stay far below this.
constexpr std::size_t mountInfoLimit = 16 * 1024 * 1024;

} // namespace

MountInfoVolumes::MountInfoVolumes(std::string mountInfoPath, QObject* parent)
    : Volumes(parent), mountInfoPath_(std::move(mountInfoPath)) {
    descriptor_ = ::open(mountInfoPath_.c_str(), O_RDONLY | O_CLOEXEC);
    // Without the descriptor no change is announced, but visiblePaths() still tries the file by
    // its path.
    if (descriptor_ < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Exception);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &Volumes::mountsChanged);
}

MountInfoVolumes::~MountInfoVolumes() {
    // The notifier goes first, so that it does not watch a descriptor number already closed.
    notifier_.reset();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::optional<std::vector<std::string>> MountInfoVolumes::visiblePaths() const {
    try {
        const Bytes bytes = Files::readBounded(mountInfoPath_, mountInfoLimit);
        return visibleVolumePaths(parseMountInfo(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    } catch (const Error&) {
        // Tells a failed reading apart from a table with no visible volumes, which gives an empty
        // list.
        return std::nullopt;
    }
}

std::optional<VolumeContext> MountInfoVolumes::context(const std::string& path) const {
    return VolumeContext::read(path);
}

} // namespace kestrune
