/*
 * Reads the main group of a desktop file into a map of raw strings, then answers questions about
 * it: single keys, flags, lists and translated values. Values keep their escapes in the map, and
 * each consumer resolves them at most once, when it needs the final text. The Exec splitter does
 * so itself, so it has to be given the value as written. Malformed lines are skipped rather than
 * reported.
 */
#include "core/platform/DesktopEntry.h"

#include "core/platform/BlankTrim.h"

#include <algorithm>

namespace kestrune {

namespace {

// The items of a list value ("System;TerminalEmulator;"); empty items left out.
std::vector<std::string> listItems(std::string_view value) {
    std::vector<std::string> items;
    while (!value.empty()) {
        // Without a further ";" find gives npos, which min turns into the rest of the text, so a
        // last item needs no separator.
        const std::size_t end = std::min(value.find(';'), value.size());
        if (end > 0) {
            items.emplace_back(value.substr(0, end));
        }
        value.remove_prefix(std::min(end + 1, value.size()));
    }
    return items;
}

// Field codes are a "%" and one letter; these are the ones the format defines.
bool isFieldCode(char letter) {
    return std::string_view("fFuUdDnNickvm").find(letter) != std::string_view::npos;
}

} // namespace

DesktopEntryGroup readDesktopEntryGroup(std::string_view contents) {
    DesktopEntryGroup group;
    bool inMainGroup = false;
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        // Trimming also takes the carriage return off files with CRLF line ends; otherwise the
        // group header would not compare equal.
        const std::string_view line = trimmedBlanks(contents.substr(0, end));
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other header switches reading off, and a repeated main header switches it on
            // again, adding to the same map.
            inMainGroup = line == "[Desktop Entry]";
            group.found = group.found || inMainGroup;
            continue;
        }
        // Only the first "=" separates: "Exec=env A=1 app" has the value "env A=1 app".
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) {
            continue;
        }
        group.values.insert_or_assign(std::string(trimmedBlanks(line.substr(0, equals))),
                                      std::string(trimmedBlanks(line.substr(equals + 1))));
    }
    return group;
}

DesktopEntryKeys readDesktopEntry(std::string_view contents) {
    const DesktopEntryGroup group = readDesktopEntryGroup(contents);
    DesktopEntryKeys keys;
    // A missing key leaves the optional unset, while "Exec=" sets it to an empty string.
    if (const std::string* exec = group.value("Exec")) {
        keys.exec = *exec;
    }
    keys.hidden = group.isTrue("Hidden");
    if (const std::string* type = group.value("Type")) {
        keys.type = *type;
    }
    if (const std::string* name = group.value("Name")) {
        keys.name = *name;
    }
    keys.noDisplay = group.isTrue("NoDisplay");
    if (const std::string* categories = group.value("Categories")) {
        keys.categories = listItems(*categories);
    }
    return keys;
}

// The pointer refers into values, so it lasts only as long as the group and that entry do.
const std::string* DesktopEntryGroup::value(std::string_view key) const {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

bool DesktopEntryGroup::isTrue(std::string_view key) const {
    const std::string* text = value(key);
    // Only the exact lower-case word counts; "True" and "1" are false.
    return text != nullptr && *text == "true";
}

std::optional<std::string> DesktopEntryGroup::localized(std::string_view key,
                                                        std::string_view locale) const {
    // "ll_CC.ENCODING@MODIFIER": the encoding never takes part in the match.
    std::string_view modifier;
    // The modifier has to be cut off before the encoding, because the cut at "." drops everything
    // after it, the modifier included.
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const std::string_view language = locale.substr(0, locale.find('_'));
    std::vector<std::string> candidates;
    // The encoding is already gone, so "C.UTF-8" is caught here too and goes straight to the
    // untranslated key.
    if (!language.empty() && locale != "C" && locale != "POSIX") {
        const std::string full(locale);
        const std::string lang(language);
        if (!modifier.empty()) {
            candidates.push_back(full + "@" + std::string(modifier));
        }
        // For a locale without a country, such as "de", full and lang are equal; the repeated
        // lookup changes nothing.
        candidates.push_back(full);
        if (!modifier.empty()) {
            candidates.push_back(lang + "@" + std::string(modifier));
        }
        candidates.push_back(lang);
    }
    for (const std::string& candidate : candidates) {
        if (const std::string* text = value(std::string(key) + "[" + candidate + "]")) {
            return unescapeDesktopValue(*text);
        }
    }
    if (const std::string* text = value(key)) {
        return unescapeDesktopValue(*text);
    }
    return std::nullopt;
}

std::string unescapeDesktopValue(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        const char c = value[index];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || index + 1 == value.size()) {
            text.push_back(c);
            continue;
        }
        switch (value[++index]) {
        case 's':
            text.push_back(' ');
            break;
        case 'n':
            text.push_back('\n');
            break;
        case 't':
            text.push_back('\t');
            break;
        case 'r':
            text.push_back('\r');
            break;
        case '\\':
            text.push_back('\\');
            break;
        default:
            // Not a string escape: left for the Exec quoting rules.
            text.push_back('\\');
            text.push_back(value[index]);
            break;
        }
    }
    return text;
}

// Works in two layers: the string escapes are resolved over the whole value first, then quotes,
// blanks and field codes are read from the result. For example, app --name="My App" %U gives "app"
// and "--name=My App".
std::vector<std::string> splitDesktopExec(std::string_view exec) {
    const std::string text = unescapeDesktopValue(exec);
    std::vector<std::string> arguments;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    // The word held quotes: "" is an empty argument, not nothing.
    bool hadQuotes = false;
    const auto endWord = [&] {
        // An argument that was only a field code is gone, not an empty word.
        if (!current.empty() || hadQuotes) {
            arguments.push_back(std::move(current));
        }
        // A moved-from string has an unspecified value, so it is cleared before the next word
        // starts.
        current.clear();
        inWord = false;
        hadQuotes = false;
    };
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && index + 1 < text.size() &&
                       std::string_view("\"`$\\").find(text[index + 1]) != std::string_view::npos) {
                // Within quotes a backslash escapes only the quote, backtick, dollar sign and
                // backslash; before any other character it stays in the argument.
                current.push_back(text[++index]);
            } else {
                current.push_back(c);
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) {
                endWord();
            }
            continue;
        }
        // Set before the character is examined, so a word made only of a field code still reaches
        // endWord, which drops it.
        inWord = true;
        if (c == '"') {
            quoted = true;
            hadQuotes = true;
        } else if (c == '%' && index + 1 < text.size()) {
            const char letter = text[++index];
            if (letter == '%') {
                current.push_back('%');
            } else if (!isFieldCode(letter)) {
                // An unknown code stays visible, so "%z" is kept as written. A "%" that ends the
                // text falls to the last branch and is kept as well.
                current.push_back('%');
                current.push_back(letter);
            }
        } else {
            current.push_back(c);
        }
    }
    // The last word usually has no blank after it. A quote that is never closed ends here too,
    // with the text gathered so far.
    if (inWord) {
        endWord();
    }
    return arguments;
}

} // namespace kestrune
