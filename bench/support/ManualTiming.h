#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace kestrune::bench {

// A new folder under /tmp for a benchmark's files, removed with everything in it at the end.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The fastest and the mean iteration of a run, in seconds.
struct IterationTimes {
    double fastest = std::numeric_limits<double>::infinity();
    double mean = 0;
};

// Runs `body` once per iteration of a benchmark that uses manual time, timing it by hand;
// `before` runs untimed ahead of each one.
template <class Body, class Before = void (*)()>
IterationTimes timeIterations(
    benchmark::State& state, Body&& body, Before&& before = [] {}) {
    IterationTimes times;
    double total = 0;
    for (auto _ : state) {
        before();
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        times.fastest = std::min(times.fastest, elapsed.count());
        total += elapsed.count();
    }
    if (state.iterations() > 0) {
        times.mean = total / static_cast<double>(state.iterations());
    }
    return times;
}

} // namespace kestrune::bench
