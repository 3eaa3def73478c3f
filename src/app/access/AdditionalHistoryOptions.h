#pragma once

#include <QCoroTask>
#include <QObject>

#include <string>
#include <vector>

namespace kestrune {

class FilePanels;
class Preferences;

// Which extra history sources a capture reads: Homebrew formulae, new diagnostic reports and
// fingerprints of chosen configuration files. All start off. Bound to the main thread; each
// property signals when it really changes. Captures read the values afresh each time.
class AdditionalHistoryOptions : public QObject {
    Q_OBJECT

public:
    static constexpr const char* homebrewKey = "homebrewHistoryEnabled";
    static constexpr const char* diagnosticsKey = "diagnosticHistoryEnabled";
    static constexpr const char* filesKey = "configurationHistoryPaths";

    // Reads the stored choice as it is: nothing is sorted, checked or written back.
    explicit AdditionalHistoryOptions(Preferences& preferences, QObject* parent = nullptr);

    bool homebrew() const { return homebrew_; }
    bool diagnostics() const { return diagnostics_; }
    // Absolute paths of the configuration files to fingerprint.
    const std::vector<std::string>& files() const { return files_; }
    Preferences& preferences() const { return preferences_; }

    // Each stores the value at once, also when it is unchanged.
    void setHomebrew(bool enabled);
    void setDiagnostics(bool enabled);

    // Lets the user choose files and merges them into files(): duplicates go and the whole list
    // is sorted by code point. A cancelled panel changes nothing.
    QCoro::Task<> addFiles(FilePanels& panels);
    // Removes every entry equal to path and stores the list, also when nothing was removed.
    void remove(const std::string& path);

signals:
    void homebrewChanged();
    void diagnosticsChanged();
    void filesChanged();

private:
    void setFiles(std::vector<std::string> files);

    Preferences& preferences_;
    bool homebrew_;
    bool diagnostics_;
    std::vector<std::string> files_;
};

} // namespace kestrune
