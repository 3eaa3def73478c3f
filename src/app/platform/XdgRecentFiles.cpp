#include "app/platform/XdgRecentFiles.h"

#include "core/platform/Paths.h"
#include "core/platform/XdgUserDirs.h"

#include <QFileInfo>

#include <cstdlib>

namespace kestrune {

RecentFileSources XdgRecentFiles::userSources() {
    const std::string home = Paths::home();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string configHome = config != nullptr && config[0] == '/'
                                       ? Paths::standardized(config)
                                       : Paths::appending(home, ".config");
    return RecentFileSources{
        .listPath = Paths::appending(Paths::dataHome(), "recently-used.xbel"),
        .downloadsFolder = XdgUserDirs::downloadFolder(home, configHome),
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
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &XdgRecentFiles::sourceChanged);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &XdgRecentFiles::sourceChanged);
    arm();
    const bool watching = !watcher_->directories().isEmpty();
    // The first reading comes like a change, from the event loop.
    QMetaObject::invokeMethod(this, &RecentFiles::changed, Qt::QueuedConnection);
    return watching;
}

void XdgRecentFiles::stop() {
    coalesce_.stop();
    delete watcher_;
    watcher_ = nullptr;
}

void XdgRecentFiles::arm() {
    if (watcher_ == nullptr) {
        return;
    }
    const QStringList files = watcher_->files();
    const QStringList folders = watcher_->directories();
    const auto watch = [this](const QStringList& held, const std::string& path) {
        const QString name = QString::fromStdString(path);
        if (!path.empty() && !held.contains(name) && QFileInfo::exists(name)) {
            watcher_->addPath(name);
        }
    };
    watch(folders, Paths::parent(sources_.listPath));
    watch(files, sources_.listPath);
    watch(folders, sources_.downloadsFolder);
}

void XdgRecentFiles::sourceChanged() {
    // A list replaced by rename drops out of the watch; a new download folder may have appeared.
    arm();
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
