#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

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

// The first, the fastest and the mean iteration of a run, in seconds.
struct IterationTimes {
    double first = 0;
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
    bool timedOnce = false;
    for (auto _ : state) {
        before();
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        if (!timedOnce) {
            times.first = elapsed.count();
            timedOnce = true;
        }
        times.fastest = std::min(times.fastest, elapsed.count());
        total += elapsed.count();
    }
    if (state.iterations() > 0) {
        times.mean = total / static_cast<double>(state.iterations());
    }
    return times;
}

// Elapsed seconds of one call of `body`.
template <class Body> double secondsOf(Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs of a measured body paired with runs of its baseline, taken in turns so that both see the
// same load on a shared machine: the fastest of each, their ratio, and the median ratio of the
// pairs, which varies less when the machine is busy.
class PairedRuns {
public:
    void add(double measured, double baseline) {
        bestMeasured_ = std::min(bestMeasured_, measured);
        bestBaseline_ = std::min(bestBaseline_, baseline);
        ratios_.push_back(measured / baseline);
    }

    // Sets the counters <measured>_ms, <baseline>_ms, <measured>_vs_<baseline> and median_ratio.
    void report(benchmark::State& state, const std::string& measured, const std::string& baseline) {
        if (ratios_.empty()) {
            return;
        }
        std::ranges::sort(ratios_);
        state.counters[measured + "_ms"] = bestMeasured_ * 1e3;
        state.counters[baseline + "_ms"] = bestBaseline_ * 1e3;
        state.counters[measured + "_vs_" + baseline] = bestMeasured_ / bestBaseline_;
        state.counters["median_ratio"] = ratios_[ratios_.size() / 2];
    }

private:
    double bestMeasured_ = std::numeric_limits<double>::infinity();
    double bestBaseline_ = std::numeric_limits<double>::infinity();
    std::vector<double> ratios_;
};

} // namespace kestrune::bench
