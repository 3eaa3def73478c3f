#pragma once

#include "core/journal/Event.h"
#include "core/platform/Date.h"

#include <QWidget>

#include <functional>
#include <string>

#include <unicode/timezone.h>

namespace kestrune {

// One result of the search panel: the compact event row on a rounded highlight that shows the
// selection. A click selects it, a double click opens it, and a context menu request asks
// `menu` for the event's menu at the global position given.
// Assistive tools see a button, selected while it is, whose press opens the event.
class SearchResultRow final : public QWidget {
    Q_OBJECT

public:
    // `clicked` is told whether the row is to be opened as well as selected.
    SearchResultRow(const Event& event, Date now, const icu::TimeZone& zone,
                    std::function<void(bool open)> clicked, std::function<void(QPoint)> menu,
                    QWidget* parent);

    const std::string& id() const { return id_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // Selects the row and opens its event, as a double click does.
    void open() { clicked_(true); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::string id_;
    std::function<void(bool)> clicked_;
    std::function<void(QPoint)> menu_;
    bool selected_ = false;
};

} // namespace kestrune
