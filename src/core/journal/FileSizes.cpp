/*
 * Keeps names in sorted order with an integer size for each, as two parallel lists: the size at an
 * index belongs to the name at that index. The name list is immutable and held by a shared
 * pointer, so several objects can use one copy, while each owns its sizes. Lookups go through the
 * binary search in placeOf, so whatever builds or extends the lists must keep the order and leave
 * no duplicates.
 */
#include "core/journal/FileSizes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrune {

namespace {

// Default-constructed and moved-from objects point to this one empty list, so names_ is
// dereferenced without a null check.
const std::shared_ptr<const FileSizes::Names>& noNames() {
    static const auto names = std::make_shared<const FileSizes::Names>();
    return names;
}

} // namespace

FileSizes::FileSizes() : names_(noNames()) {}

FileSizes::FileSizes(FileSizes&& other) noexcept
    : names_(std::exchange(other.names_, noNames())), sizes_(std::move(other.sizes_)) {
    other.sizes_.clear();
}

FileSizes& FileSizes::operator=(FileSizes&& other) noexcept {
    // Moving onto itself would keep the names but clear the sizes.
    if (this != &other) {
        names_ = std::exchange(other.names_, noNames());
        sizes_ = std::move(other.sizes_);
        other.sizes_.clear();
    }
    return *this;
}

FileSizes::FileSizes(const std::map<std::string, std::int64_t>& sizes) {
    Names names;
    names.reserve(sizes.size());
    sizes_.reserve(sizes.size());
    for (const auto& [name, size] : sizes) {
        names.push_back(name);
        sizes_.push_back(size);
    }
    names_ = std::make_shared<const Names>(std::move(names));
}

FileSizes::FileSizes(std::map<std::string, std::int64_t>&& sizes) {
    Names names;
    names.reserve(sizes.size());
    sizes_.reserve(sizes.size());
    while (!sizes.empty()) {
        // A key taken out with its node can be moved instead of copied.
        auto entry = sizes.extract(sizes.begin());
        names.push_back(std::move(entry.key()));
        sizes_.push_back(entry.mapped());
    }
    names_ = std::make_shared<const Names>(std::move(names));
}

FileSizes::FileSizes(std::initializer_list<std::pair<const std::string, std::int64_t>> sizes)
    : FileSizes(std::map<std::string, std::int64_t>(sizes)) {}

FileSizes::FileSizes(std::vector<std::pair<std::string, std::int64_t>> entries) {
    const auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(entries.begin(), entries.end(), byName)) {
        // Stable, so the last size given for a name wins below: b=1, a=2, b=3 sorts to a=2, b=1,
        // b=3 and ends as a=2, b=3.
        std::stable_sort(entries.begin(), entries.end(), byName);
    }
    Names names;
    names.reserve(entries.size());
    sizes_.reserve(entries.size());
    for (auto& [name, size] : entries) {
        if (!names.empty() && names.back() == name) {
            sizes_.back() = size;
            continue;
        }
        names.push_back(std::move(name));
        sizes_.push_back(size);
    }
    names_ = std::make_shared<const Names>(std::move(names));
}

// Index of the first name not less than `name`. In {a, c}, b gives 1 and d gives 2, the list's
// size, so callers check the bound before comparing.
std::size_t FileSizes::placeOf(std::string_view name) const {
    const auto found =
        std::lower_bound(names_->begin(), names_->end(), name,
                         [](const std::string& a, std::string_view b) { return a < b; });
    return static_cast<std::size_t>(found - names_->begin());
}

FileSizes::const_iterator FileSizes::find(std::string_view name) const {
    const std::size_t place = placeOf(name);
    if (place == names_->size() || (*names_)[place] != name) {
        return end();
    }
    return {names_.get(), &sizes_, place};
}

const std::int64_t& FileSizes::at(std::string_view name) const {
    const const_iterator found = find(name);
    if (found == end()) {
        throw std::out_of_range("no file of that name");
    }
    return sizes_[static_cast<std::size_t>(found - begin())];
}

std::int64_t& FileSizes::operator[](std::string_view name) {
    const std::size_t index = placeOf(name);
    if (index == names_->size() || (*names_)[index] != name) {
        // Other objects may share the list, so a new name goes into a copy, and adding many names
        // one by one copies it each time.
        Names names = *names_;
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(index), std::string(name));
        names_ = std::make_shared<const Names>(std::move(names));
        sizes_.insert(sizes_.begin() + static_cast<std::ptrdiff_t>(index), 0);
    }
    return sizes_[index];
}

// Both objects must hold equal names, because the sizes are matched to them by position alone.
FileSizes FileSizes::withNamesOf(const FileSizes& other) const {
    FileSizes shared;
    shared.names_ = other.names_;
    shared.sizes_ = sizes_;
    return shared;
}

FileSizes FileSizes::decode(JsonValue& value) {
    std::vector<std::pair<std::string, std::int64_t>> entries;
    value.forEachField([&](std::string_view name, JsonValue& member) {
        member.failIfNull();
        entries.emplace_back(std::string(name), member.read<std::int64_t>());
    });
    return FileSizes(std::move(entries));
}

void FileSizes::encode(JsonWriter& writer) const {
    writer.beginObject();
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
        writer.key((*names_)[i]);
        writer.writeInt(sizes_[i]);
    }
    writer.endObject();
}

} // namespace kestrune
