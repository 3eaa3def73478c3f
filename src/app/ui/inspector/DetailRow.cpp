#include "app/ui/inspector/DetailRow.h"

#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <unicode/utf8.h>

namespace kestrune {

bool isFullWidthTitle(std::string_view title) {
    // Titles come in the reader's language.
    return title == translate("Path") || title == translate("Folder path") ||
           title == translate("Identifier");
}

DetailRow DetailRow::field(std::string title, std::string value) {
    const bool fullWidth = isFullWidthTitle(title);
    return {DetailRow::Kind::field, std::move(title), std::move(value), fullWidth};
}

DetailRow contextField(std::string_view label, std::string value) {
    return {DetailRow::Kind::field, upperFirst(label), std::move(value), false};
}

std::string upperFirst(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // The first code point; an invalid byte counts as one character and is left to the mapping.
    std::int32_t offset = 0;
    UChar32 character = 0;
    U8_NEXT(text.data(), offset, static_cast<std::int32_t>(text.size()), character);
    (void)character;
    const auto split = static_cast<std::size_t>(offset);
    return Text::uppercased(text.substr(0, split)) + std::string(text.substr(split));
}

void append(DetailRows& to, DetailRows rows) {
    to.insert(to.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

} // namespace kestrune
