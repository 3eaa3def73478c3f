/*
 * Encodes an event to JSON, parses that text into a simdjson tree and writes the tree out again
 * without the members and texts that must not leave the computer. The tree is walked twice: one
 * pass gathers the private values, the next writes the cleaned object and picks up the CSV columns
 * on its way. The gathering has to end before the writing begins, because a text may be written
 * ahead of the member that shows it to be private. All buffers sit in one State that each event
 * overwrites, and the tree's strings live in its parser until the next parse.
 */
#include "core/history/ExportEventCleaner.h"

#include "core/history/PrivateTextReplacer.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <simdjson.h>

namespace kestrune {

namespace dom = simdjson::dom;

namespace {

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::array<std::string_view, 2> alwaysDropped = {"id", "symbol"};
constexpr std::array<std::string_view, 8> privateMembers = {
    "path", "program", "deviceName", "networkName", "directFileSizes",
    "text", "payload", "sourceURL"};
// Every name here is also in privateMembers, so the member itself is removed while its value is
// still collected and replaced where other texts repeat it.
constexpr std::array<std::string_view, 4> privateStringMembers = {"path", "program", "deviceName",
                                                                  "networkName"};
// The volume objects stay in the output. Their "name" is collected as a private value, so writing
// it replaces it like any other text.
constexpr std::array<std::string_view, 2> volumeMembers = {"volume", "volumeContext"};
// "title" is private only in the memory record and is missing from privateMembers: that member
// remains, with its text replaced, while "text" and "sourceURL" are removed.
constexpr std::array<std::string_view, 3> privateMemoryMembers = {"title", "text", "sourceURL"};
// Members whose values are dates, enumeration raw values or digests, in every record an event
// carries. Their texts are kept whole.
constexpr std::array<std::string_view, 23> keptMembers = {
    // dates
    "timestamp", "intervalStart", "modified", "measuredAt", "attemptedAt", "observedAt",
    "startedAt", "endedAt", "elevatedSince", "start", "end", "recordedAt", "importedAt",
    "lastOpened",
    // enumerations
    "category", "importance", "kind", "availability", "interfaces", "state", "previousState",
    "association",
    // digests of background-item definitions
    "definitionFingerprints"};
// The one map whose member names are free text (folder and file names) that may hold a private
// value.
constexpr std::string_view breakdownMember = "breakdown";

// A value of another type gives the same empty view as an empty string, so callers pass on the
// result without checking the type first.
std::string_view nonEmptyString(dom::element value) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        return {};
    }
    return text;
}

void collectPrivateValues(dom::element value, PrivateTextReplacer& values) {
    if (value.is_object()) {
        for (const dom::key_value_pair member : dom::object(value)) {
            if (isOneOf(member.key, privateStringMembers)) {
                values.add(nonEmptyString(member.value));
            }
            // "name" is looked up from the volume that holds it, because members called "name" in
            // other places are not private by themselves.
            dom::element volumeName;
            if (isOneOf(member.key, volumeMembers) && member.value.is_object() &&
                member.value["name"].get(volumeName) == simdjson::SUCCESS) {
                values.add(nonEmptyString(volumeName));
            }
            collectPrivateValues(member.value, values);
        }
    } else if (value.is_array()) {
        for (const dom::element element : dom::array(value)) {
            collectPrivateValues(element, values);
        }
    }
}

} // namespace

struct ExportEventCleaner::State {
    bool includePrivateDetails;
    JsonWriter encoder{JsonWriter::Options{.dates = JsonDateStrategy::iso8601}};
    JsonWriter cleaned;
    std::string encoded;
    std::string cleanedText;
    dom::parser parser;
    PrivateTextReplacer privateValues;
    // Holds one replaced text at a time. A view of it must be written or copied before the next
    // cleanText call with this buffer.
    std::string scratch;
    std::array<std::string, 8> columns;

    // How the texts below a member are treated.
    struct Context {
        // Dates, enumerations and digests.
        bool keepTexts = false;
        // Member names of a size breakdown.
        bool cleanNames = false;
    };

    bool replacing() const { return !includePrivateDetails && !privateValues.empty(); }

    // Returns the text itself when nothing matches, which saves a copy, and otherwise a view of
    // `into`. The text must not be a view of `into`, which is cleared before it is filled.
    std::string_view cleanText(std::string_view text, std::string& into) const {
        if (!replacing() || !privateValues.matchesIn(text)) {
            return text;
        }
        into.clear();
        privateValues.appendReplaced(into, text);
        return into;
    }

    void write(dom::element value, Context context, bool topLevel) {
        switch (value.type()) {
        case dom::element_type::OBJECT:
            writeObject(dom::object(value), context, topLevel);
            break;
        case dom::element_type::ARRAY:
            cleaned.beginArray();
            for (const dom::element element : dom::array(value)) {
                // Elements inherit the context of their array, so the strings in a list under a
                // kept member such as "interfaces" are kept too.
                write(element, context, false);
            }
            cleaned.endArray();
            break;
        case dom::element_type::STRING: {
            const std::string_view text = value.get_string().value_unsafe();
            cleaned.writeString(context.keepTexts ? text : cleanText(text, scratch));
            break;
        }
        case dom::element_type::INT64:
            cleaned.writeInt(value.get_int64().value_unsafe());
            break;
        // The parser uses UINT64 only for integers above the signed 64-bit maximum; smaller ones
        // take the INT64 case and stay integers.
        case dom::element_type::UINT64:
        case dom::element_type::DOUBLE:
            cleaned.writeDouble(value.get_double().value_unsafe());
            break;
        case dom::element_type::BOOL:
            cleaned.writeBool(value.get_bool().value_unsafe());
            break;
        case dom::element_type::NULL_VALUE:
            cleaned.writeNull();
            break;
        }
    }

    // Members are gathered before any is written, because a cleaned name can sort elsewhere: with
    // "Atlas" private, a breakdown of "Atlas" and "Work" is written as "Work", then "[Excluded]",
    // since "[" follows the capital letters.
    void writeObject(dom::object object, Context context, bool topLevel) {
        struct Member {
            std::string_view original;
            // Set when cleaning changed the name.
            std::optional<std::string> cleanedName;
            dom::element value;

            // The view may point into the member itself, so it lasts only until the member moves.
            // The comparisons use it at once, and the writing loop takes it after sorting and
            // erasing.
            std::string_view name() const { return cleanedName ? *cleanedName : original; }
        };
        std::vector<Member> members;
        members.reserve(object.size());
        for (const dom::key_value_pair member : object) {
            if (isOneOf(member.key, alwaysDropped) ||
                (!includePrivateDetails && isOneOf(member.key, privateMembers))) {
                continue;
            }
            Member kept{member.key, std::nullopt, member.value};
            if (context.cleanNames && replacing() && privateValues.matchesIn(member.key)) {
                kept.cleanedName = privateValues.replaced(member.key);
            }
            members.push_back(std::move(kept));
        }
        // Names that cleaning made equal keep the first member.
        std::stable_sort(members.begin(), members.end(),
                         [](const Member& a, const Member& b) { return a.name() < b.name(); });
        // Only neighbours are compared, so this relies on the sort, and on its stability for which
        // one survives: if "Atlas" with 5 and "Orion" with 7 both become "[Excluded]", the entry
        // with 5 stays.
        members.erase(
            std::unique(members.begin(), members.end(),
                        [](const Member& a, const Member& b) { return a.name() == b.name(); }),
            members.end());
        cleaned.beginObject();
        for (const Member& member : members) {
            const std::string_view name = member.name();
            cleaned.key(name);
            // keepTexts passes down to everything below a kept member, while cleanNames is decided
            // afresh and so covers only the direct members of a breakdown.
            const Context inner{.keepTexts = context.keepTexts || isOneOf(name, keptMembers),
                                .cleanNames = name == breakdownMember};
            // Restricted to the outermost object, so that a nested "title", such as the memory
            // record's, cannot replace the event's own in the columns.
            if (topLevel) {
                recordColumn(name, member.value, inner);
            }
            write(member.value, inner, false);
        }
        cleaned.endObject();
    }

    void recordColumn(std::string_view name, dom::element value, Context context) {
        for (std::size_t i = 0; i < columnMembers.size(); ++i) {
            if (columnMembers[i] == name && value.is_string()) {
                const std::string_view text = value.get_string().value_unsafe();
                // Cleaned by the same rule as the JSON text, so both agree. The assignment copies
                // it out of scratch before write uses that buffer again.
                columns[i] = context.keepTexts ? text : cleanText(text, scratch);
            }
        }
    }
};

ExportEventCleaner::ExportEventCleaner(bool includePrivateDetails)
    : state_(std::make_unique<State>()) {
    state_->includePrivateDetails = includePrivateDetails;
}

ExportEventCleaner::~ExportEventCleaner() = default;

void ExportEventCleaner::clean(const Event& event) {
    State& s = *state_;
    event.encode(s.encoder);
    s.encoded = s.encoder.take();
    dom::element root;
    // A failure here throws before the results are touched, so json() and column() still give the
    // previous event.
    if (const auto error = s.parser.parse(s.encoded).get(root); error != simdjson::SUCCESS) {
        // TRANSLATORS: {reason} is the JSON reader's own English description of the fault.
        throw Error(fillIn(translate("The event can’t be exported: {reason}"),
                           {{"reason", simdjson::error_message(error)}}));
    }
    s.privateValues.clear();
    if (!s.includePrivateDetails) {
        collectPrivateValues(root, s.privateValues);
        dom::element memory;
        // Looked up only at the top level, since the event's own "title" must not count as
        // private.
        if (root["memory"].get(memory) == simdjson::SUCCESS && memory.is_object()) {
            for (const std::string_view name : privateMemoryMembers) {
                dom::element member;
                if (memory[name].get(member) == simdjson::SUCCESS) {
                    s.privateValues.add(nonEmptyString(member));
                }
            }
        }
    }
    // recordColumn sets only columns whose member is present and a string. Without this, an event
    // lacking "intervalStart" would show the previous event's value.
    for (std::string& column : s.columns) {
        column.clear();
    }
    s.write(root, State::Context{}, true);
    s.cleanedText = s.cleaned.take();
}

// The view is valid until the next clean, which replaces the text behind it.
std::string_view ExportEventCleaner::json() const {
    return state_->cleanedText;
}

// The index is not checked and must be below 8. The view lasts until the next clean.
std::string_view ExportEventCleaner::column(std::size_t index) const {
    return state_->columns[index];
}

} // namespace kestrune
