#pragma once

#include "app/platform/Icons.h"
#include "app/ui/memory/FileHistorySort.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;

namespace kestrune {

class ClipboardHistoryRow;
class MemoryHistory;

// The rows of the clipboard list, the widget of its scroll area, made as they come near the view:
// a full clipboard history holds 200 clips, and making every row (and decoding every thumbnail)
// at once held the window for more than a second. A row not made yet counts with its estimated
// height; a made one with its own, and the rows in view keep their place when the heights above
// them change. Rows whose record did not change are kept across setRows(), so a keystroke makes
// only the rows it brings into view. Main thread only.
class ClipboardRowColumn final : public QWidget {
    Q_OBJECT

public:
    // `select`: a row was clicked, with its record id.
    ClipboardRowColumn(MemoryHistory& memory, std::function<void(const std::string& id)> select,
                       QScrollArea& area, const Icons& icons = standardIcons());

    // Shows these rows, in order; their records must stay valid until the next call.
    void setRows(const std::vector<MemoryRow>& rows, const std::optional<std::string>& selected);
    void setSelected(const std::optional<std::string>& id);
    // Makes the row of `id` if need be and scrolls the area to show it; while the area is hidden,
    // once it shows.
    void scrollTo(const std::string& id);
    // The rows made so far, in list order.
    std::vector<ClipboardHistoryRow*> madeRows() const;

    static constexpr int margin = 12;
    static constexpr int spacing = 6;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct Slot {
        // Kept apart: the record goes with its archive.
        std::string id;
        const MemoryRecord* record = nullptr;
        ClipboardHistoryRow* row = nullptr;
        int top = 0;
        int height = 0;
        // The width `height` was measured at; 0: not measured.
        int measuredWidth = 0;
        // The width and listing text scale `height` was estimated for while the row is not made;
        // -1: none. setRows() keeps it only for the same record of the same archive (the view
        // holds the archive its rows point into until new rows are set, so an address names one
        // record): another archive's record of that id may have changed.
        int estimatedWidth = -1;
        qreal estimatedScale = 0;
    };

    ClipboardHistoryRow* make(Slot& slot);
    // Measures what is not measured at the present width, estimates what is not made and not
    // estimated at the present width and scale down to a screen below the view (those further
    // down in later turns), places the rows and sizes the column; `keepInView`: the first row in
    // view stays where it stood. Nothing while the area is hidden.
    void arrange(bool keepInView = true);
    static bool estimated(const Slot& slot, int width, qreal scale);
    static void estimate(Slot& slot, int width, qreal scale);
    // Runs `step` in a later turn, once however often it is asked for before then; not while
    // the rows are arranged or the area is hidden.
    void inLaterTurn(bool& scheduled, void (ClipboardRowColumn::*step)());
    // Estimates some of the rows arrange() left, in a later turn, and arranges again.
    void estimateLater();
    void estimateSome();
    // Makes the rows in view and those within half a screen of it, a few now and the others in
    // later turns.
    void reveal();
    void makeLater();
    void makeSome();
    // Makes at most `limit` rows not made yet in view, or with `nearView` within half a screen
    // of it; returns how many it made.
    std::size_t makeRows(bool nearView, std::size_t limit);
    int rowWidth() const;

    MemoryHistory& memory_;
    std::function<void(const std::string&)> select_;
    QScrollArea& area_;
    const Icons& icons_;
    std::vector<Slot> slots_;
    std::optional<std::string> selected_;
    // A scroll asked for while the area was hidden.
    std::optional<std::string> scrollOnShow_;
    bool arranging_ = false;
    bool laterScheduled_ = false;
    bool estimateScheduled_ = false;
    static constexpr std::size_t rowsPerTurn = 4;
    static constexpr std::size_t estimatesPerTurn = 40;
};

} // namespace kestrune
