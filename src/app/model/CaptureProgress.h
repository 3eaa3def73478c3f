#pragma once

#include <QObject>

#include <optional>
#include <string>

namespace kestrune {

// The stage text of the running capture, for the windows. Main thread only.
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

signals:
    void stageChanged();

private:
    std::optional<std::string> stage_;
};

} // namespace kestrune
