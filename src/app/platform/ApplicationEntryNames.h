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
    // Whether the application is a terminal emulator, by its desktop entry or its ID.
    bool terminal(const ApplicationNames& names);

private:
    struct Entry {
        std::optional<std::string> name;
        std::vector<std::string> categories;
    };
    const Entry& entry(const std::string& id);

    std::vector<std::string> folders_;
    std::map<std::string, Entry> entries_;
};

} // namespace kestrune
