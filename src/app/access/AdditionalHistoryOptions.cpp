/*
 * Keeps three history settings in memory and in the preferences. The constructor loads them, and
 * each setter updates the member, signals a real change and then stores the value. Changes to the
 * file list are made on a copy that goes through setFiles(), the one place that replaces files_
 * after construction.
 */
#include "app/access/AdditionalHistoryOptions.h"

#include "app/platform/FilePanels.h"
#include "app/platform/Preferences.h"
#include "core/platform/TextSort.h"
#include "core/platform/Translate.h"

#include <QPointer>

#include <algorithm>

namespace kestrune {

// A key without a stored value gives false, or an empty list for the files.
AdditionalHistoryOptions::AdditionalHistoryOptions(Preferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences),
      homebrew_(preferences.boolValue(homebrewKey).value_or(false)),
      diagnostics_(preferences.boolValue(diagnosticsKey).value_or(false)),
      files_(preferences.textList(filesKey).value_or(std::vector<std::string>{})) {}

void AdditionalHistoryOptions::setHomebrew(bool enabled) {
    if (homebrew_ != enabled) {
        // The member changes before the signal, so a slot called directly from it already reads
        // the new value.
        homebrew_ = enabled;
        emit homebrewChanged();
    }
    preferences_.setBool(homebrewKey, enabled);
}

void AdditionalHistoryOptions::setDiagnostics(bool enabled) {
    if (diagnostics_ != enabled) {
        diagnostics_ = enabled;
        emit diagnosticsChanged();
    }
    preferences_.setBool(diagnosticsKey, enabled);
}

QCoro::Task<> AdditionalHistoryOptions::addFiles(FilePanels& panels) {
    // The object may be destroyed while the panel is open; the pointer then becomes null, and no
    // member may be touched after the wait before it is tested.
    QPointer<AdditionalHistoryOptions> self(this);
    OpenPanelRequest request;
    request.choose = OpenPanelRequest::Choose::files;
    request.allowsMultiple = true;
    request.showsHidden = true;
    request.prompt = translate("Track Changes");
    request.message = translate("Choose configuration files. Kestrune reads files under 1 MB to "
                                "store a fingerprint; contents are never saved.");
    QCoro::Task<std::vector<std::string>> panel = panels.choose(std::move(request));
    const std::vector<std::string> chosen = co_await panel;
    if (!self || chosen.empty()) {
        co_return;
    }
    // Copied only after the wait, so that edits made while the panel was open are kept. With b and
    // c here and a and b chosen, the result is a, b, c.
    std::vector<std::string> files = files_;
    files.insert(files.end(), chosen.begin(), chosen.end());
    // Canonically equal paths sort together, then by bytes, so equal paths end up side by side.
    Text::sortByCodePoints(files, [](const std::string& file) { return std::string_view(file); });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    setFiles(std::move(files));
}

void AdditionalHistoryOptions::remove(const std::string& path) {
    // Erasing from a copy keeps path valid even when it refers to an entry of files_.
    std::vector<std::string> files = files_;
    std::erase(files, path);
    setFiles(std::move(files));
}

void AdditionalHistoryOptions::setFiles(std::vector<std::string> files) {
    if (files != files_) {
        // Copied, not moved, because the list is still needed for storing below.
        files_ = files;
        emit filesChanged();
    }
    preferences_.setTextList(filesKey, files);
}

} // namespace kestrune
