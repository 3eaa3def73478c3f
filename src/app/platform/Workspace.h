#pragma once

#include <QCoroTask>
#include <QDBusConnection>

#include <functional>
#include <string>

class QUrl;

namespace kestrune {

// The desktop around the application: showing files in the file manager. It never runs or opens
// a file itself: a downloaded file could be a program.
class Workspace {
public:
    Workspace() = default;
    virtual ~Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Shows the item at path selected in the file manager; when no file manager answers, opens
    // the folder that holds it. Does nothing when that folder does not exist.
    virtual QCoro::Task<> showInFileManager(std::string path) = 0;
};

// Asks the file manager over D-Bus (org.freedesktop.FileManager1 ShowItems), else opens the
// holding folder with the desktop's default handler for folders.
class DesktopWorkspace final : public Workspace {
public:
    using OpenFolder = std::function<bool(const QUrl& folder)>;

    // `openFolder` defaults to QDesktopServices::openUrl.
    explicit DesktopWorkspace(QDBusConnection bus = QDBusConnection::sessionBus(),
                              OpenFolder openFolder = {});

    QCoro::Task<> showInFileManager(std::string path) override;

private:
    QDBusConnection bus_;
    OpenFolder openFolder_;
};

} // namespace kestrune
