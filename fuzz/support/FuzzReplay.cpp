// Runs every seed of the folders (or files) given as arguments through a fuzz target once, so
// that the targets run in the ordinary test build without libFuzzer. A crash, a sanitizer report
// or an uncaught exception fails the run; so does an argument without any seed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> seedsIn(const std::filesystem::path& argument) {
    if (!std::filesystem::is_directory(argument)) {
        return {argument};
    }
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argument)) {
        if (entry.is_regular_file()) {
            seeds.push_back(entry.path());
        }
    }
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER-OR-FILE...\n", argv[0]);
        return 2;
    }
    for (int index = 1; index < argc; ++index) {
        const std::vector<std::filesystem::path> seeds = seedsIn(argv[index]);
        if (seeds.empty()) {
            std::fprintf(stderr, "no seeds in %s\n", argv[index]);
            return 1;
        }
        for (const auto& seed : seeds) {
            std::ifstream file(seed, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "cannot read %s\n", seed.c_str());
                return 1;
            }
            const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
            std::fprintf(stderr, "%s\n", seed.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
        }
        std::fprintf(stderr, "%zu seeds of %s replayed\n", seeds.size(), argv[index]);
    }
    return 0;
}
