#include "app/ui/workspace/HostedViews.h"

#include "app/model/AppModel.h"
#include "app/ui/history/ExportHistoryView.h"
#include "app/ui/history/ImportHistoryView.h"
#include "app/ui/inspector/EventDetail.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/AllowsQuitWhileOpen.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/memory/MemoryHistoryView.h"
#include "app/ui/memory/MemoryInspector.h"
#include "app/ui/menubar/ObservationCoverageView.h"
#include "app/ui/menubar/SaveSnapshotView.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

std::vector<ChoiceOption> timeWindows(const AppModel& model) {
    std::vector<ChoiceOption> options;
    for (const auto& option : model.timeWindowOptions()) {
        options.push_back({option.identifier, option.title});
    }
    return options;
}

constexpr const char* notBuiltYet = "This view is shown here once it is built.";

QWidget* placeholderSheetContent(const QString& title, Sheet& sheet) {
    auto* content = new QWidget(&sheet);
    auto* column = new QVBoxLayout(content);
    auto* heading = new QLabel(title, content);
    heading->setFont(Typography::sheetTitle());
    column->addWidget(heading);
    column->addWidget(new QLabel(QString::fromUtf8(notBuiltYet), content));
    auto* done = new QPushButton(QStringLiteral("Close"), content);
    QObject::connect(done, &QPushButton::clicked, &sheet, &Sheet::reject);
    column->addWidget(done, 0, Qt::AlignRight);
    return content;
}

} // namespace

QWidget* HostedViews::standardTimeWindow(AppModel& model, QWidget* parent) {
    auto* menu = new CompactChoiceMenu("Time Window", timeWindows(model), parent);
    menu->setSelection(model.range());
    QObject::connect(menu, &CompactChoiceMenu::chosen, &model,
                     [&model](const std::string& range) { model.setRange(range); });
    QObject::connect(&model, &AppModel::rangeChanged, menu,
                     [menu, &model] { menu->setSelection(model.range()); });
    // The custom window's title names its number of days.
    QObject::connect(&model, &AppModel::customWindowDaysChanged, menu,
                     [menu, &model] { menu->setOptions(timeWindows(model)); });
    return menu;
}

HostedViews::MemoryHistoryMaker
HostedViews::standardMemoryHistory(std::optional<PathActionServices> paths) {
    return [paths](AppModel& model, WorkspaceDestination destination, QWidget* parent) {
        return new MemoryHistoryView(model, destination, paths, parent);
    };
}

HostedViews::MemoryInspectorMaker
HostedViews::standardMemoryInspector(std::optional<PathActionServices> paths) {
    return [paths](AppModel& model, const std::string& recordId, std::function<void()> close,
                   QWidget* parent) {
        return new MemoryInspector(model.memory(), recordId, std::move(close), paths, parent);
    };
}

HostedViews::SheetContent HostedViews::placeholderSheet(QString title, bool allowsQuit) {
    return [title, allowsQuit](AppModel&, Sheet& sheet) {
        QWidget* content = placeholderSheetContent(title, sheet);
        if (allowsQuit) {
            new AllowsQuitWhileOpen(content);
        }
        return content;
    };
}

QWidget* HostedViews::placeholderExport(std::shared_ptr<const HistoryExport>, Sheet& sheet) {
    return placeholderSheetContent(QStringLiteral("Export History"), sheet);
}

QWidget* HostedViews::standardEventDetail(AppModel& model, const Event& event,
                                          EventDetailActions actions, QWidget* parent) {
    EventDetail::Inputs inputs{event, model.latest(), model.isStateComparison(),
                               std::move(actions.inspectFolder), std::move(actions.close)};
    if (actions.paths) {
        inputs.services.emplace(*actions.paths);
    }
    return new EventDetail(std::move(inputs), parent);
}

QWidget* HostedViews::standardSaveSnapshot(AppModel& model, Sheet& sheet) {
    return new SaveSnapshotView(model, sheet);
}

QWidget* HostedViews::standardImport(AppModel& model, Sheet& sheet) {
    return new ImportHistoryView(model, sheet);
}

QWidget* HostedViews::standardCoverage(AppModel& model, Sheet& sheet) {
    return new ObservationCoverageView(model, sheet);
}

HostedViews::ExportContent HostedViews::standardExport(FilePanels& panels, FileSystem& files) {
    return [&panels, &files](std::shared_ptr<const HistoryExport> report, Sheet& sheet) {
        return new ExportHistoryView(std::move(report), sheet, panels, files);
    };
}

QWidget* HostedViews::standardFolderInspector(AppModel& model,
                                              const FolderEventComparison* comparison,
                                              FolderInspectorActions actions, QWidget* parent) {
    return new FolderInspectorView(model, comparison, std::move(actions.showAll),
                                   std::move(actions.close), parent);
}

} // namespace kestrune
