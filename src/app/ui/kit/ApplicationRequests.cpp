#include "app/ui/kit/ApplicationRequests.h"

#include "app/platform/Translated.h"

#include <QAction>
#include <QWidget>

namespace kestrune {

ApplicationRequests& ApplicationRequests::shared() {
    static ApplicationRequests requests;
    return requests;
}

QAction* offerQuit(QWidget& window) {
    auto* quit = new QAction(translated("Quit Kestrune"), &window);
    // Ctrl+Q, the Quit command's key on Linux desktops, named outright: the standard key list
    // is empty on platforms without a desktop theme.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &ApplicationRequests::shared(),
                     &ApplicationRequests::quit);
    window.addAction(quit);
    return quit;
}

} // namespace kestrune
