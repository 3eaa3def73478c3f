#pragma once

#include "app/ui/kit/Sheet.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kestrune {

// A shown window with a sheet over it, for the tests of sheet contents; the keys go to the sheet
// as the person's keys would reach it from a control that does not take them.
struct SheetHost {
    SheetHost() {
        window.resize(800, 600);
        window.show();
        sheet = new Sheet(&window);
    }

    void pressKey(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet, &event);
    }

    QWidget window;
    Sheet* sheet = nullptr;
};

} // namespace kestrune
