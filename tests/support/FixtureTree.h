#pragma once

#include "core/platform/Bytes.h"
#include "core/platform/PropertyList.h"

#include <string>
#include <string_view>

namespace kestrune {

enum class PlistFormat { xml, binary };

// The XML text of a property list (dates in ISO 8601, data in Base64).
std::string xmlPropertyList(const PlistValue& value);
// The binary ("bplist00") form of a property list, as libplist writes it.
Bytes binaryPropertyList(const PlistValue& value);

// A temporary folder that tests fill with bundles, definitions, links and special files. It is
// removed, with everything in it, when the fixture ends. Every method takes a path relative to the
// fixture, creates the missing folders above it and returns the absolute path.
class FixtureTree {
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // The fixture's own folder, with symbolic links resolved.
    const std::string& root() const { return root_; }
    std::string path(std::string_view relative) const;

    std::string folder(std::string_view relative);
    std::string file(std::string_view relative, std::string_view contents);
    std::string file(std::string_view relative, const Bytes& contents);
    std::string plist(std::string_view relative, const PlistValue& value,
                      PlistFormat format = PlistFormat::xml);
    // A bundle folder with Contents/Info.plist holding info.
    std::string bundle(std::string_view relative, const PlistValue::Dictionary& info,
                       PlistFormat format = PlistFormat::xml);
    std::string symlink(std::string_view relative, const std::string& target);
    std::string fifo(std::string_view relative);
    // Sets the modification time of a file or folder (not following a link), in Unix seconds.
    void touch(std::string_view relative, double unixSeconds);

private:
    void makeParents(const std::string& absolute);

    std::string root_;
};

} // namespace kestrune
