/*
 * Lays out the window's top row, with the brand at the left and the controls at the right, and
 * keeps the controls in step with the model. Clicks start work in the model or write a preference;
 * they do not change the buttons themselves. The model's signals lead back to refresh, which
 * passes the current values through toolbarState and applies the result. While a check runs, the
 * capture button's symbol is a turning ring: an icon set made for that button draws it, and a
 * hidden indicator supplies the angle.
 */
#include "app/ui/workspace/Toolbar.h"

#include "app/model/AppModel.h"
#include "app/model/ModelSignals.h"
#include "app/platform/Preferences.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AppearanceSwitch.h"
#include "app/ui/kit/BrandIcon.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/ActivityRingFrames.h"
#include "app/ui/workspace/CompactActivityIndicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kestrune {

namespace {

// refresh gives this name to the capture button, and RingIcons::paint recognises it. It must
// differ from the real symbol names, as those go on to the base icons.
constexpr std::string_view ringSymbol = "activity.indicator";

} // namespace

// The standard symbols, plus the turning ring in the capture button's symbol place.
class Toolbar::RingIcons final : public Icons {
public:
    // Both arguments are kept as references, so the base icons and the indicator must live as long
    // as this object is used for painting.
    RingIcons(const Icons& base, const CompactActivityIndicator& indicator)
        : base_(base), indicator_(indicator) {}

    void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& colour,
               qreal size) const override {
        if (name != ringSymbol) {
            base_.paint(painter, rect, name, colour, size);
            return;
        }
        // A box of 14 by 14 around the middle of the given place, whatever size was asked for:
        // with the centre at (20, 15) it runs from (13, 8) to (27, 22).
        const QRectF box(rect.center() - QPointF(7, 7), QSizeF(14, 14));
        ActivityRingFrames::shared().draw(painter, box, colour, indicator_.turn());
    }

private:
    const Icons& base_;
    const CompactActivityIndicator& indicator_;
};

Toolbar::Toolbar(AppModel& model, const Appearance& appearance, QWidget* parent, const Icons& icons)
    : QWidget(parent), model_(model), indicator_(new CompactActivityIndicator(appearance, this)) {
    // The indicator only supplies the turn; the capture button does the drawing, so the widget
    // itself stays out of sight.
    indicator_->hide();
    // Needs the indicator, and must exist before the capture button below, which takes it as its
    // icon set.
    ringIcons_ = std::make_unique<RingIcons>(icons, *indicator_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    auto* brand = new QWidget(this);
    brand->setFixedWidth(178);
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(8);
    brandRow->addWidget(new BrandIcon(22, brand, icons));
    auto* name = new QLabel(QStringLiteral("Kestrune"), brand);
    name->setFont(Typography::font(13, QFont::DemiBold));
    brandRow->addWidget(name);
    brandRow->addStretch(1);
    row->addWidget(brand);
    // Takes up the spare width and so pushes the controls to the right edge.
    row->addStretch(1);

    capture_ = new CompactToolbarButton(
        translated("Check Now"), "arrow.clockwise",
        {Theme::checkNowForeground, Theme::checkNowBackground, true, false}, this, *ringIcons_);
    capture_->setSymbolSpacing(6);
    // The title and symbol are only first values; the refresh at the end of the constructor
    // replaces them with those of the current recording mode.
    recording_ = new CompactToolbarButton(
        translated("Pause"), "pause", {Theme::storage, Theme::storageButtonBackground, true, false},
        this, icons);
    export_ = new CompactToolbarButton(
        translated("Export"), "square.and.arrow.up",
        {Theme::exportForeground, Theme::exportBackground, true, false}, this, icons);
    setPlainToolTip(*export_, translated("Export the events in this view"));
    export_->setAccessibleName(translated("Export history"));
    darkMode_ = new AppearanceSwitch(translated("Dark Mode"), true, appearance, this, icons);
    setPlainToolTip(*darkMode_, translated("Switch between Light Mode and Dark Mode"));
    for (QWidget* item :
         std::initializer_list<QWidget*>{capture_, recording_, export_, darkMode_}) {
        row->addWidget(item, 0, Qt::AlignVCenter);
    }

    connect(capture_, &QAbstractButton::clicked, this, [this] {
        // Runs on by itself; the capture reports its own failures through the model.
        QCoro::Task<> capture = model_.scan(false);
    });
    connect(recording_, &QAbstractButton::clicked, this, [this] {
        // The new mode is chosen from the model at the time of the click and not from the title
        // shown, so the button and the model cannot disagree on the direction.
        model_.setRecordingMode(model_.canRecord() ? RecordingMode::paused
                                                   : RecordingMode::recording);
    });
    connect(export_, &QAbstractButton::clicked, this, [this] {
        // Runs on after this handle goes; the sheet opens once the report is prepared.
        QCoro::Task<> exporting = model_.beginExport();
    });
    // Only the person's clicks write the setting; following the appearance writes nothing.
    connect(darkMode_, &QAbstractButton::clicked, this, [this](bool on) {
        // The setChecked call in refresh emits toggled but not clicked, which is why this handler
        // listens to clicked: otherwise each change of appearance would be written back as a
        // choice.
        model_.preferences().set("appearanceMode",
                                 PreferenceValue{std::string(appearanceModeFor(on))});
    });
    // Only the ring turns: the rest of the button, and what lies under it, stays painted.
    connect(indicator_, &CompactActivityIndicator::turned, capture_,
            [this] { capture_->update(capture_->symbolRect()); });
    // The shared frames report separately from the indicator, so the symbol is repainted for them
    // as well and need not wait for the next turn.
    connect(&ActivityRingFrames::shared(), &ActivityRingFrames::painted, capture_,
            [this] { capture_->update(capture_->symbolRect()); });

    connectBusyChanges(model_, this, &Toolbar::refresh,
                       {&AppModel::recordingModeChanged, &AppModel::presentationChanged,
                        &AppModel::isComparingChanged, &AppModel::exportReportChanged});
    // Sets the first state, since the connections above act only on later changes.
    refresh();
}

// Defined here, where RingIcons is a complete type: the unique_ptr cannot delete it where it is
// only declared.
Toolbar::~Toolbar() = default;

void Toolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dark mode switch and the ring's colour are both worked out from the toolbar's current
    // look, and no model signal need accompany a new palette.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

void Toolbar::refresh() {
    // The values are matched to the fields by position, and several are bools, so a swapped pair
    // would compile and show the wrong state.
    state_ = toolbarState({model_.isScanning(), model_.busy(), model_.canRecord(),
                           model_.canChangeRecording(), model_.presentation().events.empty(),
                           model_.isComparing(), model_.exportReport() != nullptr,
                           schemeOf(*this) == ColorScheme::dark});
    // Refers into state_, which keeps the texts alive for the rest of the method.
    const ToolbarState::Capture& capture = state_.capture;
    capture_->setText(capture.title);
    // During a check the ring takes the symbol's place; the next refresh after it puts the
    // ordinary symbol back.
    capture_->setSymbol(capture.checking ? std::string(ringSymbol) : capture.symbol);
    capture_->setDimsWhenDisabled(capture.dimsWhenDisabled);
    capture_->setEnabled(capture.enabled);
    setPlainToolTip(*capture_, capture.toolTip);
    // Tied to the same flag as the ring symbol, so the turning is asked for only while the ring is
    // the button's symbol.
    indicator_->setKeptTurning(capture.checking);
    // The ring's frames in the button's colour, painted before the first check shows them.
    ActivityRingFrames::shared().prepare(Theme::checkNowForeground.resolve(*capture_),
                                         capture_->devicePixelRatioF());

    recording_->setText(state_.recording.title);
    recording_->setSymbol(state_.recording.symbol);
    recording_->setEnabled(state_.recording.enabled);
    setPlainToolTip(*recording_, state_.recording.toolTip);

    export_->setEnabled(state_.exportEnabled);
    // Follows the scheme now in effect, so the switch also moves when the appearance changes by
    // other means than a click.
    darkMode_->setChecked(state_.darkModeOn);
}

} // namespace kestrune
