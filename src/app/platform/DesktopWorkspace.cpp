#include "app/platform/Workspace.h"

#include "app/platform/BackgroundWork.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"

#include <QCoroDBusPendingCall>
#include <QCoroFuture>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QUrl>

namespace kestrune {
namespace {

// A file manager that does not answer within this time is treated as absent.
constexpr int showItemsTimeoutMilliseconds = 5000;

// Paths are bytes; percent-encoding them keeps names that are not UTF-8 exact.
QString fileUri(const std::string& path) {
    return QString::fromLatin1("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

} // namespace

DesktopWorkspace::DesktopWorkspace(QDBusConnection bus, OpenFolder openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder)) {
    if (!openFolder_) {
        openFolder_ = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
    }
}

QCoro::Task<> DesktopWorkspace::showInFileManager(std::string path) {
    // Nothing of this object is touched after the first wait: it may be gone by then.
    const OpenFolder openFolder = openFolder_;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUri(path)} << QString();
    QDBusPendingCall pending = bus_.asyncCall(call, showItemsTimeoutMilliseconds);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        co_return;
    }
    const std::string folder = Paths::parent(Paths::standardized(path));
    QFuture<bool> folderCheck =
        BackgroundWork::runOnFolders([folder] { return Files::isDirectory(folder); });
    const bool isFolder = co_await folderCheck;
    if (isFolder) {
        openFolder(QUrl(fileUri(folder)));
    }
}

} // namespace kestrune
