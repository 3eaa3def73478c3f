#include "app/ui/kit/AdaptiveTint.h"

#include <QEvent>
#include <QWidget>

namespace kestrune {
namespace {

// Lives as a child of the widget it tints.
class Tint final : public QObject {
public:
    Tint(QWidget& widget, QPalette::ColorRole role, Adaptive colour)
        : QObject(&widget), widget_(widget), role_(role), colour_(colour) {
        widget.installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        const QColor resolved = colour_.resolve(widget_);
        if (widget_.palette().color(role_) == resolved) {
            return;
        }
        // Only this role is set on the widget; the others keep following its window.
        QPalette own;
        own.setColor(role_, resolved);
        widget_.setPalette(own);
    }

    QWidget& widget_;
    QPalette::ColorRole role_;
    Adaptive colour_;
};

} // namespace

void tint(QWidget& widget, QPalette::ColorRole role, Adaptive colour) {
    new Tint(widget, role, colour);
}

} // namespace kestrune
