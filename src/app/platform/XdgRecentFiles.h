#pragma once

#include "app/platform/RecentFiles.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace kestrune {

// The desktop's recent-files list ($XDG_DATA_HOME/recently-used.xbel) and the top level of the
// XDG download folder, watched with inotify. The list is replaced by a rename, so its folder is
// watched too and the file watch is armed again; changes are coalesced over `coalesceMs`.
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
    void arm();
    void sourceChanged();

    const RecentFileSources sources_;
    RecentFileQuery query_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer coalesce_;
};

} // namespace kestrune
