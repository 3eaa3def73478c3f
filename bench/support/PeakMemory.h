#pragma once

#include <cstddef>

namespace kestrune::bench {

// Heap use seen through operator new/delete in this process. `resetPeak` starts a new measurement
// from the bytes in use now; `peakAbove` is the highest use since then, less what was in use then.
class PeakMemory {
public:
    static void resetPeak();
    static std::size_t peakAboveReset();
    static std::size_t inUse();

    // Resident memory of the process from /proc: now, and its peak since the last reset (the
    // kernel's high-water mark, which resetResidentPeak sets back to what is resident now).
    static std::size_t resident();
    static std::size_t residentPeak();
    static void resetResidentPeak();
};

} // namespace kestrune::bench
