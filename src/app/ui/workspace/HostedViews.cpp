#include "app/ui/workspace/HostedViews.h"

#include "app/model/AppModel.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/WorkspaceEmptyState.h"

namespace kestrune {

namespace {

std::vector<ChoiceOption> timeWindows(const AppModel& model) {
    std::vector<ChoiceOption> options;
    for (const auto& option : model.timeWindowOptions()) {
        options.push_back({option.identifier, option.title});
    }
    return options;
}

} // namespace

QWidget* HostedViews::standardTimeWindow(AppModel& model, QWidget* parent) {
    auto* menu = new CompactChoiceMenu("Time Window", timeWindows(model), parent);
    menu->setSelection(model.range());
    QObject::connect(menu, &CompactChoiceMenu::chosen, &model,
                     [&model](const std::string& range) { model.setRange(range); });
    QObject::connect(&model, &AppModel::rangeChanged, menu,
                     [menu, &model] { menu->setSelection(model.range()); });
    return menu;
}

QWidget* HostedViews::placeholderMemoryHistory(AppModel&, WorkspaceDestination destination,
                                               QWidget* parent) {
    return new WorkspaceEmptyState(std::string(symbol(destination)),
                                   QString::fromStdString(std::string(displayTitle(destination))),
                                   "This history is shown here once its view is built.",
                                   Theme::accent, parent);
}

} // namespace kestrune
