#pragma once

#include "app/model/WorkspaceDestination.h"

#include <QWidget>

#include <functional>

namespace kestrune {

class AppModel;

// Makers of the views other parts of the window provide, so the content pane can be built and
// tested before they are. Each default is a stand-in until the real view lands.
struct HostedViews {
    // The time-window control of the history and memory headers.
    std::function<QWidget*(AppModel&, QWidget* parent)> timeWindow = standardTimeWindow;
    // The memory history view of the remembered files, downloads or clipboard.
    std::function<QWidget*(AppModel&, WorkspaceDestination, QWidget* parent)> memoryHistory =
        placeholderMemoryHistory;

    // A compact choice menu on the model's range.
    static QWidget* standardTimeWindow(AppModel& model, QWidget* parent);
    static QWidget* placeholderMemoryHistory(AppModel& model, WorkspaceDestination destination,
                                             QWidget* parent);
};

} // namespace kestrune
