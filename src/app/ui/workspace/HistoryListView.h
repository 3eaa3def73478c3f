#pragma once

#include "app/ui/workspace/HistoryListModel.h"

#include <QListView>

#include <cstdint>

namespace kestrune {

class AppModel;
class EventRowDelegate;

// The day-grouped list of the history pane. A left press selects the event and takes focus;
// Up and Down step the selection through the visible events; every other key passes on.
class HistoryListView final : public QListView {
    Q_OBJECT

public:
    explicit HistoryListView(AppModel& model, QWidget* parent = nullptr);

    // Flattens the model's presentation again, keeping the top visible row in place.
    void rebuild();

    HistoryListModel& rows() { return rows_; }
    EventRowDelegate& delegate() { return *delegate_; }

    void keyboardSearch(const QString&) override {}

signals:
    // A right press on an event row.
    void eventMenuRequested(const kestrune::Event& event, QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void selectionChanged();
    void requestScrollToSelection();
    void updateRowWidth();

    AppModel& model_;
    HistoryListModel rows_;
    EventRowDelegate* delegate_;
    std::uint64_t scrollGeneration_ = 0;
};

} // namespace kestrune
