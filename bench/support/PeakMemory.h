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
};

} // namespace kestrune::bench
