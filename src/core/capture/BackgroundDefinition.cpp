#include "core/capture/BackgroundDefinition.h"

#include "core/platform/Bytes.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Sha256.h"
#include "core/platform/Translate.h"

#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

namespace kestrune::BackgroundDefinition {

namespace {

// The safe settings' stored words, shown through shownSetting.
constexpr const char* yes = translatable("Yes");
constexpr const char* no = translatable("No");
constexpr const char* conditional = translatable("Conditional");

// Keys that launchd reads as false when a definition leaves them out.
bool hasImpliedFalse(const std::string& key) {
    return key == "RunAtLoad" || key == "KeepAlive" || key == "Disabled";
}

const std::map<std::string, std::string>& otherLabels() {
    static const std::map<std::string, std::string> table{
        {"Program", translatable("Executable")},
        {"ProgramArguments", translatable("Launch arguments")},
        {"EnvironmentVariables", translatable("Environment settings")},
        {"StartCalendarInterval", translatable("Calendar schedule")},
        {"WatchPaths", translatable("Watched paths")},
    };
    return table;
}

// Writes the normalised form of a value: containers element by element, texts, numbers and
// Booleans as themselves (a Boolean stays distinct from 1), data as {"data": Base64} and dates as
// {"date": seconds since 2001}. Every kind a property list can hold has a normalised form; only
// the writer can refuse a value (a real that is not finite), by throwing EncodingError.
void writeNormalized(JsonWriter& writer, const PlistValue& value) {
    switch (value.kind()) {
    case PlistKind::dictionary:
        writer.beginObject();
        for (const auto& [key, element] : *value.dictionary()) {
            writer.key(key);
            writeNormalized(writer, element);
        }
        writer.endObject();
        return;
    case PlistKind::array:
        writer.beginArray();
        for (const PlistValue& element : *value.array()) {
            writeNormalized(writer, element);
        }
        writer.endArray();
        return;
    case PlistKind::text:
        writer.writeString(*value.text());
        return;
    case PlistKind::integer:
        writer.writeInt(*value.integer());
        return;
    case PlistKind::real:
        writer.writeDouble(*value.real());
        return;
    case PlistKind::boolean:
        writer.writeBool(*value.boolean());
        return;
    case PlistKind::date:
        writer.beginObject();
        writer.key("date");
        writer.writeDouble(value.date()->secondsSince2001);
        writer.endObject();
        return;
    case PlistKind::data:
        writer.beginObject();
        writer.key("data");
        writer.writeString(base64Encode(*value.data()));
        writer.endObject();
        return;
    }
}

// The canonical text of one value: the JSON array holding only its normalised form, with sorted
// keys and escaped slashes. Nothing when the value has no JSON form.
std::optional<std::string> canonicalText(const PlistValue& value) {
    JsonWriter writer(JsonWriter::Options{.sortedKeys = true, .escapeSlash = true});
    try {
        writer.beginArray();
        writeNormalized(writer, value);
        writer.endArray();
    } catch (const EncodingError&) {
        return std::nullopt;
    }
    return writer.take();
}

bool isTrue(const PlistValue* value) {
    return value != nullptr && value->boolean() == true;
}

// Decimal text of a number; a whole value has no fraction digits ("300", not "300.0").
std::string numberText(const PlistValue& value) {
    if (auto integer = value.integer()) {
        return std::to_string(*integer);
    }
    const double real = *value.real();
    if (real == 0) {
        return "0"; // also for -0.0
    }
    char buffer[400]; // the longest finite double in fixed notation has 309 integral digits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::fixed);
    if (result.ec != std::errc()) {
        return std::to_string(real);
    }
    return std::string(buffer, result.ptr);
}

} // namespace

const std::vector<std::string>& keys() {
    static const std::vector<std::string> list{
        "Program",
        "ProgramArguments",
        "RunAtLoad",
        "KeepAlive",
        "StartInterval",
        "StartCalendarInterval",
        "WatchPaths",
        "QueueDirectories",
        "EnvironmentVariables",
        "WorkingDirectory",
        "UserName",
        "GroupName",
        "ProcessType",
        "Disabled",
        "Sockets",
        "MachServices",
        "StandardOutPath",
        "StandardErrorPath",
        "ThrottleInterval",
        "LimitLoadToSessionType",
    };
    return list;
}

const std::map<std::string, std::string>& labels() {
    static const std::map<std::string, std::string> table{
        {"RunAtLoad", translatable("Starts when loaded")},
        {"KeepAlive", translatable("Keep running")},
        {"Disabled", translatable("Disabled in definition")},
        {"StartInterval", translatable("Run interval (seconds)")},
        {"ThrottleInterval", translatable("Minimum restart interval (seconds)")},
    };
    return table;
}

std::string label(const std::string& key) {
    if (auto found = labels().find(key); found != labels().end()) {
        return translate(found->second.c_str());
    }
    if (auto other = otherLabels().find(key); other != otherLabels().end()) {
        return translate(other->second.c_str());
    }
    return key;
}

std::map<std::string, std::string> fingerprints(const Definition& definition) {
    static const PlistValue impliedFalse(false);
    std::map<std::string, std::string> result;
    for (const std::string& key : keys()) {
        const auto found = definition.find(key);
        const PlistValue* value = nullptr;
        if (found != definition.end()) {
            value = &found->second;
        } else if (hasImpliedFalse(key)) {
            value = &impliedFalse;
        } else {
            continue;
        }
        if (auto text = canonicalText(*value)) {
            result.emplace(key, sha256Hex(*text));
        }
    }
    return result;
}

std::map<std::string, std::string> safeSettings(const Definition& definition) {
    const auto lookup = [&](const std::string& key) -> const PlistValue* {
        const auto found = definition.find(key);
        return found == definition.end() ? nullptr : &found->second;
    };

    std::map<std::string, std::string> result;
    // Only a real Boolean counts, as launchd itself reads these keys: an integer 1 is "No".
    result["RunAtLoad"] = isTrue(lookup("RunAtLoad")) ? yes : no;
    result["Disabled"] = isTrue(lookup("Disabled")) ? yes : no;

    const PlistValue* keepAlive = lookup("KeepAlive");
    if (keepAlive != nullptr && keepAlive->isDictionary()) {
        result["KeepAlive"] = conditional;
    } else {
        result["KeepAlive"] = isTrue(keepAlive) ? yes : no;
    }

    for (const char* key : {"StartInterval", "ThrottleInterval"}) {
        const PlistValue* value = lookup(key);
        if (value == nullptr) {
            continue;
        }
        // A Boolean is not a number here: "1" would be a misleading interval.
        const std::optional<double> number = value->number();
        if (number && std::isfinite(*number) && *number >= 0) {
            result[key] = numberText(*value);
        }
    }
    return result;
}

std::vector<std::string> changedKeys(const BackgroundItem& before, const BackgroundItem& after) {
    if (!before.definitionFingerprints || !after.definitionFingerprints) {
        return {};
    }
    const auto& earlier = *before.definitionFingerprints;
    const auto& later = *after.definitionFingerprints;

    // Keys are compared by bytes, which for UTF-8 is code-point order.
    std::set<std::string> changed;
    for (const auto& [key, digest] : earlier) {
        const auto other = later.find(key);
        if (other == later.end() || other->second != digest) {
            changed.insert(key);
        }
    }
    for (const auto& entry : later) {
        if (!earlier.contains(entry.first)) {
            changed.insert(entry.first);
        }
    }
    return {changed.begin(), changed.end()};
}

std::string shownSetting(const std::string& value) {
    for (const char* word : {yes, no, conditional}) {
        if (value == word) {
            return translate(word);
        }
    }
    return value;
}

std::vector<std::string> changeDescriptions(const BackgroundItem& before,
                                            const BackgroundItem& after) {
    std::vector<std::string> descriptions;
    for (const std::string& key : changedKeys(before, after)) {
        const std::string label = BackgroundDefinition::label(key);

        std::optional<std::string> earlier;
        std::optional<std::string> later;
        if (before.safeSettings && after.safeSettings) {
            if (auto found = before.safeSettings->find(key); found != before.safeSettings->end()) {
                earlier = found->second;
            }
            if (auto found = after.safeSettings->find(key); found != after.safeSettings->end()) {
                later = found->second;
            }
        }
        if (earlier && later && *earlier != *later) {
            // TRANSLATORS: {setting} is a background item's setting, as "Keep running"; {before}
            // and {after} its values, as "No" and "Yes".
            descriptions.push_back(fillIn(translate("{setting}: {before} → {after}"),
                                          {{"setting", label},
                                           {"before", shownSetting(*earlier)},
                                           {"after", shownSetting(*later)}}));
        } else {
            // TRANSLATORS: {setting} is a background item's setting, as "Launch arguments".
            descriptions.push_back(fillIn(translate("{setting} changed"), {{"setting", label}}));
        }
    }
    return descriptions;
}

} // namespace kestrune::BackgroundDefinition
