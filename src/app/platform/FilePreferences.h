#pragma once

#include "app/platform/Preferences.h"
#include "app/platform/SerialExecutor.h"
#include "core/platform/PreferencesStore.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The application's settings, kept in "$XDG_CONFIG_HOME/Kestrune/preferences.json" (by default
// ~/.config/Kestrune/preferences.json).
//
// The file is read once, when the object is made, on the calling thread: at start-up, before any
// window exists. Every change is then saved whole, in the background, through one serial executor
// in front of the PreferencesStore, so saves keep their order and the main thread never waits on
// the disk. A save that fails is logged and the values stay in memory; the next change tries again.
// An unreadable file is set aside (see PreferencesStore) and the store starts on defaults;
// `loadIssue` then holds the text that tells the user.
class FilePreferences final : public Preferences {
    Q_OBJECT

public:
    explicit FilePreferences(std::string path = defaultPath(), Clock& clock = systemClock(),
                             FileSystem& fs = FileSystem::real(), QObject* parent = nullptr);
    ~FilePreferences() override;

    // $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config", followed
    // by "Kestrune/preferences.json".
    static std::string defaultPath();

    const std::optional<std::string>& loadIssue() const { return loadIssue_; }

    // Completes once every change made so far is on disk (or failed to get there).
    QCoro::Task<> flush();

protected:
    void written(const std::string& key, bool changed) override;

private:
    FilePreferences(std::shared_ptr<PreferencesStore> store, QObject* parent);
    FilePreferences(std::shared_ptr<PreferencesStore> store, PreferencesStore::Loaded loaded,
                    QObject* parent);

    std::shared_ptr<PreferencesStore> store_;
    std::optional<std::string> loadIssue_;
    SerialExecutor saves_;
};

} // namespace kestrune
