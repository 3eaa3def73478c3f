#pragma once

#include "app/platform/RecentFiles.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace kestrune {

// The desktop's recent-files list ($XDG_DATA_HOME/recently-used.xbel) and the top level of the
// XDG download folder, watched with inotify. The list is replaced by a rename, so its folder is
// watched too and the file watch is armed again; changes are coalesced over `coalesceMs`. A
// folder that does not exist yet is waited for through its nearest existing parent: once it
// appears it is watched and read, while other changes of that parent are no change.
class XdgRecentFiles final : public RecentFiles {
    Q_OBJECT

public:
    static constexpr int defaultCoalesceMs = 3000;

    // The user's own list and download folder.
    static RecentFileSources userSources();

    explicit XdgRecentFiles(RecentFileSources sources, int coalesceMs = defaultCoalesceMs,
                            QObject* parent = nullptr);

    bool start(const RecentFileQuery& query) override;
    void stop() override;
    Reader reader() const override;

private:
    // Watches what exists of the sources, and the nearest existing parent of a missing folder;
    // true when it watches something it did not before.
    bool arm();
    void sourceChanged(const QString& path);

    const RecentFileSources sources_;
    RecentFileQuery query_;
    // Made at the first start and kept: see stop().
    QFileSystemWatcher* watcher_ = nullptr;
    bool watching_ = false;
    // Parents watched only until a missing source folder appears.
    QStringList waiting_;
    QTimer coalesce_;
};

} // namespace kestrune
