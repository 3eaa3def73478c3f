#include "app/program/HugeHeapPages.h"

#ifdef KESTRUNE_MIMALLOC
#include <mimalloc.h>
#endif

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>

namespace kestrune {

void setHeapInHugePages([[maybe_unused]] bool huge) {
#ifdef KESTRUNE_MIMALLOC
    mi_option_set_enabled(mi_option_large_os_pages, huge);
#endif
}

void keepFreedHeapCommitted() {
#ifdef KESTRUNE_MIMALLOC
    mi_option_disable(mi_option_allow_decommit);
#endif
}

void settleHugeHeapPages() {
    // Where every process gets huge pages, every thread's stack would be filled too.
    if (kernelHugePageSetting() != "madvise") {
        return;
    }
    // A huge page at a time: the kernel holds the process's map for the whole of one call, and
    // the main thread's next allocation that changes the map (the allocator committing memory, a
    // thread's stack) would wait for hundreds of megabytes to be cleared, tens of milliseconds.
    // Pages already there stay as they are; memory let go of meanwhile only fails its call.
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    for (const HugePageMemory& memory : hugePageMemory()) {
        for (std::uintptr_t start = memory.start; start < memory.end;) {
            const std::uintptr_t end = std::min(memory.end, (start / hugePage + 1) * hugePage);
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
            start = end;
        }
    }
}

bool heapCanUseHugePages() {
#ifdef KESTRUNE_MIMALLOC
    return true;
#else
    return false;
#endif
}

std::string kernelHugePageSetting() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(setting, line);
    const auto open = line.find('[');
    const auto close = line.find(']', open);
    return open == std::string::npos || close == std::string::npos
               ? "never"
               : line.substr(open + 1, close - open - 1);
}

std::vector<HugePageMemory> hugePageMemory() {
    std::vector<HugePageMemory> found;
    std::ifstream smaps("/proc/self/smaps");
    HugePageMemory mapping;
    bool privateMemory = false;
    const auto valueOf = [](const std::string& line, std::string_view key) {
        std::int64_t value = 0;
        std::istringstream(line.substr(key.size())) >> value;
        return value;
    };
    for (std::string line; std::getline(smaps, line);) {
        HugePageMemory read;
        char dash = 0;
        std::string access;
        std::string offset;
        std::string device;
        std::string inode;
        std::string file;
        std::istringstream header(line);
        if (header >> std::hex >> read.start >> dash >> read.end && dash == '-' &&
            header >> access >> offset >> device >> inode) {
            privateMemory = access == "rw-p" && inode == "0" && !(header >> file);
            mapping = read;
        } else if (constexpr std::string_view key = "Rss:"; line.starts_with(key)) {
            mapping.residentBytes = valueOf(line, key) * 1024;
        } else if (constexpr std::string_view key = "THPeligible:";
                   line.starts_with(key) && valueOf(line, key) == 1 && privateMemory) {
            found.push_back(mapping);
        }
    }
    return found;
}

} // namespace kestrune
