/*
 * Recognises two kinds of Linux crash file by name and turns each into a diagnostic entry without
 * opening the file. Both public functions first test the fixed end or start of the name, then peel
 * fields off its right end at each dot, since the text on the left may hold dots of its own. What
 * is left names the program, and one shared helper builds the entry. A name of the right form with
 * no program left still gives an entry, only without an inferred application.
 */
#include "core/capture/CrashReportName.h"

#include "core/platform/Translate.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kestrune::CrashReportName {

namespace {

// Folders that hold programs directly: what follows them in a report's name is the whole program
// name, underscores included. Longer prefixes first.
constexpr std::string_view programFolders[] = {
    "_usr_local_sbin_", "_usr_local_bin_", "_usr_libexec_", "_usr_games_",
    "_usr_sbin_",       "_usr_bin_",       "_sbin_",        "_bin_"};

bool allDigits(std::string_view text) {
    // The test for empty matters: all_of holds for an empty range, so a field with nothing between
    // its dots would otherwise pass as a number.
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Setting bit 0x20 folds upper case onto lower, so "F" (0x46) becomes "f" (0x66) and gives 5 +
    // 10 = 15. The result means something only for a character that isHexDigit accepts.
    return (c | 0x20) - 'a' + 10;
}

// Takes the text after the last "." off text; false when there is no ".".
bool popField(std::string_view& text, std::string_view& field) {
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    // The field is taken before text is shortened: afterwards dot + 1 would lie beyond the end of
    // text and substr would throw. "a.b" gives the field "b" and leaves "a".
    field = text.substr(dot + 1);
    text = text.substr(0, dot);
    return true;
}

// systemd writes ".", "/", " ", "\" and bytes outside printable ASCII as "\xNN".
std::string unescapedCommand(std::string_view escaped) {
    std::string command;
    // Unescaping never lengthens the text, so this one allocation is enough.
    command.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x' &&
            isHexDigit(escaped[i + 2]) && isHexDigit(escaped[i + 3])) {
            // "\x2e" gives 2 * 16 + 14 = 46, which is ".".
            const auto byte = static_cast<unsigned char>(hexValue(escaped[i + 2]) * 16 +
                                                         hexValue(escaped[i + 3]));
            // Bytes from 0x80 up pass, so a UTF-8 name comes back together byte by byte. For a
            // control character the backslash is copied below, and the rest of the escape follows
            // as plain text.
            if (byte >= 0x20 && byte != 0x7f) {
                command.push_back(static_cast<char>(byte));
                // Skips three of the escape's four characters; the loop's own step skips the
                // fourth.
                i += 3;
                continue;
            }
        }
        command.push_back(escaped[i]);
    }
    return command;
}

std::optional<std::string> apportProgram(std::string_view stem) {
    std::string_view uid;
    std::string_view rest = stem;
    // popField shortens rest even when the field is no number, so stem takes it over only after
    // the check: "_opt_tool.bin" keeps its ".bin", while "_usr_bin_gedit.1000" loses its uid.
    if (popField(rest, uid) && allDigits(uid)) {
        stem = rest;
    }
    std::string_view program = stem;
    if (stem.starts_with('_')) {
        const auto folder = std::ranges::find_if(
            programFolders, [&](std::string_view prefix) { return stem.starts_with(prefix); });
        if (folder != std::end(programFolders)) {
            program = stem.substr(folder->size());
        } else {
            // In other folders an underscore may stand for "/" or for itself, so only the last
            // piece is kept: "_opt_foo_bar" gives "bar". The search cannot fail, as stem starts
            // with "_".
            program = stem.substr(stem.rfind('_') + 1);
        }
    }
    if (program.empty()) {
        return std::nullopt;
    }
    return std::string(program);
}

ObservedMetadata entry(std::string path, std::string_view name, std::string value, const char* type,
                       std::optional<std::string> application) {
    ObservedMetadata report = ObservedMetadata::make(
        ObservedMetadata::Kind::diagnostic, std::move(path), std::string(name), std::move(value));
    report.reportType = type;
    report.inferredApplication = std::move(application);
    return report;
}

} // namespace

std::optional<ObservedMetadata> apportReport(std::string path, std::string_view name) {
    constexpr std::string_view suffix = ".crash";
    if (!name.ends_with(suffix)) {
        return std::nullopt;
    }
    return entry(std::move(path), name, "crash", translatable("Crash report"),
                 apportProgram(name.substr(0, name.size() - suffix.size())));
}

std::optional<ObservedMetadata> coreDump(std::string path, std::string_view name) {
    constexpr std::string_view prefix = "core.";
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(prefix.size());
    // At most one compression ending is removed, and it must go before the fields are split, or it
    // would be taken for the time.
    for (const std::string_view compression : {".zst", ".xz", ".lz4"}) {
        if (rest.ends_with(compression)) {
            rest.remove_suffix(compression.size());
            break;
        }
    }
    std::array<std::string_view, 4> fields; // microseconds, pid, boot ID, uid
    // Fields come off from the right, so the array runs opposite to the name. A dot must still
    // stand before the uid; whatever precedes it, dots included, stays in rest as the command.
    for (std::string_view& field : fields) {
        if (!popField(rest, field)) {
            return std::nullopt;
        }
    }
    const auto& [time, pid, boot, uid] = fields;
    if (!allDigits(time) || !allDigits(pid) || !allDigits(uid) || boot.size() != 32 ||
        !std::ranges::all_of(boot, isHexDigit)) {
        return std::nullopt;
    }
    std::string command = unescapedCommand(rest);
    std::optional<std::string> application;
    if (!command.empty()) {
        application = std::move(command);
    }
    return entry(std::move(path), name, "core", translatable("Core dump"), std::move(application));
}

} // namespace kestrune::CrashReportName
