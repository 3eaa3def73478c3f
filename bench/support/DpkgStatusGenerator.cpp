/*
 * Generates made-up Debian packages and writes them out in the format of dpkg's status file.
 * dpkgPackages decides by index what kind of package each one is and draws the remaining details
 * from one seeded generator; dpkgStatusText then joins their stanzas. Because all draws come from
 * that single sequence, adding, removing or moving one changes the values of everything generated
 * after it.
 */
#include "support/DpkgStatusGenerator.h"

#include <algorithm>
#include <random>
#include <tuple>

namespace kestrune::bench {

namespace {

// Words of package descriptions, so that lines vary as real ones do.
constexpr const char* descriptionWords[] = {
    "library",   "runtime",  "support",     "files",    "for",      "the",       "GNU",
    "C",         "shared",   "development", "tools",    "and",      "utilities", "to",
    "handle",    "data",     "network",     "protocol", "a",        "of",        "with",
    "graphical", "desktop",  "plugin",      "module",   "bindings", "Python",    "system",
    "package",   "provides", "this",        "contains", "version",  "format",    "documentation"};

// Adds whole words until `length` is reached, so the result may be longer by up to 13 bytes, the
// longest word; a length of 0 gives an empty string.
std::string sentence(std::mt19937_64& random, std::size_t length) {
    std::string text;
    while (text.size() < length) {
        if (!text.empty()) {
            text += ' ';
        }
        text += descriptionWords[random() % std::size(descriptionWords)];
    }
    return text;
}

} // namespace

std::string DpkgPackage::infoName() const {
    return multiArchSame ? name + ":" + architecture : name;
}

std::string DpkgPackage::stanza() const {
    std::string text;
    text += "Package: " + name + "\n";
    text +=
        configFilesOnly ? "Status: deinstall ok config-files\n" : "Status: install ok installed\n";
    text += "Priority: optional\nSection: " + section + "\n";
    text += "Installed-Size: " + std::to_string(installedSize) + "\n";
    text += "Maintainer: Debian Maintainers <debian-devel@lists.debian.org>\n";
    text += "Architecture: " + architecture + "\n";
    if (multiArchSame) {
        text += "Multi-Arch: same\n";
    }
    text += "Source: " + name + "-source\n";
    text += "Version: " + version + "\n";
    text += "Depends: " + depends + "\n";
    // These two members already hold their field names and final line breaks. An empty `conffiles`
    // therefore leaves no trace in the stanza.
    text += conffiles;
    text += description;
    // The blank line ends the stanza, which is why dpkgStatusText can append one after another
    // with no separator.
    text += "Homepage: https://example.org/" + name + "\n\n";
    return text;
}

std::vector<DpkgPackage> dpkgPackages(int count, std::uint64_t seed, bool interleaved) {
    std::mt19937_64 random(seed);
    std::vector<DpkgPackage> packages;
    packages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        DpkgPackage package;
        // 29 of every 50: 58 % libraries, every one "Multi-Arch: same".
        const bool library = i % 50 < 29;
        // Three in every 200: i = 1, 121 and 161, as 41 and 81 fall among the tools. The package
        // before each is a native library, so libpackage-120, for example, exists for both amd64
        // and i386.
        const bool foreign = library && i % 50 != 0 && i % 40 == 1;
        // A foreign library shares its name with the native one before it.
        package.name =
            (library ? "lib" : "") + std::string("package-") + std::to_string(foreign ? i - 1 : i);
        package.architecture = foreign ? "i386" : "amd64";
        package.multiArchSame = library;
        package.configFilesOnly = i % 97 == 0;
        package.installedSize = static_cast<std::int64_t>(random() % 100000);
        package.section = library ? "libs" : "utils";
        package.version = std::to_string(i % 13) + "." + std::to_string(random() % 40) + ".0-" +
                          std::to_string(1 + random() % 5) + "+deb12u1";
        package.depends = "libc6 (>= 2.34)";
        // The count, 0 to 8, is drawn once in the initialiser; drawn in the condition, it would
        // change on every pass.
        for (std::size_t more = random() % 9; more > 0; --more) {
            package.depends += ", lib" + sentence(random, 4).substr(0, 10) + std::to_string(more) +
                               " (>= " + std::to_string(random() % 9) + "." +
                               std::to_string(random() % 20) + ")";
        }
        if (i % 5 == 0) {
            package.conffiles = "Conffiles:\n /etc/" + package.name +
                                "/config 0123456789abcdef0123456789abcdef\n /etc/" + package.name +
                                "/defaults 0123456789abcdef0123456789abcdef\n";
        }
        package.description = "Description: " + sentence(random, 30 + random() % 40) + "\n";
        for (std::size_t lines = 3 + random() % 6; lines > 0; --lines) {
            package.description += " " + sentence(random, 50 + random() % 25) + "\n";
        }
        // A line holding only a space and a full stop stands for an empty line in a description; a
        // truly empty one would end the stanza.
        if (random() % 3 == 0) {
            package.description += " .\n " + sentence(random, 40 + random() % 30) + "\n";
        }
        packages.push_back(std::move(package));
    }
    if (!interleaved) {
        // Names compare as text, so libpackage-10 comes before libpackage-2, and all libraries
        // come before the tools. The architecture decides between a native library and its foreign
        // twin.
        std::stable_sort(
            packages.begin(), packages.end(), [](const DpkgPackage& a, const DpkgPackage& b) {
                return std::tie(a.name, a.architecture) < std::tie(b.name, b.architecture);
            });
    }
    return packages;
}

std::string dpkgStatusText(const std::vector<DpkgPackage>& packages) {
    std::string text;
    // Somewhat above the average stanza, so that the text seldom has to be moved as it grows; a
    // longer result still fits, at the cost of a reallocation.
    text.reserve(packages.size() * 1000);
    for (const DpkgPackage& package : packages) {
        text += package.stanza();
    }
    return text;
}

} // namespace kestrune::bench
