#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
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

// Every benchmark runs at least this many times and states the median and the worst run: a
// person meets the worst run as often as any other, and the best says least of all.
constexpr int leastRuns = 5;

// The runs of the whole-program benchmarks that the outside series checks: `leastRuns`, or more
// with KESTRUNE_BENCH_RUNS=N, to narrow their medians enough to set them beside its figures.
inline int wholeProgramRuns() {
    const char* wanted = std::getenv("KESTRUNE_BENCH_RUNS");
    return std::max(leastRuns, wanted != nullptr ? std::atoi(wanted) : 0);
}

// The median and the largest of `values` (none: 0 and 0).
struct MedianAndWorst {
    double median = 0;
    double worst = 0;
};

inline MedianAndWorst medianAndWorst(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.back()};
}

// The first, the median, the worst and the mean iteration of a run, in seconds.
struct IterationTimes {
    double first = 0;
    double median = 0;
    double worst = 0;
    double mean = 0;
};

// Runs `body` once per iteration of a benchmark that uses manual time, timing it by hand;
// `before` runs untimed ahead of each one.
template <class Body, class Before = void (*)()>
IterationTimes timeIterations(
    benchmark::State& state, Body&& body, Before&& before = [] {}) {
    std::vector<double> elapsed;
    for (auto _ : state) {
        before();
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        elapsed.push_back(took.count());
    }
    IterationTimes times;
    if (elapsed.empty()) {
        return times;
    }
    times.first = elapsed.front();
    double total = 0;
    for (const double took : elapsed) {
        total += took;
    }
    times.mean = total / static_cast<double>(elapsed.size());
    const MedianAndWorst figures = medianAndWorst(std::move(elapsed));
    times.median = figures.median;
    times.worst = figures.worst;
    return times;
}

// Elapsed seconds of one call of `body`.
template <class Body> double secondsOf(Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs of a measured body paired with runs of its baseline, taken in turns so that both see the
// same load on a shared machine: the median and the worst of each, the ratio of the medians, and
// the median ratio of the pairs, which varies less when the machine is busy.
class PairedRuns {
public:
    void add(double measured, double baseline) {
        measured_.push_back(measured);
        baseline_.push_back(baseline);
        ratios_.push_back(measured / baseline);
    }

    // Sets the counters <measured>_median_ms, <measured>_worst_ms, the same of the baseline,
    // <measured>_vs_<baseline> (of the medians) and median_ratio.
    void report(benchmark::State& state, const std::string& measured, const std::string& baseline) {
        if (ratios_.empty()) {
            return;
        }
        const MedianAndWorst subject = medianAndWorst(measured_);
        const MedianAndWorst base = medianAndWorst(baseline_);
        state.counters[measured + "_median_ms"] = subject.median * 1e3;
        state.counters[measured + "_worst_ms"] = subject.worst * 1e3;
        state.counters[baseline + "_median_ms"] = base.median * 1e3;
        state.counters[baseline + "_worst_ms"] = base.worst * 1e3;
        state.counters[measured + "_vs_" + baseline] = subject.median / base.median;
        state.counters["median_ratio"] = medianAndWorst(ratios_).median;
    }

private:
    std::vector<double> measured_;
    std::vector<double> baseline_;
    std::vector<double> ratios_;
};

} // namespace kestrune::bench
