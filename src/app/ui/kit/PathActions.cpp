/*
 * Hands a chosen menu action to the workspace, the preview or the pasteboard. Copying an event
 * needs the whole event, so `runEventAction` does that itself and passes the rest on with the
 * event's path; without a path those actions do nothing.
 */
#include "app/ui/kit/PathActions.h"

#include "app/platform/Pasteboard.h"
#include "app/platform/Workspace.h"
#include "app/ui/kit/PreviewPanel.h"

#include <QCoroTask>

namespace kestrune {

void runPathAction(EventAction action, const std::string& path, PathActionServices& services) {
    switch (action) {
    case EventAction::reveal: {
        // Runs on by itself; the workspace checks the item off the main thread.
        QCoro::Task<> reveal = services.workspace.showInFileManager(path);
        break;
    }
    case EventAction::preview:
        services.preview.show(path);
        break;
    case EventAction::copyPath:
        services.pasteboard.copyText(path);
        break;
    // A path alone holds no event to copy, so nothing happens here.
    case EventAction::copyEvent:
        break;
    }
}

void runEventAction(EventAction action, const Event& event, PathActionServices& services) {
    if (action == EventAction::copyEvent) {
        services.pasteboard.copyText(copiedEventText(event));
    } else if (event.path) {
        runPathAction(action, *event.path, services);
    }
}

} // namespace kestrune
