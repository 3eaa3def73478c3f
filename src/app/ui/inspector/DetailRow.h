#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

struct FolderSize;

// One row of the event inspector, described without widgets so that what the inspector shows is
// a pure function of the event and can be tested as a table. Texts are shown as plain text.
struct DetailRow {
    enum class Kind {
        // `title` and `value`, in the caption form when `fullWidth`.
        field,
        // A sentence in the secondary font and colour.
        note,
        // A sentence in the secondary colour and the default font.
        secondaryText,
        // A sentence in the body font and the default colour.
        text,
        // A heading in the heading font.
        heading,
        divider,
        // A captioned note box: `title` over `value`.
        inspectorNote,
        // A collapsed group titled `title` over the sentence `value`.
        coverage,
        // The size card of `before` and `after` bytes.
        sizeComparison,
        // The whole storage change detail of `folderBefore` and `folderAfter`.
        storageChange,
        // The button that opens the folder inspector on `folderBefore` and `folderAfter`.
        inspectButton,
        // One child's change: `title` is its name, `before` and `after` its sizes; the direct
        // files' entry also points at the two folders for its file changes.
        contribution,
        // The net change that the contributions leave, in `after`.
        remainder,
        // `rows` in one column with no space between them.
        stack,
    };

    Kind kind = Kind::field;
    std::string title;
    std::string value;
    bool fullWidth = false;
    std::int64_t before = 0;
    std::int64_t after = 0;
    // Point into the event the rows were made from, which outlives them.
    const FolderSize* folderBefore = nullptr;
    const FolderSize* folderAfter = nullptr;
    // The rows of a stack.
    std::vector<DetailRow> rows;

    static DetailRow note(std::string text) { return {Kind::note, {}, std::move(text)}; }
    static DetailRow secondaryText(std::string text) {
        return {Kind::secondaryText, {}, std::move(text)};
    }
    static DetailRow text(std::string text) { return {Kind::text, {}, std::move(text)}; }
    static DetailRow heading(std::string text) { return {Kind::heading, {}, std::move(text)}; }
    static DetailRow divider() { return {Kind::divider}; }
    static DetailRow stack(std::vector<DetailRow> rows) {
        DetailRow made{Kind::stack};
        made.rows = std::move(rows);
        return made;
    }

    // Every labelled row of the inspector: full width exactly for the full-width titles.
    static DetailRow field(std::string title, std::string value);

    bool operator==(const DetailRow&) const = default;
};

using DetailRows = std::vector<DetailRow>;

// The titles shown in the caption form: "Path", "Folder path" and "Identifier", exactly, in the
// reader's language.
bool isFullWidthTitle(std::string_view title);

// A context row: the label with its first character upper-cased (Unicode-aware, so "ß" becomes
// "SS"), never full width.
DetailRow contextField(std::string_view label, std::string value);

// `text` with its first character upper-cased and the rest unchanged.
std::string upperFirst(std::string_view text);

// Appends `rows` to `to`.
void append(DetailRows& to, DetailRows rows);

} // namespace kestrune
