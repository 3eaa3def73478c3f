#include "app/ui/kit/SymbolIcon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>

namespace kestrune {
namespace {

// Lives as a child of the button it draws for.
class SymbolIcon final : public QObject {
public:
    SymbolIcon(QAbstractButton& button, std::string name, qreal size, const Icons& icons)
        : QObject(&button), button_(button), name_(std::move(name)), size_(size), icons_(icons) {
        button.installEventFilter(this);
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
        button_.setIcon(QIcon(icons_.pixmap(name_, button_.palette().color(QPalette::WindowText),
                                            size_, button_.devicePixelRatioF())));
    }

    QAbstractButton& button_;
    std::string name_;
    qreal size_;
    const Icons& icons_;
};

} // namespace

void keepSymbolIcon(QAbstractButton& button, std::string name, qreal size, const Icons& icons) {
    new SymbolIcon(button, std::move(name), size, icons);
}

} // namespace kestrune
