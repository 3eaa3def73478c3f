#pragma once

#include "app/platform/Pasteboard.h"
#include "app/platform/Workspace.h"
#include "app/ui/kit/PathActions.h"
#include "app/ui/kit/PreviewPanel.h"

#include <QFuture>
#include <QPromise>

#include <string>
#include <vector>

namespace kestrune {

// A clipboard that keeps what was copied, one entry per copy.
class RecordingPasteboard final : public Pasteboard {
public:
    void copyText(const std::string& text) override { copies.push_back(text); }
    std::vector<std::string> copies;
};

// A file manager that records the paths it was asked to show.
class RecordingWorkspace final : public Workspace {
public:
    QCoro::Task<> showInFileManager(std::string path) override {
        shown.push_back(std::move(path));
        co_return;
    }
    std::vector<std::string> shown;
};

// The services of the path actions, all recording; previews read nothing.
struct RecordingPathServices {
    RecordingWorkspace workspace;
    RecordingPasteboard pasteboard;
    PreviewPanel preview{[](std::string) {
        QPromise<PreviewContent> promise;
        promise.start();
        promise.addResult(PreviewContent{});
        promise.finish();
        return promise.future();
    }};

    PathActionServices services() { return {workspace, pasteboard, preview}; }
};

} // namespace kestrune
