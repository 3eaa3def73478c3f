#include "app/ui/storage/StorageOverviewPane.h"

#include "app/model/AppModel.h"
#include "app/platform/Translated.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/ScrollColumnFit.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/storage/StorageCaptureLink.h"
#include "app/ui/storage/StorageChartSeries.h"
#include "app/ui/storage/StorageChartView.h"
#include "app/ui/storage/StorageGrowthRow.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/DistinguishingNames.h"
#include "core/platform/Paths.h"
#include "core/storage/StorageGrowth.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrune {

namespace {

constexpr std::size_t rankedRows = 10;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

std::string growthText(const FolderGrowth& growth) {
    const std::string change = signedBytes(growth.bytes);
    if (!growth.percent) {
        return change;
    }
    const double percent = *growth.percent;
    // TRANSLATORS: {change} is a size change, as "+1.2 GB"; {percent} the change in percent
    // with its sign, as "+12.5".
    return fillIn(translate("{change} · {percent}%"),
                  {{"change", change},
                   {"percent", std::string(percent < 0 ? "−" : "+") +
                                   Formats::decimal(std::abs(percent), 1)}});
}

StorageOverviewPane::StorageOverviewPane(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    // The whole pane scrolls: where the window is low, the chart keeps the height it needs and
    // the folders below it are scrolled to rather than squeezed out of reach.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    chart_ = new StorageChartView(content);
    layout->addWidget(chart_, 1);
    connect(chart_, &StorageChartView::captureChosen, this,
            [this](double date) { openCaptureAt(model_, Date(date)); });
    connect(chart_, &StorageChartView::rangeChanged, this, &StorageOverviewPane::refreshRanking);

    auto* heading = new QLabel(translated("Grew the most"), content);
    heading->setFont(Typography::heading());
    layout->addWidget(heading);
    ranking_ = new QWidget(content);
    rows_ = new QVBoxLayout(ranking_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    layout->addWidget(ranking_);
    scroll_->setWidget(content);
    // The chart takes what the folders leave; where that is too little, the pane scrolls whole.
    keepScrollColumnFitted(*scroll_, ColumnHeight::fillingArea);

    StorageHistoryService& service = storageHistoryOf(model_);
    connect(&service, &StorageHistoryService::historyChanged, this, &StorageOverviewPane::refresh);
    refresh();
}

QSize StorageOverviewPane::sizeHint() const {
    // All of it where there is room: the area alone would hold it to a few lines.
    return scroll_->widget()->sizeHint();
}

QSize StorageOverviewPane::minimumSizeHint() const {
    // The chart whole; what is below it scrolls.
    const QMargins margins = scroll_->widget()->layout()->contentsMargins();
    return {scroll_->widget()->minimumSizeHint().width(),
            chart_->minimumSizeHint().height() + margins.top() + margins.bottom()};
}

void StorageOverviewPane::showFolder(std::optional<std::string> path) {
    folder_ = std::move(path);
    refresh();
}

void StorageOverviewPane::setVisible(bool visible) {
    // Filled before it is shown, so that the pane is laid out once, with its rows.
    if (visible && std::exchange(stale_, false)) {
        refreshShown();
    }
    QWidget::setVisible(visible);
}

void StorageOverviewPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(stale_, false)) {
        refreshShown();
    }
}

void StorageOverviewPane::refresh() {
    // Ranking the folders and charting them is work for a person who looks: while the pane is
    // hidden, each capture would cost the main thread it for nothing.
    if (isHidden()) {
        stale_ = true;
        return;
    }
    refreshShown();
}

void StorageOverviewPane::refreshShown() {
    const auto history = storageHistoryOf(model_).history();
    if (folder_) {
        chart_->setSeries(qText(Paths::lastComponent(*folder_)),
                          StorageChart::folderPoints(*history, *folder_));
    } else if (const auto* volume = StorageChart::newestVolume(*history)) {
        chart_->setSeries(
            volume->name.empty()
                ? translated("Free space")
                // TRANSLATORS: {volume} is a volume's name, as "Data".
                : qText(fillIn(translate("Free space on {volume}"), {{"volume", volume->name}})),
            StorageChart::freeSpacePoints(*history, volume->identity));
    } else {
        chart_->setSeries(translated("Free space"), {});
    }
    refreshRanking();
}

void StorageOverviewPane::refreshRanking() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto history = storageHistoryOf(model_).history();
    if (history->captures.empty()) {
        return;
    }
    const Date since = StorageChart::rangeStart(history->captures.back().date, chart_->range());
    std::vector<FolderGrowth> ranked = grewTheMost(*history, since);
    ranked.resize(std::min(ranked.size(), rankedRows));
    std::vector<std::string> paths;
    for (const FolderGrowth& growth : ranked) {
        paths.push_back(growth.path);
    }
    // Folders that share a name ("build" in each project) read apart.
    const std::vector<std::string> names = distinguishingNames(paths, Paths::home());
    for (std::size_t index = 0; index < ranked.size(); ++index) {
        const FolderGrowth& growth = ranked[index];
        auto* row = new StorageGrowthRow(qText(names[index]), qText(growthText(growth)), ranking_);
        row->setToolTip(plainToolTip(qText(growth.path)));
        connect(row, &QAbstractButton::clicked, this,
                [this, path = growth.path] { showFolder(path); });
        rows_->addWidget(row);
    }
    if (folder_) {
        auto* back = new QPushButton(translated("Show Free Space"), ranking_);
        back->setFlat(true);
        connect(back, &QPushButton::clicked, this, [this] { showFolder(std::nullopt); });
        rows_->addWidget(back, 0, Qt::AlignLeft);
    }
}

} // namespace kestrune
