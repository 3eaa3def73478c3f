/*
 * Walks an XML property list once from front to back and throws at the first broken rule, building
 * no value tree. Checker::run alternates between the text before a '<' and the markup that starts
 * there; markup hands tags to open and close, which keep a stack of the elements still open. Each
 * stack entry carries what later checks need: a dict's pending key, a plist's value count, a
 * scalar's text. Scalar text is judged only at the closing tag, because comments and CDATA
 * sections can split it.
 */
#include "core/platform/XmlPropertyListCheck.h"

#include "core/platform/Bytes.h"
#include "core/platform/PropertyList.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

namespace {

[[noreturn]] void fail() {
    throw PropertyListError("The XML property list could not be read.");
}

[[noreturn]] void failValue(std::string_view element) {
    throw PropertyListError("The XML property list holds an invalid <" + std::string(element) +
                            "> value.");
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isXmlSpace);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal within [-2^63, 2^64 - 1], or hexadecimal after 0x within 64 bits.
bool isInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" stays in base 10 and fails below, because parsing stops at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    std::uint64_t magnitude = 0;
    // The target is unsigned, so from_chars takes no minus sign and "+-5" fails. The end check
    // refuses trailing characters, as in "12a".
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    // -9223372036854775808 has the magnitude 2^63 and still passes; one further below does not.
    return !negative || magnitude <= std::uint64_t{1} << 63;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

bool isReal(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    if (equalsIgnoringCase(text, "nan") || equalsIgnoringCase(text, "inf") ||
        equalsIgnoringCase(text, "infinity")) {
        return true;
    }
    // from_chars accepts a minus sign of its own, so without this test "--1" would pass once the
    // first sign is removed.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) {
        return false;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number outside the range of double, such as 1e999, is still correctly written, so it
    // passes as long as the whole text was consumed.
    return (error == std::errc() || error == std::errc::result_out_of_range) &&
           end == text.data() + text.size();
}

// YYYY-MM-DDTHH:MM:SSZ, the one form the property-list writer uses.
bool isDate(std::string_view text) {
    // Each 'd' stands for a digit; the other characters must match exactly.
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !isDigit(text[i]) : text[i] != shape[i]) {
            return false;
        }
    }
    // Relies on the shape check having proved both positions to be digits. In
    // 2024-03-09T10:20:30Z, number(5) gives 3 and number(8) gives 9.
    auto number = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int month = number(5);
    const int day = number(8);
    // The fields are checked one by one, without month lengths; second 60 admits a leap second.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number(11) <= 23 &&
           number(14) <= 59 && number(17) <= 60;
}

// White space is removed before decoding, since Base64 in a property list may be wrapped and
// indented.
bool isData(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (!isXmlSpace(c)) {
            compact.push_back(c);
        }
    }
    return base64Decode(compact).has_value();
}

bool isValueElement(std::string_view name) {
    for (const std::string_view value :
         {"dict", "array", "string", "integer", "real", "true", "false", "date", "data"}) {
        if (name == value) {
            return true;
        }
    }
    return false;
}

// true and false count as holding text too; checkScalar then lets only white space through in
// them.
bool holdsText(std::string_view name) {
    return name != "dict" && name != "array" && name != "plist";
}

// Checks the text of a scalar element once it is complete.
void checkScalar(std::string_view name, std::string_view text) {
    // Names without a branch here, such as string and key, accept whatever text they hold.
    if (name == "true" || name == "false") {
        if (!isBlank(text)) {
            failValue(name);
        }
    } else if (name == "integer") {
        if (!isInteger(trimmed(text))) {
            failValue(name);
        }
    } else if (name == "real") {
        if (!isReal(trimmed(text))) {
            failValue(name);
        }
    } else if (name == "date") {
        if (!isDate(trimmed(text))) {
            failValue(name);
        }
    } else if (name == "data") {
        if (!isData(text)) {
            failValue(name);
        }
    }
}

// An element whose closing tag has not come yet. The name is a view into the checked XML, which
// must outlive the stack.
struct Open {
    std::string_view name;
    // dict: a key was read and its value has not come yet.
    bool awaitingValue = false;
    // plist: how many values it holds.
    int values = 0;
    // Scalars: their text, CDATA sections included.
    std::string text;
};

// Serves one run: the stack and the root count are not reset.
class Checker {
public:
    explicit Checker(std::string_view xml) : xml_(xml) {}

    void run() {
        std::size_t at = 0;
        while (at < xml_.size()) {
            const std::size_t open = xml_.find('<', at);
            // When no '<' is left, substr takes the rest of the input, so trailing text is checked
            // before the loop ends.
            text(xml_.substr(at, open == std::string_view::npos ? open : open - at));
            if (open == std::string_view::npos) {
                break;
            }
            at = markup(open);
        }
        // Catches elements left open and input without a root element, empty input included.
        if (!stack_.empty() || topValues_ != 1) {
            fail();
        }
    }

private:
    void text(std::string_view text) {
        if (text.empty()) {
            return;
        }
        if (!stack_.empty() && holdsText(stack_.back().name)) {
            // Appended rather than assigned: <string>a<!-- x -->b</string> delivers its text in
            // two runs.
            stack_.back().text.append(text);
        } else if (!isBlank(text)) {
            fail();
        }
    }

    // Handles the markup that starts at `at` and returns where the text after it begins.
    std::size_t markup(std::size_t at) {
        const std::string_view rest = xml_.substr(at);
        // Comments and processing instructions are skipped whole before tagEnd is used, since a
        // quote or '>' inside them would mislead it.
        for (const auto& [opener, closer] :
             {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"<?", "?>"}}) {
            if (rest.starts_with(opener)) {
                const std::size_t end = xml_.find(closer, at + opener.size());
                if (end == std::string_view::npos) {
                    fail();
                }
                return end + closer.size();
            }
        }
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = xml_.find("]]>", at + 9);
            // Unlike plain text, a CDATA section is refused between elements even when it is
            // blank.
            if (end == std::string_view::npos || stack_.empty() || !holdsText(stack_.back().name)) {
                fail();
            }
            stack_.back().text.append(xml_.substr(at + 9, end - at - 9));
            return end + 3;
        }
        const std::size_t end = tagEnd(at);
        if (rest.starts_with("<!")) {
            // The document type declaration, allowed before the root only.
            if (!stack_.empty() || topValues_ > 0) {
                fail();
            }
            return end + 1;
        }
        if (rest.starts_with("</")) {
            close(trimmed(xml_.substr(at + 2, end - at - 2)));
        } else {
            // For "<>" this reads the '<' itself, and the empty name then fails in open.
            const bool empty = xml_[end - 1] == '/';
            // With <dict/> at 0, end is 6 and the length 6 - 0 - 1 - 1 = 4, which leaves "dict".
            std::string_view inside = xml_.substr(at + 1, end - at - 1 - (empty ? 1 : 0));
            const auto nameEnd = std::find_if(inside.begin(), inside.end(), isXmlSpace);
            const std::string_view name = inside.substr(0, nameEnd - inside.begin());
            open(name);
            // Closing at once runs the same checks as a separate end tag, so <integer/> fails for
            // its empty text and <plist/> for its missing value.
            if (empty) {
                close(name);
            }
        }
        return end + 1;
    }

    // The '>' that ends the tag starting at `at`, past quoted attribute values and DTD brackets.
    std::size_t tagEnd(std::size_t at) const {
        char quote = 0;
        int brackets = 0;
        for (std::size_t end = at + 1; end < xml_.size(); ++end) {
            const char c = xml_[end];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                // A stray ']' does not take the depth below zero, where no later '>' would match
                // the test for zero.
                brackets = std::max(0, brackets - 1);
            } else if (c == '>' && brackets == 0) {
                return end;
            }
        }
        fail();
    }

    // Applies the parent's rule to the new element and updates the parent's state before pushing,
    // because push_back may move the entries and leave `parent` dangling.
    void open(std::string_view name) {
        if (stack_.empty()) {
            if (name != "plist" && !isValueElement(name)) {
                fail();
            }
            if (++topValues_ > 1) {
                fail();
            }
        } else {
            Open& parent = stack_.back();
            if (parent.name == "plist") {
                if (!isValueElement(name) || ++parent.values > 1) {
                    fail();
                }
            } else if (parent.name == "dict") {
                const bool isKey = name == "key";
                // Keys and values must alternate. With no key pending, a <string> makes both sides
                // false and fails; with one pending, a second <key> makes both true and fails.
                if (isKey == parent.awaitingValue || (!isKey && !isValueElement(name))) {
                    fail();
                }
                parent.awaitingValue = isKey;
            } else if (parent.name == "array") {
                if (!isValueElement(name)) {
                    fail();
                }
            } else {
                // The parent is a scalar or a key, which may hold text but no elements.
                fail();
            }
        }
        // <plist>, the containers, and one scalar element inside the deepest container.
        if (stack_.size() + 1 > static_cast<std::size_t>(maxPropertyListDepth) + 2) {
            throw PropertyListError("The property list is nested more than " +
                                    std::to_string(maxPropertyListDepth) + " levels deep.");
        }
        stack_.push_back(Open{name});
    }

    void close(std::string_view name) {
        if (stack_.empty() || stack_.back().name != name) {
            fail();
        }
        const Open& closing = stack_.back();
        // Refuses a dict that ends after a key without its value, and a plist that holds nothing.
        if ((name == "dict" && closing.awaitingValue) || (name == "plist" && closing.values != 1)) {
            fail();
        }
        checkScalar(name, closing.text);
        stack_.pop_back();
    }

    std::string_view xml_;
    std::vector<Open> stack_;
    int topValues_ = 0;
};

} // namespace

void checkXmlPropertyList(std::string_view xml) {
    Checker(xml).run();
}

} // namespace kestrune
