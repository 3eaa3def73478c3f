/*
 * Draws one button that switches the model between recording and paused, and keeps its words in
 * step with the model. The constructor builds the button and connects the model's signals to
 * refresh, which reads the model anew. A press goes to toggle, which changes the model and leaves
 * the button alone; the new label comes back by way of recordingModeChanged.
 */
#include "app/ui/menubar/RecordingControls.h"

#include "app/model/AppModel.h"
#include "app/platform/Translated.h"

#include <QVBoxLayout>

namespace kestrune {

// The label names what a press will do, not the present state: while the model can record, it
// reads "Pause recording".
RecordingControlsLabel recordingControlsLabel(bool canRecord) {
    if (canRecord) {
        return {translated("Pause recording"), "pause"};
    }
    return {translated("Resume recording"), "play"};
}

RecordingControls::RecordingControls(AppModel& model, CompactButtonStyle style, QWidget* parent,
                                     const Icons& icons)
    : QWidget(parent), model_(model) {
    const RecordingControlsLabel label = recordingControlsLabel(model_.canRecord());
    button_ = new CompactToolbarButton(label.title, label.symbol, style, this, icons);
    button_->setObjectName("recordingControls");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, &RecordingControls::toggle);
    // Every flag behind canChangeRecording, and the mode.
    for (auto signal :
         {&AppModel::recordingModeChanged, &AppModel::loadedChanged, &AppModel::isSavingChanged,
          &AppModel::isPreparingSnapshotChanged, &AppModel::saveSnapshotPresentedChanged,
          &AppModel::isReadingImportChanged}) {
        connect(&model_, signal, this, &RecordingControls::refresh);
    }
    refresh();
}

void RecordingControls::refresh() {
    const RecordingControlsLabel label = recordingControlsLabel(model_.canRecord());
    button_->setText(label.title);
    button_->setSymbol(label.symbol);
    button_->setEnabled(model_.canChangeRecording());
    // The two titles differ in length, so the layout is told to ask for the button's size again.
    button_->updateGeometry();
}

void RecordingControls::toggle() {
    // Read again at the press: the mode may have changed since the label was drawn.
    model_.setRecordingMode(model_.canRecord() ? RecordingMode::paused : RecordingMode::recording);
}

} // namespace kestrune
