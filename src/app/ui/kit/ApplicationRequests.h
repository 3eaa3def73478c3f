#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace kestrune {

// Requests that travel across the application's windows without any of them knowing the others:
// a menu command or a button asks, whichever window is concerned answers. One per process.
class ApplicationRequests final : public QObject {
    Q_OBJECT

public:
    static ApplicationRequests& shared();

signals:
    // The Find command: the main window focuses its search field if it is open; nothing opens.
    void focusSearch();
    // Show the settings window (the sidebar's gear, the menu's settings item).
    void openSettings();
    // Show the one main window, raising it when it is already open.
    void openMainWindow();
    // Show the search panel (the bus's ShowSearch, for a desktop's own shortcut).
    void openSearch();
    // The Quit command from a window the menus cannot reach: an open sheet blocks its window's
    // menus and shortcuts. The command's own checks apply (a sheet may refuse it).
    void quit();

private:
    ApplicationRequests() = default;
};

// Gives `window` the Quit command's key (Ctrl+Q), as a request to quit(): a dialog modal to its
// window blocks that window's menus and keys, the Quit command's among them. Returns the action,
// which `window` owns.
QAction* offerQuit(QWidget& window);

} // namespace kestrune
