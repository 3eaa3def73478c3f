#include "app/ui/kit/SelectableText.h"

#include <QEvent>
#include <QLabel>

namespace kestrune {

namespace {

constexpr Qt::TextInteractionFlags selectable =
    Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

// Turns selection on at the first event that needs it, then leaves.
class SelectOnDemand final : public QObject {
public:
    explicit SelectOnDemand(QLabel& label) : QObject(&label), label_(label) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
            label_.removeEventFilter(this);
            // Before the label handles the event, so a press already starts a selection.
            label_.setTextInteractionFlags(selectable);
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLabel& label_;
};

} // namespace

void makeSelectableOnDemand(QLabel& label) {
    // No focus policy before then: a label that can take the focus builds its control at once.
    label.installEventFilter(new SelectOnDemand(label));
}

} // namespace kestrune
