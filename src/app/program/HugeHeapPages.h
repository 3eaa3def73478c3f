#pragma once

namespace kestrune {

// Asks the allocator to take the heap from the system in huge pages where the kernel offers them
// (transparent huge pages, given on request). The journal's records fill hundreds of megabytes
// that live until the process ends, and the kernel ends a process of 2 MB pages several times
// faster than one of 4 KB pages scattered over the years of a long run. Call before the journal
// is read; memory taken earlier stays as it is. Without the allocator (sanitizer builds, which
// keep their own) it does nothing.
void useHugeHeapPages();

// Whether useHugeHeapPages can take effect in this build.
bool heapCanUseHugePages();

} // namespace kestrune
