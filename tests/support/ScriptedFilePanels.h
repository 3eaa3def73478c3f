#pragma once

#include "app/platform/FilePanels.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>
#include <optional>

#include <deque>
#include <string>
#include <vector>

namespace kestrune {

// Panels that return what the test scripted, one answer per panel, and keep every request. With no
// answer left a panel is cancelled. A save panel stays open while `holdSaves` is set, until
// finishSave answers it.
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

    void answerSave(std::optional<std::string> path) { saveAnswers_.push_back(std::move(path)); }

    QCoro::Task<std::optional<std::string>> save(SavePanelRequest request,
                                                 QWidget* owner) override {
        saveRequests.push_back(std::move(request));
        saveOwners.push_back(owner);
        if (holdSaves) {
            held_ = std::make_shared<QPromise<std::optional<std::string>>>();
            held_->start();
            QFuture<std::optional<std::string>> answered = held_->future();
            const std::optional<std::string> path = co_await answered;
            co_return path;
        }
        std::optional<std::string> path;
        if (!saveAnswers_.empty()) {
            path = std::move(saveAnswers_.front());
            saveAnswers_.pop_front();
        }
        co_return path;
    }

    // Whether a held save panel waits for its answer.
    bool saveOpen() const { return held_ && !held_->future().isFinished(); }
    void finishSave(std::optional<std::string> path) {
        held_->addResult(std::move(path));
        held_->finish();
    }

    std::vector<OpenPanelRequest> requests;
    std::vector<SavePanelRequest> saveRequests;
    std::vector<QWidget*> saveOwners;
    bool holdSaves = false;

private:
    std::deque<std::vector<std::string>> answers_;
    std::deque<std::optional<std::string>> saveAnswers_;
    std::shared_ptr<QPromise<std::optional<std::string>>> held_;
};

} // namespace kestrune
