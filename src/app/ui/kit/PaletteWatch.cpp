/*
 * Runs a callback at once and again at each palette change, seen through an event filter that the
 * watched widget owns as its child.
 */
#include "app/ui/kit/PaletteWatch.h"

#include <QEvent>
#include <QWidget>

namespace kestrune {
namespace {

// Lives as a child of the widget it watches.
class PaletteWatch final : public QObject {
public:
    PaletteWatch(QWidget& widget, std::function<void()> apply)
        : QObject(&widget), apply_(std::move(apply)) {
        widget.installEventFilter(this);
        apply_();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            apply_();
        }
        // The event is not consumed, so the widget still handles its own palette change.
        return false;
    }

private:
    std::function<void()> apply_;
};

} // namespace

void whenPaletteChanges(QWidget& widget, std::function<void()> apply) {
    new PaletteWatch(widget, std::move(apply));
}

} // namespace kestrune
