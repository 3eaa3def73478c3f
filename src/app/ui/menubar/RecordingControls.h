#pragma once

#include "app/ui/kit/CompactToolbarButton.h"

#include <QWidget>

#include <string>

namespace kestrune {

class AppModel;

// The button's words and symbol for the mode the model publishes.
struct RecordingControlsLabel {
    QString title;
    std::string symbol;
};
RecordingControlsLabel recordingControlsLabel(bool canRecord);

// The one button that pauses or resumes recording, in the tray panel and in the settings window.
// It shows the model's mode, is disabled while the model refuses a change of mode, and on a
// press asks the model for the other mode. Main thread only.
class RecordingControls final : public QWidget {
    Q_OBJECT

public:
    RecordingControls(AppModel& model, CompactButtonStyle style, QWidget* parent = nullptr,
                      const Icons& icons = standardIcons());

    CompactToolbarButton& button() const { return *button_; }

private:
    void refresh();
    void toggle();

    AppModel& model_;
    CompactToolbarButton* button_;
};

} // namespace kestrune
