/*
 * Writes a tree of application bundles and launchd definitions to disk for a benchmark to search,
 * and deletes it when the object ends. The constructor makes a unique root first, since the other
 * paths start with it, then turns each index into a path and a property list. The list's text
 * comes from a template, gets the common XML frame and, for every third index, is converted to
 * binary before it is written.
 */
#include "support/InventoryTreeGenerator.h"

#include "core/platform/Files.h"
#include "core/platform/Paths.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kestrune::bench {

namespace {

// The body goes in as it is, without escaping, so a caller must pass well-formed XML.
std::string xmlDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

std::string binaryFromXml(const std::string& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    // A root that is still null is how a failed parse shows here, which is why it starts as null.
    if (root == nullptr) {
        throw std::runtime_error("cannot convert the generated property list");
    }
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    // Binary property lists contain zero bytes, so the string is built with the length. It is a
    // copy, and the library's buffer and the tree are then released with the library's own
    // functions.
    std::string binary(out, length);
    plist_to_bin_free(out);
    plist_free(root);
    return binary;
}

void put(const std::string& path, const std::string& contents) {
    // An output stream creates the file but not its folders, so these come first.
    Files::createDirectories(Paths::parent(path));
    std::ofstream(path, std::ios::binary) << contents;
}

std::string infoPlist(int i) {
    const std::string id = "com.example.app" + std::to_string(i);
    return xmlDocument("<dict>"
                       "<key>CFBundleIdentifier</key><string>" +
                       id +
                       "</string>"
                       "<key>CFBundleName</key><string>App " +
                       std::to_string(i) +
                       "</string>"
                       "<key>CFBundleDisplayName</key><string>Example App " +
                       std::to_string(i) +
                       "</string>"
                       "<key>CFBundleShortVersionString</key><string>1." +
                       std::to_string(i % 10) +
                       "</string>"
                       "<key>CFBundleVersion</key><string>" +
                       std::to_string(1000 + i) +
                       "</string>"
                       "<key>CFBundleExecutable</key><string>App</string>"
                       "<key>LSMinimumSystemVersion</key><string>12.0</string>"
                       "<key>CFBundleDocumentTypes</key><array><dict>"
                       "<key>CFBundleTypeExtensions</key><array><string>txt</string>"
                       "<string>md</string></array><key>CFBundleTypeRole</key>"
                       "<string>Editor</string></dict></array>"
                       "<key>NSHighResolutionCapable</key><true/>"
                       "</dict>");
}

std::string definition(int i) {
    // Owners are the even-numbered bundles' identifiers: definition 7 belongs to
    // com.example.app14, and the last, 499, to app998, still within the 1,000 bundles.
    const std::string owner = "com.example.app" + std::to_string(i * 2);
    return xmlDocument(
        "<dict>"
        "<key>Label</key><string>" +
        owner +
        ".helper</string>"
        "<key>ProgramArguments</key><array><string>/Applications/Group" +
        std::to_string(i % 10) + "/App" + std::to_string(i * 2) +
        ".app/Contents/MacOS/helper</string><string>--serve</string></array>"
        "<key>RunAtLoad</key><true/>"
        "<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>"
        "<key>StartInterval</key><integer>" +
        std::to_string(300 + i) +
        "</integer>"
        "<key>EnvironmentVariables</key><dict><key>PATH</key><string>/usr/bin:/bin</string>"
        "</dict>"
        "<key>StandardOutPath</key><string>/tmp/helper.log</string>"
        "</dict>");
}

} // namespace

GeneratedInventory::GeneratedInventory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/kestrune-inventory-XXXXXX";
    // mkdtemp writes the final name over the six X characters in place, so the pattern must be a
    // writable string that ends in them.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the benchmark folder");
    }
    // With links resolved here, the paths built below hold the real location even when the
    // temporary folder is reached through a link.
    root = Paths::resolvingSymlinks(pattern);
    applications = root + "/Applications";
    agents = root + "/LaunchAgents";
    // Bundles spread over ten group folders, two levels deep for half of them; every third
    // Info.plist is binary. Each bundle also holds folders that the search must not enter.
    for (int i = 0; i < bundleCount; ++i) {
        std::string folder = applications + "/Group" + std::to_string(i % 10);
        // Ten is even, so odd indexes fall in odd groups, and only those groups have Sub folders:
        // 13 goes to Group3/Sub6/App13.app, 12 to Group2/App12.app.
        if (i % 2 == 1) {
            folder += "/Sub" + std::to_string(i % 7);
        }
        const std::string bundle = folder + "/App" + std::to_string(i) + ".app";
        const std::string xml = infoPlist(i);
        put(bundle + "/Contents/Info.plist", i % 3 == 0 ? binaryFromXml(xml) : xml);
        put(bundle + "/Contents/MacOS/App", "binary");
        put(bundle + "/Contents/Resources/en.lproj/Strings.strings", "strings");
    }
    for (int i = 0; i < definitionCount; ++i) {
        const std::string xml = definition(i);
        put(agents + "/com.example.agent" + std::to_string(i) + ".plist",
            i % 3 == 0 ? binaryFromXml(xml) : xml);
    }
}

GeneratedInventory::~GeneratedInventory() {
    // An exception that left a destructor would end the program, so a failed removal is ignored
    // and the folder stays behind.
    try {
        Files::removeTree(root);
    } catch (...) {
    }
}

} // namespace kestrune::bench
