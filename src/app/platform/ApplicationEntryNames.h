#pragma once

#include "core/memory/ApplicationUnit.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The names applications are shown by, for a clipboard reader's own thread: an application ID by
// the name in its desktop entry, read once per ID.
class ApplicationEntryNames {
public:
    // The names with the one shown; the ID itself when no desktop entry names it.
    ApplicationNames named(ApplicationNames names);

private:
    std::optional<std::string> entryName(const std::string& id);

    std::vector<std::string> folders_;
    std::map<std::string, std::optional<std::string>> names_;
};

} // namespace kestrune
