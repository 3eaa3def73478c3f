#include "app/program/HugeHeapPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Whether the kernel gives huge pages to memory that asks for them.
bool kernelOffersHugePages() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(setting, line) && line.find("[never]") == std::string::npos;
}

// The "THPeligible" value of the mapping that holds `address` in /proc/self/smaps.
std::string hugePageEligibility(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= wanted && wanted < end;
        } else if (constexpr std::string_view key = "THPeligible:";
                   inside && line.starts_with(key)) {
            std::istringstream value(line.substr(key.size()));
            std::string eligible;
            value >> eligible;
            return eligible;
        }
    }
    return "";
}

TEST(HugeHeapPagesTest, TheHeapTakenAfterwardsMayLieInHugePages) {
    if (!heapCanUseHugePages()) {
        GTEST_SKIP() << "this build keeps the sanitizers' allocator";
    }
    if (!kernelOffersHugePages()) {
        GTEST_SKIP() << "the kernel gives no transparent huge pages";
    }
    useHugeHeapPages();
    // Blocks of a megabyte each, as the journal's records take them, more than the memory taken
    // before could hold: the last lies in memory taken from the system now.
    constexpr std::size_t block = std::size_t(1) << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 96; ++i) {
        blocks.push_back(std::make_unique_for_overwrite<char[]>(block));
        std::memset(blocks.back().get(), 1, block);
    }
    EXPECT_EQ(hugePageEligibility(blocks.back().get()), "1");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
