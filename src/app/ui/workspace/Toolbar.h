#pragma once

#include "app/platform/Icons.h"
#include "app/ui/workspace/ToolbarState.h"

#include <QWidget>

#include <memory>

namespace kestrune {

class AppModel;
class Appearance;
class AppearanceSwitch;
class CompactActivityIndicator;
class CompactToolbarButton;

// The row across the top of the main window: the brand, then at the trailing edge Check Now,
// Pause or Resume, Export and the Dark Mode switch. It keeps no state: every label and enabling
// follows the model and the window's appearance.
class Toolbar final : public QWidget {
    Q_OBJECT

public:
    Toolbar(AppModel& model, const Appearance& appearance, QWidget* parent = nullptr,
            const Icons& icons = standardIcons());
    ~Toolbar() override;

    ToolbarState state() const { return state_; }
    CompactToolbarButton* captureButton() const { return capture_; }
    CompactToolbarButton* recordingButton() const { return recording_; }
    CompactToolbarButton* exportButton() const { return export_; }
    AppearanceSwitch* darkModeSwitch() const { return darkMode_; }
    const CompactActivityIndicator* activityIndicator() const { return indicator_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    class RingIcons;

    void refresh();

    AppModel& model_;
    CompactActivityIndicator* indicator_;
    std::unique_ptr<RingIcons> ringIcons_;
    CompactToolbarButton* capture_ = nullptr;
    CompactToolbarButton* recording_ = nullptr;
    CompactToolbarButton* export_ = nullptr;
    AppearanceSwitch* darkMode_ = nullptr;
    ToolbarState state_{};
};

} // namespace kestrune
