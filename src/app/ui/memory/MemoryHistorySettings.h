#pragma once

#include "app/platform/Icons.h"
#include "core/platform/Translate.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrune {

class ErrorNote;
class MemoryChannelList;
class MemoryHistory;
struct MemorySettings;

// The choices of the clipboard retention, titled by their days.
struct RetentionOption {
    int days;
};
inline constexpr RetentionOption clipboardRetentionOptions[] = {{1}, {7}, {30}};
// The option a number of days selects; -1 when none has that many.
int clipboardRetentionIndex(std::int64_t days);

// The "Activity History" section of the settings: what each channel records in this session, the
// three collectors' switches, the file scope
// with its folders, whether copies from unidentified applications are recorded, the excluded
// applications, the clipboard retention, clearing the clipboard
// history after a confirmation, why a collector cannot run here, and the service's failure. Every
// control writes the service at once, the excluded applications when their editing ends; the
// section follows the service as it changes.
class MemoryHistorySettings final : public QWidget {
    Q_OBJECT

public:
    explicit MemoryHistorySettings(MemoryHistory& memory, QWidget* parent = nullptr,
                                   const Icons& icons = standardIcons());

    static constexpr const char* unidentifiedTitle =
        translatable("Record copies from unidentified applications");
    static constexpr const char* unidentifiedCaption = translatable(
        "Only the application that made a copy names it: on X11 the windows of the program that "
        "holds the clipboard, on Wayland the application in front, and under XWayland the X11 "
        "program that copied. A copy is unidentified when nothing names it: copies made by "
        "command-line tools, copies made in a terminal on Wayland, and Wayland applications’ "
        "copies seen through XWayland. Excluded applications can’t be recognized in such copies.");

    MemoryChannelList* channels() const { return channels_; }
    QCheckBox* filesSwitch() const { return files_; }
    QCheckBox* allFilesSwitch() const { return allFiles_; }
    QWidget* folderList() const { return folders_; }
    QPushButton* includeFolderButton() const { return include_; }
    QCheckBox* appsSwitch() const { return apps_; }
    QCheckBox* clipboardSwitch() const { return clipboard_; }
    QCheckBox* unidentifiedSwitch() const { return unidentified_; }
    QLineEdit* excludedApps() const { return excluded_; }
    QComboBox* retention() const { return retention_; }
    QPushButton* clearButton() const { return clear_; }
    // The open confirmation, null while none is shown.
    QMessageBox* confirmation() const { return confirmation_; }
    bool clearing() const { return confirmation_ != nullptr; }
    ErrorNote* failure() const { return failure_; }
    // The paths of the folder rows, in order.
    std::vector<std::string> folderRows() const;

private:
    void refresh();
    void refreshFolders();
    void change(const std::function<void(MemorySettings&)>& edit);
    void confirmClear();

    MemoryHistory& memory_;
    const Icons& icons_;
    std::vector<std::string> shownFolders_;
    MemoryChannelList* channels_;
    QCheckBox* files_;
    QCheckBox* allFiles_;
    QWidget* folders_;
    QVBoxLayout* folderRows_;
    QPushButton* include_;
    QCheckBox* apps_;
    QCheckBox* clipboard_;
    QCheckBox* unidentified_;
    QLineEdit* excluded_;
    QComboBox* retention_;
    QPushButton* clear_;
    QPointer<QMessageBox> confirmation_;
    ErrorNote* failure_;
};

} // namespace kestrune
