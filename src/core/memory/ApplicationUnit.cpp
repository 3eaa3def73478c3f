/*
 * Derives application names from systemd unit names, cgroup paths and raw window property bytes,
 * and compares such names. applicationID() reads one unit name and applicationIDOfCgroup() applies
 * it along a path. applicationNames() gathers the names of several windows, ranked by source, into
 * one ID and its aliases, while entryNames() tells whether a listed entry means a given name. The
 * functions share no state; a unit name that does not parse or property text that is not UTF-8
 * yields no name.
 */
#include "core/memory/ApplicationUnit.h"

#include "core/platform/Text.h"

#include <algorithm>
#include <cstring>

namespace kestrune::ApplicationUnit {

namespace {

// systemd's unit-name escaping: "\xNN" stands for one byte.
std::optional<std::string> unescaped(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result.push_back(text[i]);
            continue;
        }
        // An escape needs three more characters after the backslash; a text that ends earlier
        // gives nothing.
        if (i + 3 >= text.size() || text[i + 1] != 'x') {
            return std::nullopt;
        }
        const std::string hex(text.substr(i + 2, 2));
        // Checked first because std::stoi would accept a sign or leading space, as in "+5", and
        // throw where it finds no digits.
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        result.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        i += 3;
    }
    return result;
}

// A property's text up to its first NUL; nothing when empty or not UTF-8.
std::optional<std::string> propertyText(std::string_view property) {
    property = property.substr(0, property.find('\0'));
    if (property.empty() || !Text::isValidUtf8(property)) {
        return std::nullopt;
    }
    return std::string(property);
}

void addOnce(std::vector<std::string>& names, std::optional<std::string> name) {
    // Keeps the order of first appearance, which applicationNames() uses as its ranking. The
    // comparison is exact, so "Foo" and "foo" both stay.
    if (name && std::find(names.begin(), names.end(), *name) == names.end()) {
        names.push_back(std::move(*name));
    }
}

// The forms a name is compared in: caseless, a path by its file name, as given and without a
// trailing ".desktop".
std::vector<std::string> comparedForms(std::string_view name) {
    std::string folded = Text::caseless(Text::trimmed(name));
    if (const std::size_t slash = folded.rfind('/'); slash != std::string::npos) {
        folded.erase(0, slash + 1);
    }
    std::vector<std::string> forms;
    if (folded.empty()) {
        return forms;
    }
    constexpr std::string_view suffix = ".desktop";
    // A name that is nothing but the suffix stays whole, so no form is empty.
    if (folded.size() > suffix.size() && folded.ends_with(suffix)) {
        // The short form goes first, and entryNames() relies on that when it takes the front one:
        // "/a/Foo.desktop" gives "foo", then "foo.desktop".
        forms.push_back(folded.substr(0, folded.size() - suffix.size()));
    }
    forms.push_back(std::move(folded));
    return forms;
}

} // namespace

std::optional<std::string> applicationID(std::string_view unit) {
    constexpr std::string_view prefix = "app-";
    if (unit.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::string_view name = unit.substr(prefix.size());
    if (name.ends_with(".scope")) {
        name.remove_suffix(6);
        // The random part after the last "-" is required for a scope.
        const std::size_t dash = name.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == name.size()) {
            return std::nullopt;
        }
        name = name.substr(0, dash);
    } else if (name.ends_with(".service")) {
        name.remove_suffix(8);
        const std::size_t at = name.find('@');
        if (at != std::string_view::npos) {
            name = name.substr(0, at);
        }
    } else {
        return std::nullopt;
    }
    // Escaped dashes are inside the ID; a plain one ends the launcher's name.
    const std::size_t dash = name.find('-');
    if (dash != std::string_view::npos) {
        name = name.substr(dash + 1);
    }
    // A second plain dash leaves the split unclear: "app-a-b-c.service" comes down to "b-c" and is
    // refused.
    if (name.empty() || name.find('-') != std::string_view::npos) {
        return std::nullopt;
    }
    // Decoding waits until the dashes are split, since a decoded "\x2d" would look like a
    // separator. The checks below see the decoded text, so a slash written as "\x2f" is refused
    // too.
    std::optional<std::string> id = unescaped(name);
    // A cgroup's path is bytes: an ID that is not UTF-8 names no desktop entry.
    if (!id || id->empty() || id->find('/') != std::string::npos || !Text::isValidUtf8(*id)) {
        return std::nullopt;
    }
    return id;
}

// Tries each segment between slashes and line ends and keeps the last that parses, so in nested
// groups the innermost application unit wins.
std::optional<std::string> applicationIDOfCgroup(std::string_view cgroup) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start < cgroup.size()) {
        std::size_t end = cgroup.find_first_of("/\n", start);
        if (end == std::string_view::npos) {
            end = cgroup.size();
        }
        if (auto id = applicationID(cgroup.substr(start, end - start))) {
            found = std::move(id);
        }
        start = end + 1;
    }
    return found;
}

std::vector<std::string> windowClassNames(std::string_view wmClass) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Reads at most two parts, and an empty one uses up its turn: "\0Foo\0" gives only "Foo". The
    // last part may lack its NUL.
    for (int part = 0; part < 2 && start < wmClass.size(); ++part) {
        std::size_t end = wmClass.find('\0', start);
        if (end == std::string_view::npos) {
            end = wmClass.size();
        }
        const std::string_view name = wmClass.substr(start, end - start);
        if (!name.empty() && Text::isValidUtf8(name) &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}

std::optional<std::string> gtkApplicationID(std::string_view property) {
    return propertyText(property);
}

std::optional<std::string> desktopFileID(std::string_view property) {
    // Cuts at the NUL, then down to the file name, then the suffix: "/a/org.foo.Bar.desktop" gives
    // "org.foo.Bar". Only the rest must be UTF-8, and a bare ".desktop" gives nothing.
    property = property.substr(0, property.find('\0'));
    if (const std::size_t slash = property.rfind('/'); slash != std::string_view::npos) {
        property.remove_prefix(slash + 1);
    }
    constexpr std::string_view suffix = ".desktop";
    if (property.ends_with(suffix)) {
        property.remove_suffix(suffix.size());
    }
    if (property.empty() || !Text::isValidUtf8(property)) {
        return std::nullopt;
    }
    return std::string(property);
}

// Makes a pass over all windows per source, so the source outranks the window order: a GTK ID of
// the second window comes before a KDE desktop file of the first. With the unit ID "org.foo.Bar"
// and the class property "bar\0Bar\0", the aliases are "Bar" and "bar".
ApplicationNames applicationNames(const std::vector<WindowProperties>& windows) {
    std::vector<std::string> entries;
    for (const WindowProperties& window : windows) {
        addOnce(entries, window.unit);
    }
    for (const WindowProperties& window : windows) {
        if (window.gtkApplicationID) {
            addOnce(entries, gtkApplicationID(*window.gtkApplicationID));
        }
    }
    for (const WindowProperties& window : windows) {
        if (window.kdeDesktopFile) {
            addOnce(entries, desktopFileID(*window.kdeDesktopFile));
        }
    }
    std::vector<std::string> classes;
    for (const WindowProperties& window : windows) {
        if (window.wmClass) {
            std::vector<std::string> parts = windowClassNames(*window.wmClass);
            // The class part names the application; the instance part is often the command.
            std::reverse(parts.begin(), parts.end());
            for (std::string& part : parts) {
                addOnce(classes, std::move(part));
            }
        }
    }
    ApplicationNames names;
    // Must be read before entries is moved from. It is false when only window classes gave names.
    names.entry = !entries.empty();
    std::vector<std::string> all = std::move(entries);
    for (std::string& name : classes) {
        addOnce(all, std::move(name));
    }
    if (all.empty()) {
        return names;
    }
    names.id = all.front();
    // The list holds no duplicates, so the ID is not among its own aliases.
    names.aliases.assign(std::make_move_iterator(all.begin() + 1),
                         std::make_move_iterator(all.end()));
    return names;
}

// The match is one-sided: the entry "bar" matches the name "org.foo.bar", but the entry
// "org.foo.bar" does not match the name "bar".
bool entryNames(std::string_view entry, std::string_view name) {
    const std::vector<std::string> entryForms = comparedForms(entry);
    const std::vector<std::string> nameForms = comparedForms(name);
    if (entryForms.empty() || nameForms.empty()) {
        return false;
    }
    for (const std::string& form : nameForms) {
        if (std::find(entryForms.begin(), entryForms.end(), form) != entryForms.end()) {
            return true;
        }
    }
    // A plain name is the last part of a reverse-DNS ID; an ID on the list matches only whole.
    const std::string& plain = entryForms.front();
    if (plain.find('.') != std::string::npos) {
        return false;
    }
    return std::any_of(nameForms.begin(), nameForms.end(), [&plain](const std::string& form) {
        const std::size_t dot = form.rfind('.');
        return dot != std::string::npos && std::string_view(form).substr(dot + 1) == plain;
    });
}

std::vector<std::uint32_t> propertyWords(std::string_view value) {
    // Whole words only: 10 bytes give 2 words and the last 2 bytes are left out.
    std::vector<std::uint32_t> words(value.size() / 4);
    if (!words.empty()) {
        // Copying takes the bytes in the machine's own order and needs no alignment of the source.
        // The check above keeps null pointers of empty data away from memcpy.
        std::memcpy(words.data(), value.data(), words.size() * 4);
    }
    return words;
}

bool onThisMachine(std::string_view clientMachine, std::string_view hostName) {
    const std::optional<std::string> machine = propertyText(clientMachine);
    // An empty or non-UTF-8 machine name, or an empty host name, counts as another machine. Names
    // are compared whole, so "box" and "box.lan" differ.
    return machine && !hostName.empty() && Text::caseless(*machine) == Text::caseless(hostName);
}

} // namespace kestrune::ApplicationUnit
