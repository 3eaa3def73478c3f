#pragma once

#include "core/activity/VolumeContext.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The drives a user sees: what is mounted, each volume's details, and an announcement when
// something is mounted or unmounted. The object lives on the main thread and announces there;
// visiblePaths() and context() may be called from any thread and may block.
class Volumes : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The mount points of the visible volumes, or none when the mounts cannot be listed.
    virtual std::optional<std::vector<std::string>> visiblePaths() const = 0;
    // The details of the volume mounted at `path`, or none when they cannot be read.
    virtual std::optional<VolumeContext> context(const std::string& path) const = 0;

signals:
    void mountsChanged();
};

} // namespace kestrune
