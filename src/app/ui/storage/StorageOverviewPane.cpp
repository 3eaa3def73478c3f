#include "app/ui/storage/StorageOverviewPane.h"

#include "app/model/AppModel.h"
#include "app/platform/Translated.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/storage/StorageCaptureLink.h"
#include "app/ui/storage/StorageChartSeries.h"
#include "app/ui/storage/StorageChartView.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/DistinguishingNames.h"
#include "core/platform/Paths.h"
#include "core/storage/StorageGrowth.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

constexpr std::size_t rankedRows = 10;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// One folder of "Grew the most": its name at the leading edge, its growth at the trailing one,
// a button that opens the folder's chart.
class GrowthRow final : public QAbstractButton {
public:
    GrowthRow(QString name, QString growth, QWidget* parent)
        : QAbstractButton(parent), name_(std::move(name)), growth_(std::move(growth)) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(name_ + QStringLiteral(", ") + growth_);
    }

    QSize sizeHint() const override {
        return {240, fontMetrics().height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect area = rect().adjusted(4, 0, -4, 0);
        if (underMouse() || hasFocus()) {
            QColor hover = palette().color(QPalette::Highlight);
            hover.setAlphaF(hasFocus() ? 0.25 : 0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        const QFont digits = tabularDigits(font());
        const int growthWidth = QFontMetrics(digits).horizontalAdvance(growth_);
        painter.drawText(area.adjusted(0, 0, -growthWidth - 12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(name_, Qt::ElideMiddle,
                                                  std::max(0, area.width() - growthWidth - 12)));
        painter.setFont(digits);
        painter.setPen(Theme::secondaryText.resolve(*this));
        painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, growth_);
    }

private:
    QString name_;
    QString growth_;
};

} // namespace

std::string growthText(const FolderGrowth& growth) {
    std::string text = signedBytes(growth.bytes);
    if (growth.percent) {
        const double percent = *growth.percent;
        text += " · " + std::string(percent < 0 ? "−" : "+") +
                Formats::decimal(std::abs(percent), 1) + "%";
    }
    return text;
}

StorageOverviewPane::StorageOverviewPane(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    chart_ = new StorageChartView(this);
    chart_->setMinimumHeight(220);
    layout->addWidget(chart_);
    connect(chart_, &StorageChartView::captureChosen, this,
            [this](double date) { openCaptureAt(model_, Date(date)); });
    connect(chart_, &StorageChartView::rangeChanged, this, &StorageOverviewPane::refreshRanking);

    auto* heading = new QLabel(translated("Grew the most"), this);
    heading->setFont(Typography::heading());
    layout->addWidget(heading);
    ranking_ = new QWidget(this);
    rows_ = new QVBoxLayout(ranking_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    layout->addWidget(ranking_);

    StorageHistoryService& service = storageHistoryOf(model_);
    connect(&service, &StorageHistoryService::historyChanged, this, &StorageOverviewPane::refresh);
    refresh();
}

void StorageOverviewPane::showFolder(std::optional<std::string> path) {
    folder_ = std::move(path);
    refresh();
}

void StorageOverviewPane::refresh() {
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
        auto* row = new GrowthRow(qText(names[index]), qText(growthText(growth)), ranking_);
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
