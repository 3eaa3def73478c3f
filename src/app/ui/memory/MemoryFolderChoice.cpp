/*
 * Adds and removes folders of the file history, each time by changing a copy of the settings and
 * handing it back to the history.
 */
#include "app/ui/memory/MemoryFolderChoice.h"

#include "app/model/MemoryHistory.h"
#include "app/platform/FilePanels.h"

#include <QPointer>

#include <algorithm>

namespace kestrune {

std::vector<std::string> withMemoryFolder(std::vector<std::string> folders, std::string path) {
    folders.push_back(std::move(path));
    // std::unique drops only equal neighbours, so the sort must come first.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

QCoro::Task<> chooseMemoryFolder(MemoryHistory& memory, FilePanels& panels) {
    // The history may be destroyed while the panel is open; the pointer is then null after the
    // wait.
    QPointer<MemoryHistory> service(&memory);
    OpenPanelRequest request;
    request.choose = OpenPanelRequest::Choose::folders;
    request.title = "Include Folder";
    request.prompt = "Include Folder";
    request.message = "Record recent-file metadata from this folder. File contents are not read.";
    QCoro::Task<std::vector<std::string>> asking = panels.choose(std::move(request));
    const std::vector<std::string> chosen = co_await asking;
    if (!service || chosen.empty()) {
        co_return;
    }
    // Read only after the wait, so settings changed while the panel was open are kept.
    MemorySettings settings = service->settings();
    settings.folders = withMemoryFolder(std::move(settings.folders), chosen.front());
    service->setSettings(settings);
}

void removeMemoryFolder(MemoryHistory& memory, const std::string& path) {
    MemorySettings settings = memory.settings();
    std::erase(settings.folders, path);
    memory.setSettings(settings);
}

} // namespace kestrune
