#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace kestrune {

class MemoryHistory;

// What the memory history records in this session: the kind of session (when the clipboard knows
// it), then each channel (launches, recent files, downloads, clipboard) with "Recorded" or "Not
// recorded" and, below, why not and what the desktop leaves out of it. Follows the history as it
// changes; the Activity History settings and the coverage sheet both show it.
class MemoryChannelList final : public QWidget {
    Q_OBJECT

public:
    explicit MemoryChannelList(const MemoryHistory& memory, QWidget* parent = nullptr);

    // The visible texts, in order.
    QStringList texts() const;

private:
    struct Row {
        QLabel* title;
        QLabel* state;
        QLabel* reason;
        QLabel* shortfall;
    };

    void refresh();

    const MemoryHistory& memory_;
    QLabel* session_;
    std::vector<Row> rows_;
};

} // namespace kestrune
