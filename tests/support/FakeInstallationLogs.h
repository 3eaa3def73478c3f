#pragma once

#include "core/history/InstallationLogs.h"

#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// Package logs held in memory. A generation that was not set does not exist.
class FakeInstallationLogs final : public InstallationLogs {
public:
    void set(Log log, int generation, std::string text) {
        texts_[{log, generation}] = std::move(text);
    }
    // Reading that generation throws the error.
    void fail(Log log, int generation, std::exception_ptr error) {
        failures_[{log, generation}] = std::move(error);
    }

    // Every generation read so far, in order.
    const std::vector<std::pair<Log, int>>& reads() const { return reads_; }

    std::optional<std::string> read(Log log, int generation, std::size_t) override {
        reads_.emplace_back(log, generation);
        if (const auto failure = failures_.find({log, generation}); failure != failures_.end()) {
            std::rethrow_exception(failure->second);
        }
        const auto text = texts_.find({log, generation});
        if (text == texts_.end()) {
            return std::nullopt;
        }
        return text->second;
    }

private:
    std::map<std::pair<Log, int>, std::string> texts_;
    std::map<std::pair<Log, int>, std::exception_ptr> failures_;
    std::vector<std::pair<Log, int>> reads_;
};

} // namespace kestrune
