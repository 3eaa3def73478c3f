#include "app/activity/VolumeObservationReader.h"

#include "app/platform/Volumes.h"
#include "core/platform/Paths.h"

namespace kestrune {

VolumeObservationReader::VolumeObservationReader(const Volumes& volumes) : volumes_(volumes) {}

QFuture<std::optional<EnvironmentHistory::Inventory>>
VolumeObservationReader::read(std::stop_token stop) {
    return executor_.run(
        [&volumes = volumes_, stop]() -> std::optional<EnvironmentHistory::Inventory> {
            if (stop.stop_requested()) {
                return std::nullopt;
            }
            const auto paths = volumes.visiblePaths();
            if (!paths) {
                return std::nullopt;
            }
            EnvironmentHistory::Inventory inventory;
            for (const std::string& path : *paths) {
                // Each volume may take long to answer: a request to stop ends the whole read.
                if (stop.stop_requested()) {
                    return std::nullopt;
                }
                std::optional<VolumeContext> context = volumes.context(path);
                EnvironmentActivity entry = EnvironmentActivity::make(
                    context ? context->name : Paths::lastComponent(path), path);
                entry.volume = std::move(context);
                inventory[path] = std::move(entry);
            }
            return inventory;
        });
}

QFuture<void> VolumeObservationReader::drained() {
    return executor_.run([] {});
}

} // namespace kestrune
