#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The stage text of the running capture, in English as a capture stores its texts (the windows
// show it through shownCaptureText). Main thread only, except reporter().
class CaptureProgress : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<std::string>& stage() const { return stage_; }
    void setStage(std::optional<std::string> stage) {
        if (stage == stage_) {
            return;
        }
        stage_ = std::move(stage);
        emit stageChanged();
    }
    // The capture ended: its stage goes, and so does every text it reported that is still queued.
    void finish() {
        endings_->fetch_add(1);
        setStage(std::nullopt);
    }
    // A stage report for the capture's own thread. The text is stored on the main thread, unless
    // a capture ended between the report and its arrival: a late text would stay shown.
    std::function<void(std::string)> reporter() {
        return [progress = QPointer<CaptureProgress>(this), endings = endings_](std::string stage) {
            const std::uint64_t seen = endings->load();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [progress, endings, seen, stage = std::move(stage)]() mutable {
                    if (progress && endings->load() == seen) {
                        progress->setStage(std::move(stage));
                    }
                },
                Qt::QueuedConnection);
        };
    }

signals:
    void stageChanged();

private:
    std::optional<std::string> stage_;
    // Shared with the reports still queued, which may outlive this object.
    std::shared_ptr<std::atomic<std::uint64_t>> endings_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
};

} // namespace kestrune
