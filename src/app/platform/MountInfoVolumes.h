#pragma once

#include "app/platform/Volumes.h"

#include <QSocketNotifier>

#include <memory>

namespace kestrune {

// Volumes from the mount table (/proc/self/mountinfo): the visible ones are those under /media/,
// /run/media/ and /mnt/ that are not hidden. The kernel marks the open table as changed for
// poll() (an exceptional condition) at every mount and unmount; that is the announcement.
class MountInfoVolumes final : public Volumes {
    Q_OBJECT

public:
    explicit MountInfoVolumes(std::string mountInfoPath = "/proc/self/mountinfo",
                              QObject* parent = nullptr);
    ~MountInfoVolumes() override;

    std::optional<std::vector<std::string>> visiblePaths() const override;
    std::optional<VolumeContext> context(const std::string& path) const override;

private:
    const std::string mountInfoPath_;
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace kestrune
