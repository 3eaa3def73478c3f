/*
 * Turns inspector detail rows into plain strings, so that a test can compare a whole panel with
 * one list of expected texts. Rows are read in order and a listed kind gives one line, while a
 * stack calls the same function on its inner rows and adds their lines in its own place.
 */
#pragma once

#include "app/ui/inspector/DetailRow.h"

#include <string>
#include <vector>

namespace kestrune {

// Rows as short texts a table can hold: "Title = Value" for a field ("TITLE = …" when full
// width), "note: …", "secondary: …", "text: …", "heading: …", "---", "| " before each row of a
// stack, and the kind for the rest.
inline std::vector<std::string> rowTexts(const DetailRows& rows) {
    std::vector<std::string> texts;
    for (const DetailRow& row : rows) {
        switch (row.kind) {
        case DetailRow::Kind::field:
            // A full-width field gets FULL and a space before its title, so title Path with value
            // /d gives FULL Path = /d.
            texts.push_back((row.fullWidth ? "FULL " : "") + row.title + " = " + row.value);
            break;
        case DetailRow::Kind::note:
            texts.push_back("note: " + row.value);
            break;
        case DetailRow::Kind::secondaryText:
            texts.push_back("secondary: " + row.value);
            break;
        case DetailRow::Kind::text:
            texts.push_back("text: " + row.value);
            break;
        case DetailRow::Kind::heading:
            texts.push_back("heading: " + row.value);
            break;
        case DetailRow::Kind::divider:
            texts.push_back("---");
            break;
        case DetailRow::Kind::inspectorNote:
            texts.push_back("box: " + row.title);
            break;
        case DetailRow::Kind::coverage:
            texts.push_back("group: " + row.title);
            break;
        case DetailRow::Kind::sizeComparison:
            // Sizes are written as bare byte counts, without units, so 300 and 450 give card: 300
            // → 450.
            texts.push_back("card: " + std::to_string(row.before) + " → " +
                            std::to_string(row.after));
            break;
        case DetailRow::Kind::storageChange:
            texts.push_back("storage change");
            break;
        case DetailRow::Kind::inspectButton:
            texts.push_back("button: " + row.title);
            break;
        case DetailRow::Kind::contribution:
            // The ending +files appears when folderBefore is set, so Files in folder growing from
            // 0 to 20 gives child: Files in folder 0 → 20 +files.
            texts.push_back("child: " + row.title + " " + std::to_string(row.before) + " → " +
                            std::to_string(row.after) + (row.folderBefore ? " +files" : ""));
            break;
        case DetailRow::Kind::remainder:
            texts.push_back("rest: " + std::to_string(row.after));
            break;
        case DetailRow::Kind::stack:
            // The recursion shows depth: a divider in a stack that is itself in a stack comes out
            // as | | ---.
            for (const std::string& inner : rowTexts(row.rows)) {
                texts.push_back("| " + inner);
            }
            break;
        }
    }
    return texts;
}

} // namespace kestrune
