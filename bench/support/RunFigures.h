#pragma once

#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kestrune::bench {

// One figure per run of a benchmark, by name, stated as `<name>_median` and `<name>_worst`
// (times times `scale`: 1e3 for seconds stated in milliseconds, with `suffix` "_ms").
class RunFigures {
public:
    void add(const std::string& name, double value) { values_[name].push_back(value); }

    // The median of one figure, for ratios between figures.
    double median(const std::string& name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? 0 : medianAndWorst(found->second).median;
    }
    double worst(const std::string& name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? 0 : medianAndWorst(found->second).worst;
    }

    void report(benchmark::State& state, const std::string& name, double scale = 1,
                const std::string& suffix = "") const {
        const auto found = values_.find(name);
        if (found == values_.end()) {
            return;
        }
        const MedianAndWorst figures = medianAndWorst(found->second);
        state.counters[name + "_median" + suffix] = figures.median * scale;
        state.counters[name + "_worst" + suffix] = figures.worst * scale;
    }

    // Every figure, in seconds stated as milliseconds.
    void reportMilliseconds(benchmark::State& state) const {
        for (const auto& [name, values] : values_) {
            report(state, name, 1e3, "_ms");
        }
    }

private:
    std::map<std::string, std::vector<double>> values_;
};

// The median and the worst of several runs' turns, each clock on its own.
struct TurnFigures {
    Turn median;
    Turn worst;
};

inline TurnFigures turnFigures(const std::vector<Turn>& turns) {
    std::vector<double> walls;
    std::vector<double> processors;
    std::vector<double> slept;
    for (const Turn& turn : turns) {
        walls.push_back(turn.wall);
        processors.push_back(turn.processor);
        slept.push_back(turn.slept);
    }
    const MedianAndWorst wall = medianAndWorst(walls);
    const MedianAndWorst processor = medianAndWorst(processors);
    const MedianAndWorst sleep = medianAndWorst(slept);
    return {{wall.median, processor.median, sleep.median, 0},
            {wall.worst, processor.worst, sleep.worst, 0}};
}

// The turns of several runs, one per run, stated as reportTurn states one: `<name>_median` and
// `<name>_worst`, each on both clocks; a goal is judged on the worst run.
inline void reportTurns(benchmark::State& state, const std::string& name,
                        const std::vector<Turn>& turns, double goalMs = 0) {
    const TurnFigures figures = turnFigures(turns);
    reportTurn(state, name + "_median", figures.median);
    reportTurn(state, name + "_worst", figures.worst, goalMs);
}

} // namespace kestrune::bench
