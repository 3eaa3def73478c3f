#include "app/platform/XdgRecentFiles.h"

#include "core/platform/Paths.h"
#include "core/platform/XdgUserDirs.h"

#include <QFileInfo>

#include <algorithm>

namespace kestrune {

RecentFileSources XdgRecentFiles::userSources() {
    const std::string home = Paths::home();
    return RecentFileSources{
        .listPath = Paths::appending(Paths::dataHome(), "recently-used.xbel"),
        .downloadsFolder = XdgUserDirs::downloadFolder(home, XdgUserDirs::configHome(home)),
    };
}

XdgRecentFiles::XdgRecentFiles(RecentFileSources sources, int coalesceMs, QObject* parent)
    : RecentFiles(parent), sources_(std::move(sources)) {
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(coalesceMs);
    connect(&coalesce_, &QTimer::timeout, this, &RecentFiles::changed);
}

bool XdgRecentFiles::start(const RecentFileQuery& query) {
    stop();
    query_ = query;
    if (watcher_ == nullptr) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, &XdgRecentFiles::sourceChanged);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                &XdgRecentFiles::sourceChanged);
    }
    watching_ = true;
    arm();
    const QStringList folders = watcher_->directories();
    const bool watching = std::any_of(folders.begin(), folders.end(),
                                      [this](const QString& f) { return !waiting_.contains(f); });
    // The first reading comes like a change, from the event loop.
    QMetaObject::invokeMethod(this, &RecentFiles::changed, Qt::QueuedConnection);
    return watching;
}

void XdgRecentFiles::stop() {
    coalesce_.stop();
    watching_ = false;
    waiting_.clear();
    // The watcher stays, without watches: closing its inotify descriptor waits in the kernel for
    // the watches' release (an SRCU grace period, up to 15 ms), which the main thread would
    // spend asleep. Removing a watch releases it later, without a wait.
    if (watcher_ != nullptr) {
        const QStringList held = watcher_->files() + watcher_->directories();
        if (!held.isEmpty()) {
            watcher_->removePaths(held);
        }
    }
}

bool XdgRecentFiles::arm() {
    if (watcher_ == nullptr || !watching_) {
        return false;
    }
    QStringList folders;
    QStringList waiting;
    for (const std::string& source : {Paths::parent(sources_.listPath), sources_.downloadsFolder}) {
        std::string existing = source;
        while (!existing.empty() && !QFileInfo(QString::fromStdString(existing)).isDir()) {
            const std::string up = Paths::parent(existing);
            existing = up == existing ? std::string() : up;
        }
        if (!existing.empty()) {
            folders.append(QString::fromStdString(existing));
            if (existing != source) {
                waiting.append(folders.back());
            }
        }
    }
    QStringList files;
    if (const QString list = QString::fromStdString(sources_.listPath);
        !sources_.listPath.empty() && QFileInfo::exists(list)) {
        files.append(list);
    }
    // A parent no longer waited on goes; what is wanted and not yet watched comes.
    for (const QString& held : watcher_->directories()) {
        if (!folders.contains(held)) {
            watcher_->removePath(held);
        }
    }
    bool added = false;
    const QStringList heldFolders = watcher_->directories();
    const QStringList heldFiles = watcher_->files();
    for (const QString& folder : folders) {
        added = (!heldFolders.contains(folder) && watcher_->addPath(folder)) || added;
    }
    for (const QString& file : files) {
        added = (!heldFiles.contains(file) && watcher_->addPath(file)) || added;
    }
    // A source folder that is also another's waiting parent is a source.
    waiting.removeIf([&folders, &waiting](const QString& folder) {
        return folders.count(folder) > waiting.count(folder);
    });
    waiting_ = std::move(waiting);
    return added;
}

void XdgRecentFiles::sourceChanged(const QString& path) {
    if (!watching_) {
        return;
    }
    // A list replaced by rename drops out of the watch; a missing folder may have appeared.
    const bool waited = waiting_.contains(path);
    if (!arm() && waited) {
        return;
    }
    if (!coalesce_.isActive()) {
        coalesce_.start();
    }
}

RecentFiles::Reader XdgRecentFiles::reader() const {
    return [sources = sources_, query = query_](const std::atomic<bool>& stop) {
        return RecentFileScan::read(sources, query, stop);
    };
}

} // namespace kestrune
