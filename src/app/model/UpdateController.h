#pragma once

#include "app/platform/Updater.h"
#include "core/platform/PreferencesFile.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class Delays;

// What decides whether this build may update: its identifier and the update framework's
// public-key entry of its information list (absent on Linux).
struct UpdateBuildInfo {
    std::optional<std::string> identifier;
    std::optional<PreferenceValue> publicKeyEntry;

    // This build's identifier, without a public-key entry.
    static UpdateBuildInfo current();
};

// The program's side of the software-update framework: it decides whether this build may update,
// starts the updater once with itself as its delegate, mirrors the updater's three states and
// holds an update's relaunch while the model works. Bound to the main thread; every property
// announces only real changes. There is no stop: the updater lasts as long as the process.
class UpdateController final : public QObject, public UpdaterDelegate {
    Q_OBJECT

public:
    // The update feed of this processor architecture.
    static const std::string feed;

    // `captureBusy`: true while the application must not be relaunched. `delays` waits between
    // the busy tests of a held relaunch and must outlive the controller.
    UpdateController(std::function<bool()> captureBusy, UpdaterFactory makeUpdater,
                     UpdateBuildInfo build, Delays& delays, QObject* parent = nullptr);
    ~UpdateController() override;

    // Decides availability and starts the updater; does nothing once an updater is kept.
    void start();

    bool available() const { return available_; }
    bool connected() const { return connected_; }
    bool canCheck() const { return canCheck_; }
    bool automaticChecks() const { return automaticChecks_; }
    bool automaticDownloads() const { return automaticDownloads_; }
    // Why the updater could not start; never cleared.
    const std::optional<std::string>& error() const { return error_; }

    // The settings toggles write into the updater; the mirrors follow what it reports. Without an
    // updater nothing changes.
    void setAutomaticChecks(bool enabled);
    void setAutomaticDownloads(bool enabled);
    // The "Check for Updates…" command; nothing without an updater.
    void checkForUpdates();

    std::string feedAddress() const override;
    bool postponeRelaunch(std::function<void()> relaunch) override;

signals:
    void availableChanged();
    void connectedChanged();
    void canCheckChanged();
    void automaticChecksChanged();
    void automaticDownloadsChanged();
    void errorChanged();

private:
    // Throws the updater's error; the failed updater is dropped.
    void startUpdater();
    QCoro::Task<> relaunchWhenIdle(std::function<void()> relaunch);
    void setAvailable(bool available);
    void setConnected(bool connected);
    void setCanCheck(bool canCheck);
    void setAutomaticChecksMirror(bool enabled);
    void setAutomaticDownloadsMirror(bool enabled);

    std::function<bool()> captureBusy_;
    UpdaterFactory makeUpdater_;
    UpdateBuildInfo build_;
    Delays& delays_;
    std::unique_ptr<Updater> controller_;
    bool available_ = false;
    bool connected_ = false;
    bool canCheck_ = false;
    bool automaticChecks_ = false;
    bool automaticDownloads_ = false;
    std::optional<std::string> error_;
};

} // namespace kestrune
