#pragma once

#include "app/ui/workspace/WorkspaceView.h"
#include "support/RecordingPathServices.h"
#include "support/ScriptedAppearance.h"
#include "support/TestHostedViews.h"

#include <QCoroTask>

#include <string>

namespace kestrune::bench {

// What the main window is given in a benchmark: path actions that are only recorded, a fixed
// appearance and computer name.
struct WindowServices {
    RecordingPathServices paths;
    ScriptedAppearance appearance;

    WorkspaceServices services() {
        WorkspaceServices made{paths.services(), appearance, hostedViews()};
        made.computerName = []() -> QCoro::Task<std::string> { co_return "Ada’s Laptop"; };
        return made;
    }
};

} // namespace kestrune::bench
