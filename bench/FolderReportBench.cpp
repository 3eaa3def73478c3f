// The folder report of a root of direct files next to a bare getdents64 + fstatat listing of the
// same folder, taking turns in the same run with a warm cache. The counters give the median and
// the worst run of each, the ratio of the medians, and the median ratio of the paired runs. A report lists at most 100,000
// entries: at 100,000 files it is the whole report; at 200,000 files it is the time the report
// takes to give up with the entry-limit failure, against the bare listing of all 200,000.

#include "core/capture/ComponentStorageScanner.h"
#include "core/capture/FolderListing.h"
#include "support/ManualTiming.h"
#include "support/StorageTreeGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const bench::GeneratedStorageTree& tree(int files) {
    static std::map<int, bench::GeneratedStorageTree> trees;
    auto found = trees.find(files);
    if (found == trees.end()) {
        found = trees
                    .try_emplace(files, bench::StorageTreeShape{.topFolders = 0,
                                                                .subfoldersEach = 0,
                                                                .filesEach = 0,
                                                                .bigFolderFiles = files})
                    .first;
    }
    return found->second;
}

struct LinuxDirent64 {
    ino64_t inode;
    off64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// The least a listing with sizes can do: read the entries, read each one's status, add up.
std::int64_t bareListing(const std::string& path, int expected) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    std::vector<char> buffer(32 * 1024);
    std::int64_t bytes = 0;
    int count = 0;
    for (;;) {
        const long read = ::getdents64(fd, buffer.data(), buffer.size());
        if (read <= 0) {
            break;
        }
        for (long offset = 0; offset < read;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + offset);
            offset += entry->length;
            const char* name = entry->name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            struct stat status {};
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                bytes += status.st_size;
                ++count;
            }
        }
    }
    ::close(fd);
    if (count != expected) {
        std::abort();
    }
    return bytes;
}

void FolderReportAgainstBareListing(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const std::string folder = tree(files).bigFolder();
    bench::TemporaryFolder data("kestrune-folder-report-bench");
    ComponentStorageScanner scanner(data.path() + "/storage-measurements.json", 1'000'000);
    benchmark::DoNotOptimize(bareListing(folder, files)); // warms the caches

    bench::PairedRuns runs;
    for (auto _ : state) {
        const double bare =
            bench::secondsOf([&] { benchmark::DoNotOptimize(bareListing(folder, files)); });
        const double report = bench::secondsOf([&] {
            try {
                const FolderStorageReport r = scanner.collectFolder(folder, 30);
                if (r.directFileSizes->size() != static_cast<std::size_t>(files)) {
                    std::abort();
                }
                benchmark::DoNotOptimize(r.directFileBytes);
            } catch (const StorageMeasurementError& error) {
                if (error.code != StorageMeasurementFailure::entryLimit ||
                    files <= FolderListing::entryLimit) {
                    std::abort();
                }
            }
        });
        state.SetIterationTime(report);
        runs.add(report, bare);
    }
    state.counters["files"] = files;
    // The target for report_vs_bare is at most 1.5.
    runs.report(state, "report", "bare");
}
BENCHMARK(FolderReportAgainstBareListing)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->Arg(100'000)
    ->Arg(200'000);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
