#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace kestrune::bench {

// Times `run` once per iteration and reports the size of its last result as `counter`.
template <class Run> void timeCounted(benchmark::State& state, const char* counter, Run run) {
    std::size_t count = 0;
    for (auto _ : state) {
        const auto result = run();
        count = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters[counter] = static_cast<double>(count);
}

} // namespace kestrune::bench
