/*
 * Turns a timeline presentation into one flat Qt list of day headers and event rows, and answers
 * the view's and the delegate's queries from it. A rebuild refills the shared row store inside a
 * model reset; index, eventAt and data then hand out pointers kept in that store, so no row may be
 * read once the presentation is replaced until clear or rebuild has run. The selected id lives
 * apart from the rows, survives both calls and shows through a role.
 */
#include "app/ui/workspace/HistoryListModel.h"

#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/Formats.h"

namespace kestrune {

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

void HistoryListModel::rebuild(const TimelinePresentation& presentation,
                               FunctionRef<bool(const Event&)> include) {
    beginResetModel();
    // Refills rows_ in place, so it has to sit between the two reset calls: views drop their old
    // indexes before the pointers change.
    flattenHistory(presentation, include, rows_);
    endResetModel();
}

void HistoryListModel::clear() {
    // An already empty model sends no reset, sparing attached views a needless layout.
    if (rows_.rows.empty() && rows_.visibleEvents.empty()) {
        return;
    }
    beginResetModel();
    rows_.rows.clear();
    rows_.visibleEvents.clear();
    endResetModel();
}

void HistoryListModel::setSelectedId(std::optional<std::string> id) {
    if (id == selectedId_) {
        return;
    }
    // The new id is stored before either row is announced, so a view reading the selected role in
    // response sees the final state. Going from one shown event to another emits two single-row
    // changes; an id without a row emits none.
    std::optional<std::string> previous = std::exchange(selectedId_, std::move(id));
    if (previous) {
        changed(*previous);
    }
    if (selectedId_) {
        changed(*selectedId_);
    }
}

void HistoryListModel::changed(std::string_view id) {
    const int row = rowOf(id);
    if (row >= 0) {
        emit dataChanged(index(row), index(row), {EventRowRole::selected});
    }
}

const Event* HistoryListModel::eventAt(int row) const {
    // A press on no row arrives here as -1, the row of an invalid index. Null is also the answer
    // for a day header.
    if (row < 0 || row >= static_cast<int>(rows_.rows.size())) {
        return nullptr;
    }
    return rows_.rows[static_cast<std::size_t>(row)].event;
}

QModelIndex HistoryListModel::index(int row, int column, const QModelIndex& parent) const {
    // Asked for every row at each layout: the base checks through two more virtual calls.
    if (row < 0 || column != 0 || parent.isValid() || row >= static_cast<int>(rows_.rows.size())) {
        return {};
    }
    // The row's event rides in the index (see EventRowDelegate::setEventCarryingRows).
    return createIndex(row, column, rows_.rows[static_cast<std::size_t>(row)].event);
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.rows.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.rows.size())) {
        return {};
    }
    const HistoryRow& row = rows_.rows[static_cast<std::size_t>(index.row())];
    if (row.isHeader()) {
        switch (role) {
        case EventRowRole::event:
            // Zero is the null address, which tells a header from an event row.
            return QVariant::fromValue<quintptr>(0);
        case EventRowRole::headerDate:
        case EventRowRole::headerCount:
        case Qt::AccessibleTextRole: {
            const DayHeaderTexts texts = dayHeaderTexts(row);
            if (role == EventRowRole::headerDate) {
                return QString::fromStdString(texts.date);
            }
            if (role == EventRowRole::headerCount) {
                return QString::fromStdString(texts.count);
            }
            return QString::fromStdString(texts.date + ", " + texts.count);
        }
        default:
            return {};
        }
    }
    const Event& event = *row.event;
    switch (role) {
    case EventRowRole::event:
        // The address travels as an integer and holds only as long as the row does.
        return QVariant::fromValue(reinterpret_cast<quintptr>(&event));
    case EventRowRole::selected:
        // An empty selectedId_ equals no string, so without a selection every row answers false.
        return selectedId_ == event.id;
    case Qt::DisplayRole:
        return QString::fromStdString(event.displayTitle());
    case Qt::AccessibleTextRole: {
        std::string text = event.displayTitle() + ", " + event.displaySubtitle();
        const EventRowNotes notes = eventRowNotes(event);
        for (const auto& note : {notes.imported, notes.relatedChanges}) {
            if (note) {
                text += ", " + *note;
            }
        }
        return QString::fromStdString(text + ", " + Formats::shortTime(event.timestamp));
    }
    default:
        return {};
    }
}

} // namespace kestrune
