#include "app/program/HugeHeapPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Whether the memory at `address` may lie in huge pages.
bool inHugePageMemory(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    for (const HugePageMemory& memory : hugePageMemory()) {
        if (memory.start <= wanted && wanted < memory.end) {
            return true;
        }
    }
    return false;
}

// Bytes of memory that may lie in huge pages and that no one has touched yet.
std::int64_t untouchedHugePageMemory() {
    std::int64_t untouched = 0;
    for (const HugePageMemory& memory : hugePageMemory()) {
        untouched += static_cast<std::int64_t>(memory.end - memory.start) - memory.residentBytes;
    }
    return untouched;
}

// Blocks of a megabyte each, as the journal's records take them, more than the memory taken
// before could hold: the last lies in memory taken from the system now. The blocks are kept, so
// that no memory given back is taken again.
const char* takeNewMemory(std::vector<std::unique_ptr<char[]>>& blocks) {
    constexpr std::size_t block = std::size_t(1) << 20;
    for (int i = 0; i < 96; ++i) {
        blocks.push_back(std::make_unique_for_overwrite<char[]>(block));
        std::memset(blocks.back().get(), 1, block);
    }
    return blocks.back().get();
}

// One flow in one process: the allocator's cache of memory given back would blur separate tests.
TEST(HugeHeapPagesTest, NewMemoryLiesInHugePagesWhileAskedForAndSettlingTouchesTheirRest) {
    if (!heapCanUseHugePages()) {
        GTEST_SKIP() << "this build keeps the sanitizers' allocator";
    }
    if (kernelHugePageSetting() != "madvise") {
        GTEST_SKIP() << "huge pages are not given on request here";
    }
    std::vector<std::unique_ptr<char[]>> blocks;
    setHeapInHugePages(true);
    EXPECT_TRUE(inHugePageMemory(takeNewMemory(blocks)));
    setHeapInHugePages(false);
    ASSERT_GT(untouchedHugePageMemory(), 0);

    settleHugeHeapPages();
    EXPECT_EQ(untouchedHugePageMemory(), 0);

    EXPECT_FALSE(inHugePageMemory(takeNewMemory(blocks)));
    EXPECT_EQ(untouchedHugePageMemory(), 0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
