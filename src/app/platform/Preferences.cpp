/*
 * Keeps typed settings in a map and reports changes to them. The typed getters go through held(),
 * which looks the key up and checks the stored alternative, and then return a copy. Writes go
 * through set() or remove(), which update the map, call the written() hook for the subclass and
 * then emit changed() if something differs.
 */
#include "app/platform/Preferences.h"

namespace kestrune {

Preferences::Preferences(PreferenceValues values, QObject* parent)
    : QObject(parent), values_(std::move(values)) {}

const PreferenceValue* Preferences::value(const std::string& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

// Null both for a missing key and for a value of another type. Nothing is converted: a stored
// integer read through number() is absent. The pointer leads into the map, so callers copy from it
// before the entry can change.
template <class T> const T* Preferences::held(const std::string& key) const {
    const PreferenceValue* stored = value(key);
    return stored ? std::get_if<T>(&stored->value) : nullptr;
}

template <class T> std::optional<T> copyOf(const T* value) {
    return value ? std::optional<T>(*value) : std::nullopt;
}

std::optional<bool> Preferences::boolValue(const std::string& key) const {
    return copyOf(held<bool>(key));
}

std::optional<std::int64_t> Preferences::integer(const std::string& key) const {
    return copyOf(held<std::int64_t>(key));
}

std::optional<double> Preferences::number(const std::string& key) const {
    return copyOf(held<double>(key));
}

std::optional<std::string> Preferences::text(const std::string& key) const {
    return copyOf(held<std::string>(key));
}

std::optional<Bytes> Preferences::data(const std::string& key) const {
    return copyOf(held<Bytes>(key));
}

std::optional<Date> Preferences::date(const std::string& key) const {
    return copyOf(held<Date>(key));
}

std::optional<std::vector<std::string>> Preferences::textList(const std::string& key) const {
    const auto* list = held<PreferenceValue::List>(key);
    if (!list) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const PreferenceValue& element : *list) {
        const auto* text = std::get_if<std::string>(&element.value);
        if (!text) {
            // One element of another type makes the whole list absent instead of shortening it; an
            // empty list gives an empty vector.
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    return texts;
}

void Preferences::set(const std::string& key, PreferenceValue value) {
    // The value is passed as an lvalue, so an insertion copies it and a key already present leaves
    // it untouched for the comparison and the move below.
    auto [position, inserted] = values_.try_emplace(key, value);
    const bool changed = inserted || position->second != value;
    if (!inserted && changed) {
        position->second = std::move(value);
    }
    // The hook runs after the map is updated and before listeners hear of it, also when the value
    // stayed the same.
    written(key, changed);
    if (changed) {
        emit this->changed(key);
    }
}

void Preferences::setTextList(const std::string& key, const std::vector<std::string>& value) {
    PreferenceValue::List list;
    for (const std::string& text : value) {
        list.push_back({text});
    }
    set(key, {std::move(list)});
}

void Preferences::remove(const std::string& key) {
    // Removing an absent key reaches written() with false and emits nothing.
    const bool changed = values_.erase(key) > 0;
    written(key, changed);
    if (changed) {
        emit this->changed(key);
    }
}

} // namespace kestrune
