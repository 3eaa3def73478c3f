#pragma once

#include "app/platform/Preferences.h"

#include <map>
#include <string>

namespace kestrune {

// Preferences kept in memory only, counting the writes of each key (changed or not).
class MemoryPreferences final : public Preferences {
public:
    explicit MemoryPreferences(PreferenceValues values = {}) : Preferences(std::move(values)) {}

    int writes(const std::string& key) const {
        const auto found = writes_.find(key);
        return found == writes_.end() ? 0 : found->second;
    }

protected:
    void written(const std::string& key, bool) override { ++writes_[key]; }

private:
    std::map<std::string, int> writes_;
};

} // namespace kestrune
