#include "core/platform/ShownName.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

struct Control {
    const char* character;
    const char* mark;
};

// Every control that reorders text, with the mark a name shows it as.
const Control controls[] = {
    {"\u202A", "\u27E8LRE\u27E9"}, {"\u202B", "\u27E8RLE\u27E9"}, {"\u202C", "\u27E8PDF\u27E9"},
    {"\u202D", "\u27E8LRO\u27E9"}, {"\u202E", "\u27E8RLO\u27E9"}, {"\u2066", "\u27E8LRI\u27E9"},
    {"\u2067", "\u27E8RLI\u27E9"}, {"\u2068", "\u27E8FSI\u27E9"}, {"\u2069", "\u27E8PDI\u27E9"},
};

TEST(ShownNameTest, EachReorderingControlInANameShowsAsItsMark) {
    for (const Control& control : controls) {
        SCOPED_TRACE(control.mark);
        const std::string name = std::string("a") + control.character + "evil.txt.desktop";
        const std::string marked = std::string("a") + control.mark + "evil.txt.desktop";
        EXPECT_EQ(withVisibleControls(name), marked);
        EXPECT_EQ(isolated(name), "\u2068" + marked + "\u2069");
        // Stored, copied and searched, the name stays as it was.
        EXPECT_EQ(shownName(name, NameForm::plain), name);
    }
    // Two in a row, one at each end, and neighbours that only share the controls' first bytes.
    EXPECT_EQ(withVisibleControls("\u202E\u2066x\u2069"),
              "\u27E8RLO\u27E9\u27E8LRI\u27E9x\u27E8PDI\u27E9");
    EXPECT_EQ(withVisibleControls("\u2029\u202F\u2065\u206A\u2026 r\u00E9sum\u00E9"),
              "\u2029\u202F\u2065\u206A\u2026 r\u00E9sum\u00E9");
    // A cut name may end inside a character: its bytes are kept as they are.
    EXPECT_EQ(withVisibleControls("a\xE2\x80"), "a\xE2\x80");
    EXPECT_EQ(withVisibleControls(""), "");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
