/*
 * Builds the activity history section of the settings and keeps its controls in step with the
 * history service. A control that the user changes sends one small edit through change(), which
 * rewrites the service's settings and then calls refresh(). The same refresh() runs whenever the
 * service reports a change, so the controls show the service's state and hold none of their own,
 * apart from text still being typed. Folder rows are rebuilt only when the folder list differs
 * from the one last shown. Clearing the clipboard goes through a dialog that answers later, by
 * signal.
 */
#include "app/ui/memory/MemoryHistorySettings.h"

#include "app/model/MemoryHistory.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/Alert.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/RemovablePathRow.h"
#include "app/ui/memory/MemoryChannelList.h"
#include "app/ui/settings/SettingsSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kestrune {

// Searches the options in order and returns the position, which is also the item's position in the
// retention box. With the options 1, 7 and 30, 7 days gives 1, and 14 days gives -1, which leaves
// the box without a selection.
int clipboardRetentionIndex(std::int64_t days) {
    for (int index = 0; index < static_cast<int>(std::size(clipboardRetentionOptions)); ++index) {
        if (clipboardRetentionOptions[index].days == days) {
            return index;
        }
    }
    return -1;
}

// Creates the controls from top to bottom, connects them, and fills them last, because refresh()
// touches nearly every control and must not run before they exist. The service and the icons are
// kept as references, so both must outlive this widget.
MemoryHistorySettings::MemoryHistorySettings(MemoryHistory& memory, QWidget* parent,
                                             const Icons& icons)
    : QWidget(parent), memory_(memory), icons_(icons) {
    SettingsSection* section = SettingsSection::filling(*this, translated("Activity History"),
                                                        SettingsSection::Header::heading);
    channels_ = new MemoryChannelList(memory_, section);
    section->addRow(channels_);
    files_ = new QCheckBox(withoutShortcutMarkers(translate("Recent Files & Downloads")), section);
    section->addRow(files_);
    allFiles_ = new QCheckBox(translated("All recent files on this computer"), section);
    section->addRow(allFiles_);
    section->addRow(new SecondaryLabel(
        translated("Metadata from the desktop’s recent-files list and the download folder only; "
                   "inaccessible, unlisted and hidden files are excluded. First enable imports up "
                   "to 30 days; "
                   "later sessions and scope changes "
                   "record newly dated metadata without backfilling paused intervals. File "
                   "contents are not "
                   "read."),
        section));
    folders_ = new QWidget(section);
    auto* folderColumn = new QVBoxLayout(folders_);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    // The folder rows get a widget and layout of their own, so that emptying folderRows_ leaves
    // the include button below them in place.
    auto* rows = new QWidget(folders_);
    folderRows_ = new QVBoxLayout(rows);
    folderRows_->setContentsMargins(0, 0, 0, 0);
    folderColumn->addWidget(rows);
    include_ = new QPushButton(translated("Include Folder…"), folders_);
    folderColumn->addWidget(include_, 0, Qt::AlignLeft);
    section->addRow(folders_);

    apps_ =
        new QCheckBox(withoutShortcutMarkers(translate("Application launches & closes")), section);
    section->addRow(apps_);
    section->addRow(new SecondaryLabel(
        translated(
            "Records when applications launch and quit while Kestrune is recording. Switching "
            "applications and closing individual windows are not recorded."),
        section));
    clipboard_ = new QCheckBox(translated("Clipboard history (opt-in)"), section);
    section->addRow(clipboard_);
    section->addRow(new SecondaryLabel(
        translated(
            "Stored locally. Sensitive marked, transient, and auto-generated clipboard content is "
            "excluded. Unmarked secrets cannot be reliably recognized. Excluded apps apply to "
            "clipboard and application tracking."),
        section));
    unidentified_ = new QCheckBox(translated(unidentifiedTitle), section);
    section->addRow(unidentified_);
    section->addRow(new SecondaryLabel(translated(unidentifiedCaption), section));
    // Titled above the field: a placeholder alone is gone once the list has text.
    auto* excludedTitle =
        new QLabel(translated("Excluded application IDs or names, comma separated"), section);
    excluded_ = new QLineEdit(section);
    excludedTitle->setBuddy(excluded_);
    excluded_->setAccessibleName(translated("Excluded application IDs or names, comma separated"));
    section->addRow(excludedTitle);
    section->addRow(excluded_);
    retention_ = new QComboBox(section);
    retention_->setAccessibleName(translated("Clipboard retention"));
    // Items are added in the order of the options array. The handler below and
    // clipboardRetentionIndex() both rely on an item's index being the option's index.
    for (const RetentionOption& option : clipboardRetentionOptions) {
        const auto days = static_cast<unsigned long long>(option.days);
        // TRANSLATORS: {count} is a number of days, as "7".
        const std::string title = fillIn(translatePlural("{count} day", "{count} days", days),
                                         {{"count", std::to_string(option.days)}});
        retention_->addItem(QString::fromStdString(title), option.days);
    }
    section->addRow(new QLabel(translated("Clipboard retention"), section), retention_);
    section->addRow(new SecondaryLabel(
        translated("Pins survive time-based expiry. Clipboard storage is limited to 200 items / 20 "
                   "MB; other "
                   "activity to 30 days / 10,000 events. Pause suspends all new collectors."),
        section));
    clear_ = new QPushButton(translated("Clear Clipboard History…"), section);
    section->addRow(clear_);
    failure_ = new ErrorNote(section);
    section->addRow(failure_);

    // Each switch edits just its own field. The state is captured by value, and change() supplies
    // the other settings as the service holds them at that moment.
    connect(files_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](MemorySettings& s) { s.filesEnabled = on; }); });
    connect(allFiles_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](MemorySettings& s) { s.allIndexedFiles = on; }); });
    connect(apps_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](MemorySettings& s) { s.appsEnabled = on; }); });
    connect(clipboard_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](MemorySettings& s) { s.clipboardEnabled = on; }); });
    connect(unidentified_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](MemorySettings& s) { s.recordUnidentified = on; }); });
    // Stored once editing ends: a half-typed ID is never stored.
    connect(excluded_, &QLineEdit::editingFinished, this, [this] {
        // The text is passed on as typed, commas and spaces included; nothing is split or trimmed
        // here.
        change(
            [list = excluded_->text().toStdString()](MemorySettings& s) { s.excludedApps = list; });
    });
    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so showing
    // a stored value never writes it back. Choosing the third item gives index 2 and stores 30
    // days.
    connect(retention_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(std::size(clipboardRetentionOptions))) {
            const int days = clipboardRetentionOptions[index].days;
            change([days](MemorySettings& s) { s.clipboardDays = days; });
        }
    });
    connect(include_, &QPushButton::clicked, this, [this] {
        // Runs on by itself; the service checks that it is still there when the panel answers.
        QCoro::Task<> choosing = memory_.chooseFolder();
    });
    connect(clear_, &QPushButton::clicked, this, &MemoryHistorySettings::confirmClear);
    connect(&memory_, &MemoryHistory::changed, this, &MemoryHistorySettings::refresh);
    refresh();
}

// Edits a copy of the current settings and hands it over whole, so fields that the edit leaves
// alone keep their values. The closing refresh reads the service again, so the controls show what
// it now holds even if that differs from what was asked.
void MemoryHistorySettings::change(const std::function<void(MemorySettings&)>& edit) {
    MemorySettings settings = memory_.settings();
    edit(settings);
    memory_.setSettings(settings);
    refresh();
}

void MemoryHistorySettings::refresh() {
    const MemorySettings& settings = memory_.settings();
    // setChecked() emits toggled when the state changes, which would call change() and come back
    // here. A switch that is added must be in both this list and the one that unblocks.
    for (QCheckBox* box : {files_, allFiles_, apps_, clipboard_, unidentified_}) {
        box->blockSignals(true);
    }
    files_->setChecked(settings.filesEnabled);
    allFiles_->setChecked(settings.allIndexedFiles);
    apps_->setChecked(settings.appsEnabled);
    clipboard_->setChecked(settings.clipboardEnabled);
    unidentified_->setChecked(settings.recordUnidentified);
    for (QCheckBox* box : {files_, allFiles_, apps_, clipboard_, unidentified_}) {
        box->blockSignals(false);
    }
    // Equal text is left alone, since setText() moves the cursor to the end and drops the
    // selection and the undo history.
    if (excluded_->text().toStdString() != settings.excludedApps) {
        const QSignalBlocker quiet(excluded_);
        excluded_->setText(QString::fromStdString(settings.excludedApps));
    }
    {
        const QSignalBlocker quiet(retention_);
        retention_->setCurrentIndex(clipboardRetentionIndex(settings.clipboardDays));
    }
    // The folders have no bearing on the scope of all recent files, so their list is hidden then.
    // Its rows are still kept up to date below.
    folders_->setVisible(!settings.allIndexedFiles);
    // The comparison covers order as well as content. Other changes of the settings leave the
    // existing rows, and any focus in them, untouched.
    if (settings.folders != shownFolders_) {
        shownFolders_ = settings.folders;
        refreshFolders();
    }
    failure_->setError(memory_.failure());
}

void MemoryHistorySettings::refreshFolders() {
    removeRowsLater(*folderRows_);
    QWidget* list = folderRows_->parentWidget();
    for (const std::string& path : shownFolders_) {
        // The callback holds its own copy of the path, because shownFolders_ is replaced when the
        // list changes. It only tells the service; the row goes once a refresh finds the folder
        // missing from the settings.
        QWidget* row = removablePathRow(
            path, translated("Stop observing this folder"),
            // TRANSLATORS: {path} is a folder's path, as "/home/ada/Projects".
            QString::fromStdString(fillIn(translate("Stop observing {path}"), {{"path", path}})),
            [this, path] { memory_.removeFolder(path); }, icons_, list);
        row->setObjectName("folderRow");
        // Kept on the row so that folderRows() can read the path back from the widget itself.
        row->setProperty("path", QString::fromStdString(path));
        folderRows_->addWidget(row);
    }
}

std::vector<std::string> MemoryHistorySettings::folderRows() const {
    std::vector<std::string> paths;
    for (int i = 0; i < folderRows_->count(); ++i) {
        // isHidden() concerns the row itself, not its parents, so rows still count while the
        // folder list or the whole section is off screen.
        if (QWidget* row = folderRows_->itemAt(i)->widget(); row && !row->isHidden()) {
            paths.push_back(row->property("path").toString().toStdString());
        }
    }
    return paths;
}

void MemoryHistorySettings::confirmClear() {
    // One confirmation at a time: a second request while the dialog is open does nothing.
    if (confirmation_) {
        return;
    }
    confirmation_ =
        makeAlert(QMessageBox::Warning, translated("Clear Clipboard History"),
                  translated("Delete all saved clipboard items, including pins?"), this);
    QPushButton* cancel =
        addAlertButton(*confirmation_, translated("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = addAlertButton(*confirmation_, translated("Delete Clipboard History"),
                                         QMessageBox::DestructiveRole);
    // Return must not delete everything: the harmless choice is the default.
    confirmation_->setDefaultButton(cancel);
    confirmation_->setEscapeButton(cancel);
    // The dialog deletes itself on closing, and the QPointer then becomes null, so a dismissal
    // without a clicked button does not block the next request.
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    connect(confirmation_, &QMessageBox::buttonClicked, this,
            [this, remove](QAbstractButton* clicked) {
                // Reset before the service is called, so clearing() is already false in anything
                // that the call sets off.
                confirmation_ = nullptr;
                if (clicked == remove) {
                    memory_.clearClipboard();
                }
            });
    // open() returns at once, without waiting for an answer; the deletion happens only in the
    // handler above.
    confirmation_->open();
}

} // namespace kestrune
