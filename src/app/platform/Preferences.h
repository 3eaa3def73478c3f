#pragma once

#include "core/platform/PreferencesFile.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The settings store, bound to the main thread. Values are typed; a value of another kind than
// the one asked for reads as absent, so a setting damaged by hand falls back to its default.
// Every change emits `changed` once for its key; writing the value a key already holds emits
// nothing.
//
// The store itself keeps the values in memory; subclasses decide where they are kept (a file,
// nowhere in tests).
class Preferences : public QObject {
    Q_OBJECT

public:
    explicit Preferences(PreferenceValues values = {}, QObject* parent = nullptr);
    ~Preferences() override = default;

    const PreferenceValue* value(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<std::string> text(const std::string& key) const;
    std::optional<Bytes> data(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;
    // Absent unless the value is a list whose elements are all texts.
    std::optional<std::vector<std::string>> textList(const std::string& key) const;

    void set(const std::string& key, PreferenceValue value);
    void setBool(const std::string& key, bool value) { set(key, {value}); }
    void setData(const std::string& key, Bytes value) { set(key, {std::move(value)}); }
    void setTextList(const std::string& key, const std::vector<std::string>& value);
    void remove(const std::string& key);

    const PreferenceValues& values() const { return values_; }

signals:
    void changed(const std::string& key);

protected:
    // After every set or remove, whether or not the value changed.
    virtual void written(const std::string& key, bool changed) {
        (void)key;
        (void)changed;
    }

private:
    template <class T> const T* held(const std::string& key) const;

    PreferenceValues values_;
};

} // namespace kestrune
