/*
 * Builds the settings form from the sections preferencesSections() lists and keeps its controls in
 * step with the application model and a login-launch controller. User changes go to the model or
 * controller; their signals come back through refresh() and refreshLogin(), which redraw from
 * current values with the controls' signals blocked. Panes and sheets that belong to other parts
 * come in as maker functions in the inputs, and one left out simply leaves its place empty. The
 * constructor must make all sections before the first refresh, because refreshing uses their
 * widgets without null checks.
 */
#include "app/ui/settings/PreferencesView.h"

#include "app/activity/BatteryActivityMonitor.h"
#include "app/activity/ConnectionActivityMonitor.h"
#include "app/activity/EnvironmentActivityMonitor.h"
#include "app/model/AppDataLocation.h"
#include "app/model/AppModel.h"
#include "app/model/LoginLaunchController.h"
#include "app/platform/LoginItems.h"
#include "app/platform/SystemEvents.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/ReadingOrder.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/settings/BatteryHistorySettings.h"
#include "app/ui/settings/ConnectionHistorySettings.h"
#include "app/ui/settings/EnvironmentHistorySettings.h"
#include "app/ui/settings/PreferencesLogic.h"
#include "app/ui/settings/SettingsSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Puts a line break between lines but none after the last; an empty list gives an empty string.
QString joinedLines(const std::vector<std::string>& lines) {
    QStringList joined;
    for (const std::string& line : lines) {
        joined << qt(line);
    }
    return joined.join('\n');
}

// Steps the listing text size and shows it as the percentage its label gives, not in points.
class ListingSizeBox final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // The box's value stays a text size; only its display is a percentage, so one step up from 14,
    // shown as 108%, is 15, shown as 115%.
    QString textFromValue(int size) const override {
        return QString::number(listingPercentage(size)) + QLatin1Char('%');
    }

    int valueFromText(const QString& text) const override {
        const double percent = QString(text).remove(QLatin1Char('%')).trimmed().toDouble();
        return static_cast<int>(
            std::lround(percent / 100.0 * double(AppModel::minimumListingTextSize)));
    }

    // The stock check expects a plain whole number within the size range and would refuse text
    // such as "115%". The sign is removed from a copy, leaving what was typed untouched. Text that
    // is not a number yet, such as an emptied field, counts as Intermediate rather than Invalid,
    // so editing can go on.
    QValidator::State validate(QString& text, int&) const override {
        bool number = false;
        QString(text).remove(QLatin1Char('%')).trimmed().toDouble(&number);
        return number ? QValidator::Acceptable : QValidator::Intermediate;
    }
};

} // namespace

PreferencesView::PreferencesView(AppModel& model, PreferencesInputs inputs, QWidget* parent)
    : QWidget(parent), model_(model), inputs_(std::move(inputs)) {
    LoginItems* items = inputs_.loginItems;
    // A caller may supply its own login items; otherwise this view makes and owns an XDG autostart
    // entry, named for the application's identifier and pointing at the running executable.
    if (!items) {
        ownedLoginItems_ = std::make_unique<XdgAutostartLoginItems>(
            XdgAutostartLoginItems::entryPathFor(AppDataLocation::current().identifier),
            XdgAutostartLoginItems::runningExecutable());
        items = ownedLoginItems_.get();
    }
    loginLaunch_ = std::make_unique<LoginLaunchController>(*items);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    for (const PreferencesSection section : preferencesSections(bool(inputs_.updateSettings))) {
        // Stays null when a section has no maker or its monitor is of another type; the test after
        // the switch then skips it, and the panes below move up.
        QWidget* made = nullptr;
        switch (section) {
        case PreferencesSection::monitoredFolders:
            made = monitoredFoldersSection();
            break;
        case PreferencesSection::observation:
            made = observationSection();
            break;
        case PreferencesSection::recordingAndPrivacy:
            made = recordingSection();
            break;
        case PreferencesSection::memoryHistory:
            made = embedded(inputs_.memorySettings);
            break;
        case PreferencesSection::appUpdates:
            made = embedded(inputs_.updateSettings);
            break;
        case PreferencesSection::connectionHistory:
            // The pane needs the concrete monitor's signals and setters. If the model holds
            // another implementation, the cast gives null and the section is left out.
            if (auto* monitor =
                    dynamic_cast<ConnectionActivityMonitor*>(&model_.connectionMonitor())) {
                made = new ConnectionHistorySettings(*monitor, inputs_.systemEvents,
                                                     inputs_.wifiNames, this);
            }
            break;
        case PreferencesSection::additionalHistory:
            made = embedded(inputs_.additionalHistorySettings);
            break;
        case PreferencesSection::environmentHistory:
            if (auto* monitor =
                    dynamic_cast<EnvironmentActivityMonitor*>(&model_.environmentMonitor())) {
                made = new EnvironmentHistorySettings(*monitor, this);
            }
            break;
        case PreferencesSection::batteryHistory:
            if (auto* monitor = dynamic_cast<BatteryActivityMonitor*>(&model_.batteryMonitor())) {
                made = new BatteryHistorySettings(*monitor, this);
            }
            break;
        case PreferencesSection::readingAndTimeWindow:
            made = readingSection();
            break;
        case PreferencesSection::history:
            made = historySection();
            break;
        }
        if (made) {
            layout->addWidget(made);
        }
    }
    // Takes up the spare height, so the panes stay at the top instead of spreading out.
    layout->addStretch();
    // Comes after the loop, once all the panes are in the layout.
    followReadingOrder(*this);

    // Every signal leads to the same full refresh, as several controls depend on more than one of
    // these values. The list needs one common signal type, so a signal with other parameters has
    // to be connected separately.
    for (auto signal :
         {&AppModel::captureScheduleChanged, &AppModel::journalChanged,
          &AppModel::listingTextSizeChanged, &AppModel::recordingModeChanged,
          &AppModel::loadedChanged, &AppModel::isSavingChanged, &AppModel::isScanningChanged,
          &AppModel::isPreparingSnapshotChanged, &AppModel::isReadingImportChanged,
          &AppModel::saveSnapshotPresentedChanged, &AppModel::isCheckingRecommendedAccessChanged,
          &AppModel::folderManagerPresentedChanged, &AppModel::isManagingFoldersChanged}) {
        connect(&model_, signal, this, &PreferencesView::refresh);
    }
    for (auto signal : {&LoginLaunchController::statusChanged, &LoginLaunchController::errorChanged,
                        &LoginLaunchController::busyChanged}) {
        connect(loginLaunch_.get(), signal, this, &PreferencesView::refreshLogin);
    }
    if (inputs_.systemEvents) {
        connect(inputs_.systemEvents, &SystemEvents::applicationBecameActive, this,
                &PreferencesView::applicationBecameActive);
    }
    // Signals report only later changes, so both halves are filled in once here, after all the
    // widgets exist.
    refresh();
    refreshLogin();
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
PreferencesView::~PreferencesView() = default;

// An absent maker gives null, which callers take to mean that there is nothing to add.
QWidget* PreferencesView::embedded(const PaneMaker& maker) {
    return maker ? maker(this) : nullptr;
}

QWidget* PreferencesView::monitoredFoldersSection() {
    auto* section = new SettingsSection(translated("Monitored Folders"),
                                        SettingsSection::Header::heading, this);
    folders_ = new ActionButton(translated("Monitored Folders"), section);
    folders_->setObjectName("monitoredFolders");
    connect(folders_, &QAbstractButton::clicked, this, &PreferencesView::presentFolders);
    section->addRow(folders_);
    return section;
}

QWidget* PreferencesView::observationSection() {
    auto* section =
        new SettingsSection(translated("Observation"), SettingsSection::Header::heading, this);
    openAtLogin_ = new QCheckBox(translated("Open at Login"), section);
    openAtLogin_->setObjectName("openAtLogin");
    connect(openAtLogin_, &QCheckBox::toggled, this, [this](bool wanted) {
        // The switch shows what the system reports once the change has ended.
        QCoro::Task<> changing = loginLaunch_->setEnabled(wanted);
        // The task above is not awaited. This call puts the box back to what the controller
        // reports right now and disables it if the controller is busy; the controller's signals
        // bring the outcome later.
        refreshLogin();
    });
    section->addRow(openAtLogin_);

    loginError_ = new ErrorNote(section);
    section->addRow(loginError_);

    schedule_ = new QComboBox(section);
    schedule_->setObjectName("captureSchedule");
    // The raw value stored with each item identifies the schedule, while the title is only for
    // display. Translating or reordering the entries therefore does not change which schedule is
    // chosen.
    for (const CaptureSchedule schedule : allCaptureSchedules) {
        // The schedules' titles are marked for translation where they are named.
        schedule_->addItem(qt(translate(std::string(title(schedule)).c_str())),
                           qt(std::string(toRaw(schedule))));
    }
    // Connected after the items are added: the first item put into an empty combo box becomes
    // current and emits this signal, which would otherwise overwrite the model's schedule just by
    // building the form.
    connect(schedule_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const std::optional<CaptureSchedule> chosen =
            fromRaw<CaptureSchedule>(schedule_->itemData(index).toString().toStdString());
        if (chosen) {
            model_.setCaptureSchedule(*chosen);
        }
    });
    section->addRow(new QLabel(translated("Automatic captures"), section), schedule_);

    scheduleFooter_ = new SecondaryLabel(QString(), section);
    scheduleFooter_->setObjectName("scheduleFooter");
    section->addRow(scheduleFooter_);
    return section;
}

QWidget* PreferencesView::recordingSection() {
    auto* section = new SettingsSection(translated("Recording & Privacy"),
                                        SettingsSection::Header::plainTitle, this);
    recordingStatus_ = new QLabel(section);
    recordingStatus_->setTextFormat(Qt::PlainText);
    section->addRow(recordingStatus_);
    section->addRow(
        new SecondaryLabel(translated("Pause stops collection. Resuming starts a fresh "
                                      "observation; saved snapshot comparisons "
                                      "can still reveal net changes made during the interval."),
                           section));
    // The three embedded rows below are independent of each other; each is added only if its maker
    // is present and returns a widget.
    if (QWidget* controls = embedded(inputs_.recordingControls)) {
        section->addRow(controls);
    }
    if (QWidget* status = embedded(inputs_.searchShortcutStatus)) {
        section->addRow(status);
    }
    if (QWidget* gnome = embedded(inputs_.gnomeIntegration)) {
        section->addRow(gnome);
    }
    return section;
}

QWidget* PreferencesView::readingSection() {
    auto* section = new SettingsSection(translated("Reading & Time Window"),
                                        SettingsSection::Header::plainTitle, this);
    listingLabel_ = new QLabel(section);
    listingLabel_->setObjectName("listingTextLabel");
    listingSize_ = new ListingSizeBox(section);
    listingSize_->setObjectName("listingTextSize");
    // The label beside it says the size too; the control's own name is what it sets.
    listingSize_->setAccessibleName(translated("Listing text"));
    // The range is set before valueChanged is connected. A new spin box starts at 0, and raising
    // the minimum moves that value and emits the signal, which would otherwise store the minimum
    // as the user's text size.
    listingSize_->setRange(int(AppModel::minimumListingTextSize),
                           int(AppModel::maximumListingTextSize));
    listingSize_->setSingleStep(1);
    connect(listingSize_, &QSpinBox::valueChanged, this,
            [this](int size) { model_.setListingTextSize(size); });
    section->addRow(listingLabel_, listingSize_);
    // TRANSLATORS: the keys as your desktop names them.
    section->addRow(new SecondaryLabel(translated("Use Ctrl++ or Ctrl+− to resize timeline, file, "
                                                  "download, clipboard and search listings. "
                                                  "Ctrl+0 restores the default."),
                                       section));
    if (QWidget* control = embedded(inputs_.timeWindowControl)) {
        section->addRow(control);
    }
    section->addRow(
        new SecondaryLabel(translated("Time windows filter retained history. Saved snapshot "
                                      "comparisons use their own observation interval."),
                           section));
    return section;
}

QWidget* PreferencesView::historySection() {
    auto* section =
        new SettingsSection(translated("History"), SettingsSection::Header::heading, this);
    section->addRow(new SecondaryLabel(
        translated("Import available installation records from the last seven days."), section));
    import_ = new ActionButton(translated("Import Recent History"), section);
    import_->setObjectName("importRecentHistory");
    // The route is set first, so whatever the preview sets off already finds the import directed
    // to this window. Either callback may be absent.
    connect(import_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.routeImportHere) {
            inputs_.routeImportHere();
        }
        if (inputs_.previewImport) {
            inputs_.previewImport();
        }
    });
    section->addRow(import_);
    return section;
}

// Opens a sheet without waiting for it and runs `closed` once it finishes, whether accepted or
// rejected. `content` must not be empty, since calling an empty function throws; both callers
// check that first. The sheet deletes itself on closing, so the returned pointer is good only
// until then.
Sheet* PreferencesView::openSheet(const PaneMaker& content, std::function<void()> closed) {
    auto* sheet = new Sheet(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setContent(content(sheet));
    connect(sheet, &QDialog::finished, this, std::move(closed));
    sheet->open();
    return sheet;
}

void PreferencesView::presentFolders() {
    // A second click while the sheet is up does not open another one.
    if (folderSheet_ || !inputs_.folderManager) {
        return;
    }
    folderSheet_ = openSheet(inputs_.folderManager, [] {});
}

// Brings the sheet in line with `shown`; asking for the state it is already in does nothing. When
// the user closes the sheet, importSheet_ is still set, so the handler clears it and reports
// through importClosed.
void PreferencesView::showImportSheet(bool shown) {
    if (shown && !importSheet_ && inputs_.importSheet) {
        importSheet_ = openSheet(inputs_.importSheet, [this] {
            // A close asked for by the model is not reported back to it.
            if (std::exchange(importSheet_, nullptr) && inputs_.importClosed) {
                inputs_.importClosed();
            }
        });
    } else if (!shown && importSheet_) {
        // The pointer is cleared before reject(), because reject() emits finished at once. The
        // handler then finds null and stays silent; in the other order it would report this close
        // as the user's.
        std::exchange(importSheet_, nullptr)->reject();
    }
}

void PreferencesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The login entry can be changed outside the application, so it is read again on each showing.
    // The answer arrives through the controller's signals.
    QCoro::Task<> reading = loginLaunch_->refreshStatus();
}

void PreferencesView::applicationBecameActive() {
    // Covers a window that stayed open while the user changed the login entry elsewhere, when no
    // show event comes.
    QCoro::Task<> reading = loginLaunch_->refreshStatus();
    if (inputs_.resumePermissionSetup) {
        inputs_.resumePermissionSetup();
    }
}

// Reads everything anew from the model, so it may run at any time and in any order of signals,
// provided the sections exist.
void PreferencesView::refresh() {
    {
        // Without this, selecting the model's schedule would look like a user's choice and be sent
        // back to the model.
        const QSignalBlocker quiet(schedule_);
        // Looks the entry up by its stored raw value, not by position; a value not found gives -1,
        // which leaves nothing selected.
        schedule_->setCurrentIndex(
            schedule_->findData(qt(std::string(toRaw(model_.captureSchedule())))));
    }
    scheduleFooter_->setText(
        joinedLines(scheduleFooter(model_.captureSchedule(), model_.nextAutomaticCapture())));
    recordingStatus_->setText(qt(model_.recordingStatus()));
    {
        // Keeps setValue() from passing the model's size back through setListingTextSize().
        const QSignalBlocker quiet(listingSize_);
        listingSize_->setValue(int(model_.listingTextSize()));
    }
    listingLabel_->setText(qt(listingTextLabel(model_.listingTextSize())));
    // One copy of the flags serves both buttons, so they are judged on the same moment.
    const SettingsWorkState work = SettingsWorkState::of(model_);
    folders_->setEnabled(monitoredFoldersEnabled(work));
    import_->setEnabled(importRecentHistoryEnabled(work));
}

void PreferencesView::refreshLogin() {
    {
        // Here an unblocked setChecked() would do more than echo a value: it would start another
        // change of the login entry.
        const QSignalBlocker quiet(openAtLogin_);
        openAtLogin_->setChecked(loginLaunch_->enabled());
    }
    // Locked while a change is running, so a second click cannot start another one on top of it.
    openAtLogin_->setEnabled(!loginLaunch_->busy());
    loginError_->setError(loginLaunch_->error());
}

} // namespace kestrune
