#pragma once

#include <string>
#include <vector>

class QWidget;

namespace kestrune {

// What "About Kestrune" tells: which build runs, where it keeps its files and where its README
// is installed.
struct AboutFacts {
    std::string version;
    std::string dataFolder;
    std::string readme;
};

// This build's facts, its files in `dataFolder`.
AboutFacts aboutFacts(std::string dataFolder);

// The window's lines under its title, top to bottom: label and value in turn.
std::vector<std::string> aboutLines(const AboutFacts& facts);

// A window titled "About Kestrune" showing aboutLines, the paths selectable; Escape, Ctrl+W and
// its button close it, and it goes when closed.
QWidget* makeAboutWindow(const AboutFacts& facts);

} // namespace kestrune
