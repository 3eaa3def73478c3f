#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class StorageChartView;
struct FolderGrowth;

// "+1.2 GB · +12.5%": the growth, and its percent when the folder had a size to start from.
std::string growthText(const FolderGrowth& growth);

// The top of the Storage view: the chart of the home volume's free space, or of a folder opened
// from "Grew the most", the folders ranked by growth over the chart's range below it. Follows the
// storage history; a chosen point opens that capture in the timeline.
class StorageOverviewPane final : public QWidget {
    Q_OBJECT

public:
    explicit StorageOverviewPane(AppModel& model, QWidget* parent = nullptr);

    StorageChartView* chart() const { return chart_; }
    // The folder charted, or none for the volume's free space.
    const std::optional<std::string>& chartedFolder() const { return folder_; }
    void showFolder(std::optional<std::string> path);
    // The rows of "Grew the most", each a button that opens its folder's chart.
    QWidget* ranking() const { return ranking_; }
    // What scrolls: the chart and the folders below it.
    QScrollArea* scrollArea() const { return scroll_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshShown();
    void refreshRanking();

    AppModel& model_;
    std::optional<std::string> folder_;
    QScrollArea* scroll_ = nullptr;
    StorageChartView* chart_ = nullptr;
    QWidget* ranking_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    // A change of the storage history while hidden, laid out as the pane is shown next.
    bool stale_ = false;
};

} // namespace kestrune
