// The application and background-item inventory of a generated tree (1,000 bundles, 500 launchd
// definitions), next to a bare listing of the same tree that reads and parses the same
// property-list files and does nothing else.
#include "core/capture/ApplicationsCollector.h"
#include "core/capture/BackgroundCollector.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/PropertyList.h"
#include "support/InventoryTreeGenerator.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using bench::bundleCount;
using bench::definitionCount;

// The static is built on the first call and then shared by both benchmarks. Each calls this before
// its timing loop, so generating the tree isn't measured.
const bench::GeneratedInventory& tree() {
    static const bench::GeneratedInventory made;
    return made;
}

// --- the bare listing -----------------------------------------------------------------------

std::size_t readAndParse(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file that can't be opened adds nothing to the sum, and the listing goes on.
        return 0;
    }
    Bytes bytes;
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Zero is the end of the file and a negative result an error; both end the loop, and
        // whatever was read by then is parsed. A short read just goes round again.
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fd);
    const PlistValue value = parsePropertyList(bytes);
    // The size of the top-level dictionary, or 0 for another kind of root, gives the callers a
    // result that depends on the parse.
    return value.dictionary() != nullptr ? value.dictionary()->size() : 0;
}

template <class Visit> void eachEntry(const std::string& folder, Visit visit) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        // Skipping dot names also drops "." and "..", which listApplications would otherwise
        // descend into again and again.
        if (entry->d_name[0] != '.') {
            visit(std::string(entry->d_name), entry->d_type);
        }
    }
    ::closedir(listing);
}

// Descends through plain folders but stops at a bundle, reading only its property list. The sum is
// of dictionary entries, not bundles: two bundles with 5 and 7 keys give 12. A symbolic link is
// reported as DT_LNK, so it isn't followed.
std::size_t listApplications(const std::string& folder) {
    std::size_t found = 0;
    eachEntry(folder, [&](const std::string& name, unsigned char type) {
        if (type != DT_DIR) {
            return;
        }
        const std::string child = folder + "/" + name;
        if (name.ends_with(".app")) {
            found += readAndParse(child + "/Contents/Info.plist");
        } else {
            found += listApplications(child);
        }
    });
    return found;
}

// Looks at one folder only, without descending.
std::size_t listDefinitions(const std::string& folder) {
    std::size_t found = 0;
    eachEntry(folder, [&](const std::string& name, unsigned char type) {
        if (type == DT_REG && name.ends_with(".plist")) {
            found += readAndParse(folder + "/" + name);
        }
    });
    return found;
}

void InventoryBareListing(benchmark::State& state) {
    const bench::GeneratedInventory& files = tree();
    for (auto _ : state) {
        benchmark::DoNotOptimize(listApplications(files.applications));
        benchmark::DoNotOptimize(listDefinitions(files.agents));
    }
    // Both benchmarks count the same items per pass, so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * (bundleCount + definitionCount));
}

void InventoryCollectors(benchmark::State& state) {
    const bench::GeneratedInventory& files = tree();
    for (auto _ : state) {
        const auto applications = ApplicationsCollector::collect({files.applications});
        // The background collector takes the applications just found, so they must be collected
        // first.
        const auto background = BackgroundCollector::collect(
            {{files.agents, BackgroundItem::Kind::agent}}, applications.items);
        // A pass that found too few or too many items did different work, so its time is not
        // reported as a result. SkipWithError doesn't leave the loop by itself, hence the break.
        if (applications.items.size() != bundleCount ||
            background.items.size() != definitionCount) {
            state.SkipWithError("the inventory missed part of the tree");
            break;
        }
        benchmark::DoNotOptimize(background);
    }
    state.SetItemsProcessed(state.iterations() * (bundleCount + definitionCount));
}

BENCHMARK(InventoryBareListing)->Unit(benchmark::kMillisecond);
BENCHMARK(InventoryCollectors)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
