/*
 * Builds the application's windows for tests, with fakes in place of the shortcut, pasteboard,
 * appearance, notifications and GNOME Shell extensions. A test sets trayAvailable or
 * madeNotifications first, then calls make(), which creates the delegate, then the windows, and
 * starts the scenes. Afterwards it drives the model and inspects the windows, and reads the fakes
 * through plain pointers. Nothing but those two settings may be used before make().
 */
#pragma once

#include "app/model/DelegateTesting.h"
#include "app/program/ApplicationWindows.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/scenes/KestruneApp.h"
#include "support/FakeGlobalShortcut.h"
#include "support/RecordingPathServices.h"
#include "support/ScriptedAppearance.h"
#include "support/ScriptedGnomeShellExtensions.h"
#include "support/ScriptedNotifications.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestrune::testing {

// The program's windows on a delegate of fakes, built as main() builds them.
class ProgramWindowsTest : public ::testing::Test, protected DelegateFakes {
protected:
    ApplicationWindows&
    make(std::string identifier = std::string(AppDataLocation::betaIdentifier)) {
        AppDelegateParts made = parts();
        made.build.identifier = std::move(identifier);
        // The pointer to the fake is kept before ownership moves on. It stays null until the
        // delegate calls this factory.
        made.historySearch = [this](AppModel& model) {
            auto fake = std::make_unique<FakeGlobalShortcut>();
            shortcut = fake.get();
            return std::make_unique<HistorySearchController>(
                model, std::move(fake), std::make_unique<RecordingPasteboard>());
        };
        delegate = std::make_unique<AppDelegate>(std::move(made));
        // A test's own notifications are used up by this move, and the `notifications` pointer is
        // then left unset.
        std::unique_ptr<Notifications> shown = std::move(madeNotifications);
        if (!shown) {
            auto scripted = std::make_unique<ScriptedNotifications>();
            notifications = scripted.get();
            shown = std::move(scripted);
        }
        auto shell = std::make_unique<ScriptedGnomeShellExtensions>();
        gnome = shell.get();
        windows = std::make_unique<ApplicationWindows>(
            *delegate, std::make_unique<ScriptedAppearance>(), [this] { return trayAvailable; },
            nullptr, nullptr, std::move(shown), std::move(shell));
        windows->scenes().start();
        return *windows;
    }

    void TearDown() override {
        // The windows hold a reference to the delegate, so they go first.
        windows.reset();
        delegate.reset();
    }

    AppModel& model() const { return delegate->model(); }

    // The main window's menu with this title, if any.
    QMenu* menu(const QString& title) const {
        // Menu titles carry "&" before their access key, so "&File" is found as "File". The marker
        // is removed from a copy, and the action keeps its text.
        for (QAction* action : windows->scenes().mainWindow()->menuBar()->actions()) {
            if (action->menu() && QString(action->text()).remove('&') == title) {
                return action->menu();
            }
        }
        return nullptr;
    }

    // The item of the first menu with this text.
    QAction* firstMenuItem(const QString& text) const {
        // Requires a menu bar whose first entry has a menu; there is no check for an empty bar.
        QMenu* first = windows->scenes().mainWindow()->menuBar()->actions().at(0)->menu();
        for (QAction* action : first->actions()) {
            // As read, without the access key's marker.
            if (QString(action->text()).remove('&') == text) {
                return action;
            }
        }
        return nullptr;
    }

    // Read through a lambda at each question, so a later change is seen too.
    bool trayAvailable = false;
    // Notifications of a test's own; absent: scripted ones, kept in `notifications`.
    std::unique_ptr<Notifications> madeNotifications;
    // These three only observe: the objects belong to the windows or the delegate and are gone
    // after TearDown.
    ScriptedNotifications* notifications = nullptr;
    ScriptedGnomeShellExtensions* gnome = nullptr;
    FakeGlobalShortcut* shortcut = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<ApplicationWindows> windows;
};

} // namespace kestrune::testing
