#pragma once

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kestrune {

// What an open panel shows and accepts.
struct OpenPanelRequest {
    enum class Choose { folders, files };

    Choose choose = Choose::folders;
    bool allowsMultiple = false;
    bool showsHidden = false;
    std::string title;
    // The label of the confirming button.
    std::string prompt;
    std::string message;
    // A longer hint shown under the message.
    std::optional<std::string> accessoryText;
    // The folder the panel opens in; the panel's own choice when absent.
    std::optional<std::string> directory;
    // Checks the selection before the panel closes: a text refuses it (the panel shows the text
    // and stays open), nothing accepts it.
    std::function<std::optional<std::string>(const std::string& path)> validate;
};

// What a save panel proposes and accepts.
struct SavePanelRequest {
    std::string title;
    // The file name the panel starts with, e.g. "Kestrune-History.csv".
    std::string proposedName;
    // Added to a typed name that has no suffix, without the dot.
    std::string defaultSuffix;
    // The one filter of the panel, e.g. "Comma-separated text (*.csv)".
    std::string nameFilter;
    // The folder the panel opens in; absent: the documents folder, else the home folder (never
    // the folder the program was started from).
    std::optional<std::string> directory;
};

// The open and save panels of the desktop, on the main thread.
class FilePanels {
public:
    FilePanels() = default;
    virtual ~FilePanels() = default;
    FilePanels(const FilePanels&) = delete;
    FilePanels& operator=(const FilePanels&) = delete;

    // Shows a panel without a parent window and completes when it closes, with the chosen paths
    // in the panel's order; empty when the user cancelled or chose nothing.
    virtual QCoro::Task<std::vector<std::string>> choose(OpenPanelRequest request) = 0;
    // Shows a save panel modal to the window of `owner` and completes when it closes, with the
    // chosen path; nothing when the user cancelled or when `owner` went first (the panel goes
    // with it).
    virtual QCoro::Task<std::optional<std::string>> save(SavePanelRequest request,
                                                         QWidget* owner) = 0;
};

// The panels over QFileDialog.
class QtFilePanels final : public FilePanels {
public:
    QCoro::Task<std::vector<std::string>> choose(OpenPanelRequest request) override;
    QCoro::Task<std::optional<std::string>> save(SavePanelRequest request, QWidget* owner) override;
};

} // namespace kestrune
