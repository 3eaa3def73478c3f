#pragma once

#include "core/platform/Bytes.h"
#include "core/platform/Date.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune {

// One stored setting: a Boolean, an integer, a double, a text, data, a date, or a list or
// dictionary of such values. The kinds never convert into each other: an integer 1 is not true.
struct PreferenceValue {
    using List = std::vector<PreferenceValue>;
    using Dictionary = std::map<std::string, PreferenceValue>;
    using Variant =
        std::variant<bool, std::int64_t, double, std::string, Bytes, Date, List, Dictionary>;

    Variant value;

    friend bool operator==(const PreferenceValue&, const PreferenceValue&) = default;
};

using PreferenceValues = std::map<std::string, PreferenceValue>;

// The preferences file: one JSON object from key to value, each value an object whose one key
// names its kind ("bool", "integer", "double", "text", "data" as Base64, "date" as seconds since
// 2001, "list", "dictionary"), so that every kind reads back as itself:
//
//     {"folderSetupCompleted":{"bool":true},"removedRecommendedPaths":{"list":[{"text":"/a"}]}}
namespace PreferencesFile {

// Throws DecodingError for anything else, a value of an unknown kind included: a file this
// version cannot read whole is not read at all.
PreferenceValues decode(std::string_view json);
std::string encode(const PreferenceValues& values);

} // namespace PreferencesFile

} // namespace kestrune
