#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One application that started or quit, as the desktop names it.
struct LaunchedApplication {
    // The desktop file ID without ".desktop" ("org.gnome.TextEditor"), when known.
    std::optional<std::string> id;
    // The desktop entry's name, when known.
    std::optional<std::string> name;
    // The desktop entry's file, when known.
    std::optional<std::string> path;
    // A regular application: shown in menus, not a background service.
    bool regular = false;
    // The desktop entry's Categories.
    std::vector<std::string> categories;
};

// Launches and quits of the user's applications. Signals come on the main thread.
class ApplicationLaunches : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Why launches cannot be seen on this desktop; absent when they can.
    virtual std::optional<std::string> unavailable() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void launched(const kestrune::LaunchedApplication& application);
    void quit(const kestrune::LaunchedApplication& application);
    // unavailable() changed, found out after the start.
    void availabilityChanged();
};

} // namespace kestrune
