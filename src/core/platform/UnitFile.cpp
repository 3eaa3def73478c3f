/*
 * Turns unit file text into a flat list of assignments and interprets the values that need more
 * than plain text. Reading cuts the contents line by line through one shrinking view, joins
 * continued lines and tags each assignment with the latest section header; the lookups then scan
 * that list forwards or backwards. The command and time span parsers and the unit name check work
 * on their own, without a UnitFile.
 */
#include "core/platform/UnitFile.h"

#include <charconv>
#include <cmath>

namespace kestrune {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Cuts the first line off contents, so repeated calls walk the text; without a newline the rest is
// the line and contents becomes empty, which ends the callers' loops.
std::string_view nextLine(std::string_view& contents) {
    const std::size_t end = contents.find('\n');
    const std::string_view line = contents.substr(0, end);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    return line;
}

bool isComment(std::string_view line) {
    return !line.empty() && (line.front() == '#' || line.front() == ';');
}

} // namespace

UnitFile UnitFile::read(std::string_view contents) {
    UnitFile unit;
    std::string section;
    while (!contents.empty() && unit.assignments.size() < maxAssignments) {
        std::string line(trimmed(nextLine(contents)));
        if (line.empty() || isComment(line)) {
            continue;
        }
        // A trailing backslash joins the next line with a space in its place.
        while (!line.empty() && line.back() == '\\' && !contents.empty()) {
            const std::string_view more = trimmed(nextLine(contents));
            if (isComment(more)) {
                // The backslash stays at the end of line, so the loop goes on to the line after
                // the comment.
                continue;
            }
            line.back() = ' ';
            line.append(more);
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header without a closing bracket leaves the section empty, so the assignments
            // after it are dropped until another header names one.
            section = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (section.empty() || equals == std::string::npos) {
            continue;
        }
        std::string_view whole(line);
        std::string key(trimmed(whole.substr(0, equals)));
        if (key.empty()) {
            continue;
        }
        std::string_view value = trimmed(whole.substr(equals + 1));
        // A backslash is left here when the text ended before another line could be joined: a last
        // line "A=b \" gives "b".
        if (value.ends_with('\\')) {
            value.remove_suffix(1);
            value = trimmed(value);
        }
        unit.assignments.push_back({section, std::move(key), std::string(value)});
    }
    return unit;
}

// Searches from the end, so the first match is the latest assignment. The pointer leads into
// assignments and lasts only until that vector changes; null means the key was not assigned,
// unlike a pointer to an empty value.
const std::string* UnitFile::last(std::string_view section, std::string_view key) const {
    for (auto it = assignments.rbegin(); it != assignments.rend(); ++it) {
        if (it->section == section && it->key == key) {
            return &it->value;
        }
    }
    return nullptr;
}

std::vector<std::string> UnitFile::list(std::string_view section, std::string_view key) const {
    std::vector<std::string> values;
    for (const Assignment& assignment : assignments) {
        if (assignment.section != section || assignment.key != key) {
            continue;
        }
        if (assignment.value.empty()) {
            // With the values a, b, empty, c the result is c alone.
            values.clear();
        } else {
            values.push_back(assignment.value);
        }
    }
    return values;
}

std::vector<std::string> splitUnitCommand(std::string_view command) {
    command = trimmed(command);
    while (!command.empty() &&
           std::string_view("@-:+!").find(command.front()) != std::string_view::npos) {
        command.remove_prefix(1);
    }
    std::vector<std::string> words;
    std::string current;
    bool inWord = false;
    char quote = 0;
    for (std::size_t index = 0; index < command.size(); ++index) {
        const char c = command[index];
        // Checked before quotes, so an escape works inside them too and \" does not close one; a
        // backslash at the very end is kept as a plain character.
        if (c == '\\' && index + 1 < command.size()) {
            const char next = command[++index];
            switch (next) {
            case 'n':
                current.push_back('\n');
                break;
            case 't':
                current.push_back('\t');
                break;
            default:
                current.push_back(next);
                break;
            }
            inWord = true;
            continue;
        }
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current.push_back(c);
            }
            continue;
        }
        if (isSpace(c)) {
            if (inWord) {
                words.push_back(std::move(current));
                current.clear();
                inWord = false;
            }
            continue;
        }
        // Set before the quote test, so that "" gives an empty word instead of nothing.
        inWord = true;
        if (c == '"' || c == '\'') {
            quote = c;
        } else {
            current.push_back(c);
        }
    }
    if (inWord) {
        words.push_back(std::move(current));
    }
    return words;
}

// Adds up number and unit pairs: "5min 20s" gives 5 × 60 + 20 × 1 = 320. A number without a unit
// counts as seconds.
std::optional<double> parseUnitTimeSpan(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) {
        return std::nullopt;
    }
    struct Unit {
        std::string_view name;
        double seconds;
    };
    // Longest names first so "ms" is not read as "m" followed by "s".
    static constexpr Unit units[] = {
        {"usec", 1e-6},    {"msec", 1e-3},   {"seconds", 1}, {"second", 1},   {"minutes", 60},
        {"minute", 60},    {"hours", 3600},  {"hour", 3600}, {"days", 86400}, {"day", 86400},
        {"weeks", 604800}, {"week", 604800}, {"sec", 1},     {"min", 60},     {"hr", 3600},
        {"us", 1e-6},      {"ms", 1e-3},     {"s", 1},       {"m", 60},       {"h", 3600},
        {"d", 86400},      {"w", 604800},
    };
    double total = 0;
    while (!text.empty()) {
        std::uint64_t whole = 0;
        // from_chars takes no sign or leading space and fails where no digit stands, so "-5" and
        // ".5s" give nullopt; so does an unknown word left by the turn before.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (error != std::errc() || whole > 1'000'000'000'000ULL) {
            return std::nullopt;
        }
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        double number = static_cast<double>(whole);
        // A fraction such as "1.5s", as systemd accepts it.
        if (text.starts_with('.')) {
            text.remove_prefix(1);
            std::uint64_t fraction = 0;
            double scale = 1;
            std::size_t digits = 0;
            for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
                // Digits beyond a nanosecond's worth change nothing systemd keeps.
                if (digits < 9) {
                    fraction = fraction * 10 + static_cast<std::uint64_t>(text[digits] - '0');
                    scale *= 10;
                }
            }
            if (digits == 0) {
                return std::nullopt;
            }
            // "1.5s" has fraction 5 and scale 10, which adds 0.5.
            number += static_cast<double>(fraction) / scale;
            text.remove_prefix(digits);
        }
        while (!text.empty() && isSpace(text.front())) {
            text.remove_prefix(1);
        }
        // An unknown unit is not refused here: in "5 apples" the 5 counts as seconds, then
        // "apples" fails as a number on the next turn.
        double factor = 1;
        for (const Unit& unit : units) {
            if (text.starts_with(unit.name)) {
                factor = unit.seconds;
                text.remove_prefix(unit.name.size());
                break;
            }
        }
        total += number * factor;
        text = trimmed(text);
    }
    return total;
}

bool isUnitName(std::string_view name) {
    for (std::string_view suffix : {".service", ".timer", ".socket", ".path"}) {
        // A bare ".service" has no name before the suffix and is refused.
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            return true;
        }
    }
    return false;
}

} // namespace kestrune
