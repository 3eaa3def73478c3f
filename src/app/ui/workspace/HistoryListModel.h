#pragma once

#include "app/ui/workspace/HistoryRows.h"

#include <QAbstractListModel>

#include <optional>
#include <string>

namespace kestrune {

// The history list's rows: flattened once per published presentation, pointing into it (the
// presentation must outlive the rows until the next rebuild). The selected look comes from a
// role, so a selection change repaints only the two rows concerned.
class HistoryListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit HistoryListModel(QObject* parent = nullptr);

    void rebuild(const TimelinePresentation& presentation, FunctionRef<bool(const Event&)> include);
    // No rows, e.g. once the presentation they point into is replaced.
    void clear();
    void setSelectedId(std::optional<std::string> id);

    const HistoryRows& rows() const { return rows_; }
    int rowOf(std::string_view id) const { return rows_.rowOf(id); }
    const Event* eventAt(int row) const;

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void changed(std::string_view id);

    HistoryRows rows_;
    std::optional<std::string> selectedId_;
};

} // namespace kestrune
