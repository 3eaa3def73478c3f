/*
 * Wraps bounded file reads and folder listing so that a thrown Error becomes an empty result,
 * letting callers treat absent sysfs entries as ordinary.
 */
#include "core/activity/SysfsAttribute.h"

#include "core/platform/Files.h"
#include "core/platform/Text.h"

#include <string_view>

namespace kestrune {

namespace {

// Passed to the read as its bound in bytes: 4096 is one page on common systems.
constexpr std::size_t attributeLimit = 4096;

} // namespace

std::optional<std::string> readSysfsAttribute(const std::string& path) {
    try {
        const Bytes bytes = Files::readBounded(path, attributeLimit);
        return Text::trimmed(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::vector<std::string> sysfsEntries(const std::string& folder) {
    try {
        return FileSystem::real().list(folder);
    } catch (const Error&) {
        return {};
    }
}

} // namespace kestrune
