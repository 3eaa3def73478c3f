#pragma once

#include "app/platform/FilePanels.h"

#include <deque>
#include <string>
#include <vector>

namespace kestrune {

// Open panels that return what the test scripted, one answer per panel, and keep every request.
// With no answer left a panel is cancelled.
class ScriptedFilePanels final : public FilePanels {
public:
    void answer(std::vector<std::string> paths) { answers_.push_back(std::move(paths)); }

    QCoro::Task<std::vector<std::string>> choose(OpenPanelRequest request) override {
        requests.push_back(std::move(request));
        std::vector<std::string> paths;
        if (!answers_.empty()) {
            paths = std::move(answers_.front());
            answers_.pop_front();
        }
        co_return paths;
    }

    std::vector<OpenPanelRequest> requests;

private:
    std::deque<std::vector<std::string>> answers_;
};

} // namespace kestrune
