// The application inventory over 400 desktop entries with a dpkg database of 3,000 packages, its
// status file from the generator every benchmark that reads one shares.
//
// Two cases, each next to the plain listing and reading of the 400 entries, which is all the
// inventory needs besides the versions:
// - the database changed since the last capture (a package was upgraded: dpkg rewrote the status
//   file and the package's file list): the collector reads the status file, parses only the part
//   that differs from the one it last read, and reads the file lists of the packages whose status
//   changed. Its baseline reads the entries after the same upgrade, since the writes before each
//   run leave caches that cost a reader of 400 files about a third more (target ≤ 1.5×);
// - the database is unchanged: the collector reuses the index it kept. This is the inventory's
//   floor: its walk also looks at each entry's status and makes its record.
// The first inventory of a run reads every file list (DesktopInventoryFirstRead), next to the
// entries and the same files read with bare system calls.
#include "core/capture/ApplicationsCollector.h"
#include "core/platform/DesktopEntry.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "support/DpkgStatusGenerator.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int entryCount = 400;
constexpr int packageCount = 3000;
// Lines in each package's file list besides its desktop entry.
constexpr int filesPerPackage = 60;

// Sets the modification time of path, seconds after 1970.
void setModified(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct GeneratedDesktop {
    std::string root;
    std::string applications;
    std::string dpkg;
    // An hour ago: old enough for the collector to trust the database's stamp.
    std::time_t settled = std::time(nullptr) - 3600;

    GeneratedDesktop() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/kestrune-desktop-bench-XXXXXX";
        root = ::mkdtemp(pattern.data());
        applications = root + "/share/applications";
        dpkg = root + "/dpkg";
        Files::createDirectories(applications);
        Files::createDirectories(dpkg + "/info");
        for (int i = 0; i < packageCount; ++i) {
            writeList(i);
        }
        writeStatus(-1);
    }

    // Package `i`'s file list, and its desktop entry if it has one.
    void writeList(int i) const {
        const std::string& package = packages[static_cast<std::size_t>(i)].name;
        std::ofstream list(dpkg + "/info/" + packages[static_cast<std::size_t>(i)].infoName() +
                           ".list");
        list << "/.\n/usr\n/usr/share\n/usr/share/doc/" << package << "\n";
        for (int f = 0; f < filesPerPackage; ++f) {
            list << "/usr/lib/" << package << "/module" << f << ".so\n";
        }
        constexpr int step = packageCount / entryCount;
        if (i % step == 0 && i / step < entryCount) {
            const int e = i / step;
            const std::string entry = applications + "/app" + std::to_string(e) + ".desktop";
            list << entry << "\n";
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=App " << e
                                 << "\nName[de]=Anwendung " << e << "\nExec=app" << e
                                 << " %U\nIcon=app\nCategories=Utility;\n";
        }
    }

    // The status file with package `upgraded` at a newer version (none for -1), then new settled
    // stamps: the database reads as changed since the last capture.
    void writeStatus(int upgraded) {
        if (upgraded >= 0) {
            packages[static_cast<std::size_t>(upgraded)].version += "+" + std::to_string(upgrades);
        }
        std::ofstream(dpkg + "/status") << bench::dpkgStatusText(packages);
        --settled;
        setModified(dpkg + "/status", settled);
        setModified(dpkg + "/info", settled);
    }

    // One package upgraded as dpkg does it: its file list and the status file rewritten.
    void upgrade(int package) {
        ++upgrades;
        writeList(package);
        writeStatus(package);
    }

    // As the shared generator makes them: stanzas of a desktop's size, 58 % "Multi-Arch: same".
    std::vector<bench::DpkgPackage> packages = bench::dpkgPackages(packageCount);
    int upgrades = 1;
    // How often the database was moved to a new folder.
    int moves = 0;
    ~GeneratedDesktop() { Files::removeTree(root); }
};

GeneratedDesktop& tree() {
    static GeneratedDesktop made;
    return made;
}

// Calls each(name) for every visible entry of folder whose name ends in suffix.
template <class Each>
void listNamed(const std::string& folder, std::string_view suffix, Each each) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with('.') && name.ends_with(suffix)) {
            each(name);
        }
    }
    ::closedir(listing);
}

// The whole file into buffer with open, read and close alone; the byte count.
std::size_t readWhole(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t count = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (count <= 0) {
            break;
        }
        used += static_cast<std::size_t>(count);
    }
    ::close(fd);
    return used;
}

std::size_t bareEntries(const std::string& folder) {
    std::size_t found = 0;
    listNamed(folder, ".desktop", [&](std::string_view name) {
        const Bytes bytes = Files::readBounded(folder + "/" + std::string(name));
        const DesktopEntryGroup group = readDesktopEntryGroup(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        found += group.found ? 1 : 0;
    });
    return found;
}

std::size_t bareDatabase(const std::string& dpkg) {
    std::vector<char> buffer(64 * 1024);
    std::size_t bytes = 0;
    const std::string info = dpkg + "/info";
    listNamed(info, ".list", [&](std::string_view name) {
        bytes += readWhole(info + "/" + std::string(name), buffer);
    });
    return bytes + readWhole(dpkg + "/status", buffer);
}

ApplicationsCollector::Sources sourcesOf(const GeneratedDesktop& files) {
    ApplicationsCollector::Sources sources;
    sources.dpkgFolder = files.dpkg;
    sources.snapFolder = files.root + "/snap";
    sources.locale = "de_DE.UTF-8";
    return sources;
}

bool collectAll(benchmark::State& state, const GeneratedDesktop& files) {
    const auto result = ApplicationsCollector::collect({files.applications}, {}, systemClock(),
                                                       FileSystem::real(), sourcesOf(files));
    if (result.items.size() != entryCount || result.items[0].version == "Unknown version") {
        state.SkipWithError("the inventory missed part of the tree");
        return false;
    }
    benchmark::DoNotOptimize(result);
    return true;
}

void DesktopInventoryFirstReadBaseline(benchmark::State& state) {
    const GeneratedDesktop& files = tree();
    for (auto _ : state) {
        if (bareEntries(files.applications) != entryCount || bareDatabase(files.dpkg) == 0) {
            state.SkipWithError("the listing missed part of the tree");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}

// Another folder's database each time, so that nothing kept of an earlier read is reused.
void DesktopInventoryFirstReadCollector(benchmark::State& state) {
    GeneratedDesktop& files = tree();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string moved = files.root + "/dpkg-" + std::to_string(++files.moves);
        std::filesystem::rename(files.dpkg, moved);
        files.dpkg = moved;
        state.ResumeTiming();
        if (!collectAll(state, files)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}

// The baseline of the unchanged database.
void DesktopInventoryEntriesBaseline(benchmark::State& state) {
    const GeneratedDesktop& files = tree();
    for (auto _ : state) {
        if (bareEntries(files.applications) != entryCount) {
            state.SkipWithError("the listing missed part of the tree");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}

// One package upgraded between timed runs, as dpkg would, before each.
template <class Timed> void afterEachUpgrade(benchmark::State& state, Timed timed) {
    GeneratedDesktop& files = tree();
    collectAll(state, files); // keeps the index of the database as it stands
    int upgraded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.upgrade(upgraded);
        upgraded = (upgraded + 7) % packageCount;
        state.ResumeTiming();
        if (!timed(files)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}

// The baseline of the changed database: the same writes before each run leave the same caches.
void DesktopInventoryEntriesAfterUpgradeBaseline(benchmark::State& state) {
    afterEachUpgrade(state, [&](const GeneratedDesktop& files) {
        if (bareEntries(files.applications) != entryCount) {
            state.SkipWithError("the listing missed part of the tree");
            return false;
        }
        return true;
    });
}

void DesktopInventoryChangedDatabaseCollector(benchmark::State& state) {
    afterEachUpgrade(state,
                     [&](const GeneratedDesktop& files) { return collectAll(state, files); });
}

void DesktopInventoryUnchangedDatabaseCollector(benchmark::State& state) {
    const GeneratedDesktop& files = tree();
    collectAll(state, files); // keeps the index of the database as it stands
    for (auto _ : state) {
        if (!collectAll(state, files)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}

BENCHMARK(DesktopInventoryFirstReadBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(DesktopInventoryFirstReadCollector)->Unit(benchmark::kMillisecond);
BENCHMARK(DesktopInventoryEntriesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(DesktopInventoryEntriesAfterUpgradeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(DesktopInventoryChangedDatabaseCollector)->Unit(benchmark::kMillisecond);
BENCHMARK(DesktopInventoryUnchangedDatabaseCollector)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
