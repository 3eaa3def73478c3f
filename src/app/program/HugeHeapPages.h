#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// Whether the allocator takes new memory from the system in huge pages, where the kernel offers
// them (transparent huge pages, given on request). The journal read at the start fills hundreds of
// megabytes that live until the process ends, and the kernel ends a process of 2 MB pages about
// twice as fast as one of 4 KB pages scattered over a long run. Later, a huge page costs the
// thread that first touches it the clearing of 2 MB at once, which the main thread would pay
// inside a turn, so the program asks for them only until the journal is loaded. Memory already
// taken stays as it is. Without the allocator (sanitizer builds, which keep their own) it does
// nothing.
void setHeapInHugePages(bool huge);

// Keeps what the program frees committed for its next allocations, instead of giving it back to
// the system a few milliseconds later. Each give-back holds the process's memory map while the
// kernel clears the pages, and each take-back changes the map, which waits for such a hold: a
// capture's main thread waited there inside its turns and faulted the same pages in again. The
// peak of a capture is about 6 % higher for it, and the resident memory after the journal's load
// about 1 %.
void keepFreedHeapCommitted();

// Faults in, on the calling thread, the memory of huge pages that no thread has touched yet, so
// that the main thread never clears 2 MB inside a turn later. Run it off the main thread once the
// program stops asking for huge pages: the allocator's last huge regions are mostly used by then.
void settleHugeHeapPages();

// Whether setHeapInHugePages can take effect in this build.
bool heapCanUseHugePages();

// The kernel's transparent huge page setting: "always", "madvise" (given on request) or "never".
std::string kernelHugePageSetting();

// A mapping of private memory, of no file, that may lie in huge pages (/proc/self/smaps).
struct HugePageMemory {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::int64_t residentBytes = 0;
};
std::vector<HugePageMemory> hugePageMemory();

} // namespace kestrune
