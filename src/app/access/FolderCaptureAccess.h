#pragma once

#include "core/capture/ObservationOptions.h"

#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The access window of one capture: the roots to observe, the access issues to record in the
// snapshot's coverage, and the folders opened for it. The owner calls finish() once the capture
// has ended, on success, failure and cancellation alike; destroying the object closes nothing.
class FolderCaptureAccess {
public:
    // A grant's folder that has not opened within this many seconds is left out of the capture
    // as not answering, and is not opened again while that opening is in flight.
    static constexpr double openingSeconds = 10;

    FolderCaptureAccess(ObservationOptions options, std::vector<std::string> issues,
                        std::vector<std::string> openedPaths,
                        std::function<void(const std::string&)> stop);
    FolderCaptureAccess(const FolderCaptureAccess&) = delete;
    FolderCaptureAccess& operator=(const FolderCaptureAccess&) = delete;

    const ObservationOptions& options() const { return options_; }
    // User-facing texts, in order: one per failing grant, then a failed save of renewed
    // bookmarks, then missing application roots, then missing background roots.
    const std::vector<std::string>& issues() const { return issues_; }
    // The folders still open, in grant order.
    const std::vector<std::string>& openedPaths() const { return openedPaths_; }

    // Closes every opened folder once; later calls do nothing.
    void finish();

private:
    const ObservationOptions options_;
    const std::vector<std::string> issues_;
    std::vector<std::string> openedPaths_;
    const std::function<void(const std::string&)> stop_;
};

} // namespace kestrune
