#pragma once

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// The open panels of the desktop, on the main thread.
class FilePanels {
public:
    FilePanels() = default;
    virtual ~FilePanels() = default;
    FilePanels(const FilePanels&) = delete;
    FilePanels& operator=(const FilePanels&) = delete;

    // Shows a panel without a parent window and completes when it closes, with the chosen paths
    // in the panel's order; empty when the user cancelled or chose nothing.
    virtual QCoro::Task<std::vector<std::string>> choose(OpenPanelRequest request) = 0;
};

// The panels over QFileDialog.
class QtFilePanels final : public FilePanels {
public:
    QCoro::Task<std::vector<std::string>> choose(OpenPanelRequest request) override;
};

} // namespace kestrune
