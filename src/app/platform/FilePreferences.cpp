/*
 * Holds preferences whose values live in the base class and are saved as a whole in the
 * background. Each real change queues a snapshot on saves_, and flush() waits on that same queue.
 */
#include "app/platform/FilePreferences.h"

#include "app/platform/Log.h"
#include "core/platform/Error.h"
#include "core/platform/Paths.h"

#include <QCoroFuture>

#include <cstdlib>

namespace kestrune {

FilePreferences::FilePreferences(std::string path, Clock& clock, FileSystem& fs, QObject* parent)
    : FilePreferences(std::make_shared<PreferencesStore>(std::move(path), clock, fs), parent) {}

// The store is copied, not moved, into the first argument: the order of evaluation is open, and a
// move could empty it before load() is called.
FilePreferences::FilePreferences(std::shared_ptr<PreferencesStore> store, QObject* parent)
    : FilePreferences(store, store->load(), parent) {}

FilePreferences::FilePreferences(std::shared_ptr<PreferencesStore> store,
                                 PreferencesStore::Loaded loaded, QObject* parent)
    : Preferences(std::move(loaded.values), parent), store_(std::move(store)),
      loadIssue_(std::move(loaded.issue)) {
    if (loadIssue_) {
        qCWarning(logPreferences, "%s", loadIssue_->c_str());
    }
}

FilePreferences::~FilePreferences() = default;

std::string FilePreferences::defaultPath() {
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative value such as "conf" is ignored in favour of .config in the home
    // folder.
    const std::string configHome = configured && configured[0] == '/'
                                       ? std::string(configured)
                                       : Paths::appending(Paths::home(), ".config");
    return Paths::appending(configHome, "Kestrune/preferences.json");
}

QCoro::Task<> FilePreferences::flush() {
    // An empty job queued behind the saves; waiting for it covers them as long as saves_ runs its
    // jobs in order.
    QFuture<void> earlierSaves = saves_.run([] {});
    co_await earlierSaves;
}

void FilePreferences::written(const std::string&, bool changed) {
    if (!changed) {
        return;
    }
    (void)saves_.run([store = store_, values = values()] {
        try {
            // A save that fails with Error is only logged; the values stay in memory and go out
            // again with the next change.
            store->save(values);
        } catch (const Error& error) {
            qCWarning(logPreferences, "%s", englishMessage(error).c_str());
        }
    });
}

} // namespace kestrune
