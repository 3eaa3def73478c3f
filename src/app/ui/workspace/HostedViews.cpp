#include "app/ui/workspace/HostedViews.h"

#include "app/model/AppModel.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/AllowsQuitWhileOpen.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/workspace/FolderEventComparison.h"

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

// A stand-in of a view not built yet: its title, a note and, when given, a close control.
QWidget* placeholderPane(const QString& title, std::function<void()> close, QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setAutoFillBackground(true);
    tint(*pane, QPalette::Window, Theme::detailBackground);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(14, 14, 14, 14);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(title, pane);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(Typography::font(18, QFont::DemiBold));
    header->addWidget(heading, 1);
    if (close) {
        auto* button = new QToolButton(pane);
        button->setText(QStringLiteral("×"));
        button->setAutoRaise(true);
        button->setToolTip(QStringLiteral("Close"));
        button->setAccessibleName(QStringLiteral("Close"));
        QObject::connect(button, &QToolButton::clicked, pane, std::move(close));
        header->addWidget(button, 0, Qt::AlignTop);
    }
    column->addLayout(header);
    column->addWidget(new QLabel(QString::fromUtf8(notBuiltYet), pane));
    column->addStretch(1);
    return pane;
}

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

QWidget* HostedViews::placeholderMemoryHistory(AppModel&, WorkspaceDestination destination,
                                               QWidget* parent) {
    return new WorkspaceEmptyState(std::string(symbol(destination)),
                                   QString::fromStdString(std::string(displayTitle(destination))),
                                   "This history is shown here once its view is built.",
                                   Theme::accent, parent);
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

QWidget* HostedViews::placeholderExport(const HistoryExport&, Sheet& sheet) {
    return placeholderSheetContent(QStringLiteral("Export History"), sheet);
}

QWidget* HostedViews::placeholderEventDetail(AppModel&, const Event& event,
                                             EventDetailActions actions, QWidget* parent) {
    return placeholderPane(QString::fromStdString(event.displayTitle()), std::move(actions.close),
                           parent);
}

QWidget* HostedViews::placeholderMemoryInspector(AppModel&, const std::string&,
                                                 std::function<void()> close, QWidget* parent) {
    return placeholderPane(QStringLiteral("Memory"), std::move(close), parent);
}

QWidget* HostedViews::placeholderFolderInspector(AppModel&, const FolderEventComparison* comparison,
                                                 FolderInspectorActions actions, QWidget* parent) {
    const QString title = comparison ? QString::fromStdString(comparison->after.name)
                                     : QStringLiteral("Folder Sizes");
    return placeholderPane(title, std::move(actions.close), parent);
}

} // namespace kestrune
