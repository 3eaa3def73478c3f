#pragma once

#include <QAccessible>
#include <QString>

namespace kestrune {

// Lets assistive tools reach every `Widget` through an `Interface` made from it when they ask,
// rather than through an accessible name set on each widget as it is built, which makes an
// accessible object for every one. Installs the factory once.
template <class Widget, class Interface> void useAccessibleInterface() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className == QLatin1String(Widget::staticMetaObject.className())) {
                    return new Interface(*static_cast<Widget*>(object));
                }
                return nullptr;
            });
        return true;
    }();
}

} // namespace kestrune
