#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class Sheet;
struct Snapshot;

// How many gaps and access reports the coverage sheet lists.
inline constexpr std::size_t coverageListLimit = 20;

// The last `limit` entries of a list kept oldest first, newest first.
template <class T>
std::vector<const T*> newestFirst(const std::vector<T>& list, std::size_t limit) {
    std::vector<const T*> shown;
    for (auto it = list.rbegin(); it != list.rend() && shown.size() < limit; ++it) {
        shown.push_back(&*it);
    }
    return shown;
}

// The coverage issues of a snapshot once each, in plain ascending text order.
std::vector<std::string> distinctIssues(const Snapshot& snapshot);

// The read-only report of what the recorded history can show and what it cannot: the latest
// observation with its timings and problems, the measured sizes, the scope notes, the fixed
// limits, and the gaps and access problems of the period the main window shows. Drawn afresh from
// the model at each change; its only actions open the settings and close the sheet.
class ObservationCoverageView final : public QWidget {
    Q_OBJECT

public:
    // `desktopIntegration`, when given, makes what the report shows of the desktop's integration
    // under the activity channels, at each drawing.
    ObservationCoverageView(AppModel& model, Sheet& sheet,
                            std::function<QWidget*(QWidget* parent)> desktopIntegration = {});

    QPushButton* doneButton() const { return done_; }
    QPushButton* settingsButton() const { return settings_; }
    // The visible texts of the report, in order (headings included).
    QStringList reportTexts() const;
    QWidget* report() const { return report_; }

private:
    void rebuild();

    AppModel& model_;
    std::function<QWidget*(QWidget* parent)> desktopIntegration_;
    QScrollArea* scroll_ = nullptr;
    QWidget* report_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* done_ = nullptr;
};

} // namespace kestrune
