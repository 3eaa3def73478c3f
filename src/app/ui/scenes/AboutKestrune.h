#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kestrune {

// What "About Kestrune" tells: which build runs, where it keeps its files and where its README
// is installed.
struct AboutFacts {
    std::string version;
    std::string dataFolder;
    // None where no README could be found.
    std::optional<std::string> readme;
};

// The README that goes with this build: the installed one, else the one in the sources it was
// built from (a build run where it was built, unless it is a package's); none when neither is
// there. `exists` says whether a regular file is at a path; it reads the file system, so this never
// runs on the main thread.
std::optional<std::string> findReadme(const std::function<bool(const std::string& path)>& exists);

// Whether this build knows its sources' README: a package's build does not, so that the folder it
// was built in is not part of its bytes.
bool readmeBesideSourcesKnown();

// This build's facts, its files in `dataFolder`, its README at `readme`.
AboutFacts aboutFacts(std::string dataFolder, std::optional<std::string> readme);

// The window's lines under its title, top to bottom: label and value in turn; the README's only
// where there is one.
std::vector<std::string> aboutLines(const AboutFacts& facts);

// A window titled "About Kestrune" showing aboutLines, the paths selectable; Escape, Ctrl+W and
// its button close it, and it goes when closed.
QWidget* makeAboutWindow(const AboutFacts& facts);

} // namespace kestrune
