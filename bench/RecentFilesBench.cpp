// The recent files at full size: a list of 10,000 bookmarks (about 5 MB) of which 2,000 lie in
// the included folder and exist. Read and convert (parse, statx of the 2,000, records) against a
// bare expat parse of the same list plus a plain statx loop over the same files (target ≤ 1.5×);
// and the main-thread part, the download refresh and merge into a full archive (target ≤ 10 ms).

#include "core/memory/MemoryArchive.h"
#include "core/memory/RecentFileScan.h"
#include "core/platform/Clock.h"
#include "core/platform/Files.h"
#include "support/ManualTiming.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Files made now carry today's dates; the list's stamps lie a day back.
const Date benchNow = systemClock().now();

// One bookmark as GTK writes it: used by the text editor and, with `fileManagerToo`, the file
// manager as well.
void writeBookmark(std::ostream& list, const std::string& href, const std::string& stamp,
                   bool fileManagerToo) {
    list << "  <bookmark href=\"" << href << "\" added=\"" << stamp << "\" modified=\"" << stamp
         << "\" visited=\"" << stamp
         << "\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
            "        <mime:mime-type type=\"text/plain\"/>\n"
            "        <bookmark:applications>\n"
            "          <bookmark:application name=\"org.gnome.TextEditor\" "
            "exec=\"&apos;gnome-text-editor %u&apos;\" modified=\""
         << stamp << "\" count=\"3\"/>\n";
    if (fileManagerToo) {
        list << "          <bookmark:application name=\"org.gnome.Nautilus\" "
                "exec=\"&apos;nautilus %u&apos;\" modified=\""
             << stamp << "\" count=\"1\"/>\n";
    }
    list << "        </bookmark:applications>\n      </metadata>\n    </info>\n"
            "  </bookmark>\n";
}

constexpr const char* listHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";

struct ListFixture {
    ListFixture() : folder("kestrune-recent-bench") {
        const std::string included = folder.path() + "/Documents";
        std::filesystem::create_directories(included);
        std::ostringstream list;
        list << listHead;
        const std::string stamp = iso8601(benchNow.addingSeconds(-86'400));
        for (int i = 0; i < 10'000; ++i) {
            const bool local = i % 5 == 0;
            const std::string path = (local ? included : "/home/someone/Elsewhere/sub folder") +
                                     "/file-" + std::to_string(i) + ".txt";
            if (local) {
                std::ofstream(path) << "x";
                files.push_back(path);
            }
            std::string href = "file://";
            for (char c : path) {
                href += c == ' ' ? std::string("%20") : std::string(1, c);
            }
            writeBookmark(list, href, stamp, false);
        }
        list << "</xbel>\n";
        text = list.str();
        sources.listPath = folder.path() + "/recently-used.xbel";
        std::ofstream(sources.listPath) << text;
        sources.downloadsFolder = folder.path() + "/Downloads";
        query = RecentFileQuery{.cutoff = benchNow.addingSeconds(-30 * 86'400.0),
                                .allFiles = false,
                                .folders = {included}};
    }

    bench::TemporaryFolder folder;
    std::vector<std::string> files;
    std::string text;
    RecentFileSources sources;
    RecentFileQuery query;
};

// Reading the file, parsing it without handlers, and one statx per existing file.
double baseline(const ListFixture& fixture) {
    return bench::secondsOf([&] {
        std::ifstream in(fixture.sources.listPath, std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(in)), {});
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_Parse(parser, contents.data(), static_cast<int>(contents.size()), 1);
        XML_ParserFree(parser);
        for (const std::string& path : fixture.files) {
            struct statx status {};
            ::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC,
                    STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &status);
            benchmark::DoNotOptimize(status);
        }
    });
}

std::vector<MemoryRecord> convert(const ListFixture& fixture) {
    const std::atomic<bool> stop = false;
    const RecentFileMatches matches = RecentFileScan::read(fixture.sources, fixture.query, stop);
    std::vector<MemoryRecord> records;
    for (const IndexedFileObservation& observation : matches.observations) {
        std::vector<MemoryRecord> more =
            observation.records(fixture.query.cutoff, systemClock().now());
        std::move(more.begin(), more.end(), std::back_inserter(records));
    }
    return records;
}

void RecentFilesReadAndConvert(benchmark::State& state) {
    ListFixture fixture;
    bench::PairedRuns runs;
    std::size_t records = 0;
    for (auto _ : state) {
        const double time = bench::secondsOf([&] { records = convert(fixture).size(); });
        runs.add(time, baseline(fixture));
        state.SetIterationTime(time);
    }
    state.counters["list_MB"] = static_cast<double>(fixture.text.size()) / 1e6;
    state.counters["records"] = static_cast<double>(records);
    runs.report(state, "read", "baseline");
}
BENCHMARK(RecentFilesReadAndConvert)->UseManualTime()->Iterations(10);

// The main thread's share of one reading: the refresh of stored downloads and the merge of the
// new records into an archive of 10,000 download records.
void RecentFilesMainThreadMerge(benchmark::State& state) {
    ListFixture fixture;
    const std::vector<MemoryRecord> records = convert(fixture);
    MemoryArchive full;
    for (int i = 0; i < 10'000; ++i) {
        const std::string path = "/home/someone/Downloads/d-" + std::to_string(i) + ".zip";
        const Date date = benchNow.addingSeconds(-60.0 * i - 30);
        full.records.push_back(
            {.id = MemoryRecord::fileID(MemoryRecord::Kind::downloaded, path, date),
             .kind = MemoryRecord::Kind::downloaded,
             .timestamp = date,
             .title = "d-" + std::to_string(i) + ".zip",
             .path = path,
             .sourceURL = "https://example.org/d.zip",
             .observedAt = benchNow});
    }
    full.upsert({}, benchNow, 7);
    std::vector<double> times;
    for (auto _ : state) {
        std::vector<MemoryRecord> batch = records;
        // As the service does it: copy, merge, compare with what is published.
        const double time = bench::secondsOf([&] {
            std::vector<MemoryRecord> refreshed = full.downloadsUsedLater(batch);
            std::move(refreshed.begin(), refreshed.end(), std::back_inserter(batch));
            MemoryArchive next = full;
            next.upsert(std::move(batch), benchNow, 7);
            benchmark::DoNotOptimize(next == full);
        });
        times.push_back(time);
        state.SetIterationTime(time);
    }
    state.counters["new_records"] = static_cast<double>(records.size());
    state.counters["merge_median_ms"] = bench::medianAndWorst(times).median * 1e3;
    state.counters["merge_worst_ms"] = bench::medianAndWorst(times).worst * 1e3;
}
BENCHMARK(RecentFilesMainThreadMerge)->UseManualTime()->Iterations(10);

// A recent-files list of about 67 MB (100,000 bookmarks with two applications each) on a network
// mount, so that every bookmark matches without a statx: the heap's peak over reading and
// converting it, against the baseline of holding the file and its parsed bookmarks at once, the
// first step of reading it whole (target: peak ≤ 0.25× the baseline's).
void RecentFilesLargeListPeak(benchmark::State& state) {
    bench::TemporaryFolder folder("kestrune-recent-large");
    RecentFileSources sources{.listPath = folder.path() + "/recently-used.xbel",
                              .downloadsFolder = "",
                              .mountInfoPath = folder.path() + "/mountinfo"};
    std::ofstream(sources.mountInfoPath)
        << "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
           "90 22 0:50 / /net rw,relatime - nfs4 server:/export rw\n";
    std::size_t listBytes = 0;
    {
        std::ofstream list(sources.listPath);
        list << listHead;
        for (int i = 0; i < 100'000; ++i) {
            writeBookmark(list,
                          "file:///net/home/someone/Projects/project-" + std::to_string(i % 97) +
                              "/documents/file-" + std::to_string(i) + ".txt",
                          iso8601(benchNow.addingSeconds(-60.0 * i)), true);
        }
        list << "</xbel>\n";
        listBytes = static_cast<std::size_t>(list.tellp());
    }
    const RecentFileQuery query{.cutoff = benchNow.addingSeconds(-365 * 86'400.0)};
    double peak = 0;
    double baselinePeak = 0;
    std::size_t matches = 0;
    for (auto _ : state) {
        const std::atomic<bool> stop = false;
        bench::PeakMemory::resetPeak();
        const double time = bench::secondsOf([&] {
            const RecentFileMatches read = RecentFileScan::read(sources, query, stop);
            matches = read.count;
        });
        peak = static_cast<double>(bench::PeakMemory::peakAboveReset());
        state.SetIterationTime(time);

        bench::PeakMemory::resetPeak();
        {
            const Bytes whole = Files::readBounded(sources.listPath, RecentFileScan::maxListBytes);
            const RecentFilesList parsed = RecentFilesList::parse(
                std::string_view(reinterpret_cast<const char*>(whole.data()), whole.size()));
            benchmark::DoNotOptimize(parsed.entries.size());
        }
        baselinePeak = static_cast<double>(bench::PeakMemory::peakAboveReset());
    }
    state.counters["list_MB"] = static_cast<double>(listBytes) / 1e6;
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["baseline_peak_MB"] = baselinePeak / 1e6;
    state.counters["ratio"] = peak / baselinePeak;
}
BENCHMARK(RecentFilesLargeListPeak)->UseManualTime()->Iterations(2);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
