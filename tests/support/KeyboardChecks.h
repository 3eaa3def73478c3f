#pragma once

#include "app/ui/kit/Theme.h"
#include "support/LayoutChecks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrune {

// What a person hears for a control: its accessible name, else its class.
inline QString spokenName(QWidget& control) {
    if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&control)) {
        const QString name = shown->text(QAccessible::Name);
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QString::fromLatin1(control.metaObject()->className());
}

// The controls Tab reaches in `window`, from the first of its focus chain, in the order it
// reaches them; each once. `window` must be the active window.
inline std::vector<QWidget*> tabStops(QWidget& window) {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    std::vector<QWidget*> stops;
    for (int presses = 0; presses < 400; ++presses) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : &window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || std::find(stops.begin(), stops.end(), now) != stops.end()) {
            break;
        }
        stops.push_back(now);
    }
    return stops;
}

inline std::vector<std::string> spokenNames(const std::vector<QWidget*>& controls) {
    std::vector<std::string> names;
    for (QWidget* control : controls) {
        names.push_back(spokenName(*control).toStdString());
    }
    return names;
}

// `control` and 4 pixels around it, where a field's frame draws its focus, as drawn on
// `background`.
inline QImage drawnOn(QWidget& control, QColor background) {
    QWidget* around = control.parentWidget() ? control.parentWidget() : &control;
    const QRect area =
        QRect(control.mapTo(around, QPoint()), control.size()).adjusted(-4, -4, 4, 4) &
        around->rect();
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawImage(0, 0, around->grab(area).toImage());
    return image;
}

// How much `control` shows that it has the focus: the strongest contrast between a pixel of it,
// or just around it, drawn focused and the same pixel drawn unfocused, on `background`.
inline double focusContrast(QWidget& control, QColor background) {
    control.clearFocus();
    const QImage unfocused = drawnOn(control, background);
    control.setFocus(Qt::TabFocusReason);
    const QImage focused = drawnOn(control, background);
    double strongest = 1;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            strongest =
                std::max(strongest, contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)));
        }
    }
    return strongest;
}

// Whether assistive tools need a name for what `item` is to tell it from its neighbours: every
// window, and every control a person can act on.
inline bool needsName(const QAccessibleInterface& item) {
    switch (item.role()) {
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
        return true;
    default:
        return item.state().focusable;
    }
}

// What assistive tools find wrong under `window` (itself included), through Qt's accessibility
// interfaces, each as its role, class and object name: a shown window or control without a
// name, or a description that is markup rather than the words it shows.
inline std::vector<std::string> accessibilityFaults(QWidget& window) {
    std::vector<std::string> faults;
    const auto describe = [](QAccessibleInterface& item) {
        const QObject* object = item.object();
        return "role " + std::to_string(int(item.role())) + " " +
               (object ? std::string(object->metaObject()->className()) + " \"" +
                             object->objectName().toStdString() + "\""
                       : std::string("(no object)"));
    };
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&window)};
    while (!pending.empty()) {
        QAccessibleInterface* item = pending.back();
        pending.pop_back();
        if (!item || !item->isValid() || item->state().invisible) {
            continue;
        }
        const bool named = !item->text(QAccessible::Name).trimmed().isEmpty();
        if ((needsName(*item) || item->object() == &window) && !named) {
            faults.push_back("nameless: " + describe(*item));
        }
        const QString description = item->text(QAccessible::Description);
        if (description.contains(QChar(0x2068)) || description.contains(QLatin1String("<qt"))) {
            faults.push_back("markup: " + describe(*item) + " " + description.toStdString());
        }
        for (int index = 0; index < item->childCount(); ++index) {
            pending.push_back(item->child(index));
        }
    }
    return faults;
}

} // namespace kestrune
