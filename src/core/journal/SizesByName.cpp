/*
 * Keeps sizes by name as two parallel sequences: a sorted, immutable list of names that copies
 * share, and a flat array of sizes owned by each value. Position i in one belongs to position i in
 * the other, so both must always have the same length and order. Constructors establish the
 * sorting, lookups rely on it through a binary search, and adding a name replaces the list instead
 * of changing it.
 */
#include "core/journal/SizesByName.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrune {

namespace {

// One empty list serves every empty value, so the pointer to the names is never null and lookups
// can follow it unchecked.
const std::shared_ptr<const SizesByName::Names>& noNames() {
    static const auto names = std::make_shared<const SizesByName::Names>();
    return names;
}

// The list of `names`, none allocated for an empty one.
std::shared_ptr<const SizesByName::Names> held(SizesByName::Names&& names) {
    return names.empty() ? noNames() : std::make_shared<const SizesByName::Names>(std::move(names));
}

} // namespace

SizesByName::SizesByName() : names_(noNames()) {}

SizesByName::SizesByName(SizesByName&& other) noexcept
    : names_(std::exchange(other.names_, noNames())), sizes_(std::move(other.sizes_)) {
    // Emptied along with the names, so that the two sequences of the moved-from value still match
    // in length.
    other.sizes_.clear();
}

SizesByName& SizesByName::operator=(SizesByName&& other) noexcept {
    // Without this test, moving a value onto itself would end by clearing its own sizes.
    if (this != &other) {
        names_ = std::exchange(other.names_, noNames());
        sizes_ = std::move(other.sizes_);
        other.sizes_.clear();
    }
    return *this;
}

SizesByName::SizesByName(const std::map<std::string, std::int64_t>& sizes) {
    Names names;
    names.reserve(sizes.size());
    sizes_.reserve(sizes.size());
    for (const auto& [name, size] : sizes) {
        names.push_back(name);
        sizes_.push_back(size);
    }
    names_ = held(std::move(names));
}

SizesByName::SizesByName(std::map<std::string, std::int64_t>&& sizes) {
    Names names;
    names.reserve(sizes.size());
    sizes_.reserve(sizes.size());
    while (!sizes.empty()) {
        // Keys inside a map are const; taking the node out allows the string to be moved instead
        // of copied. Starting from the front keeps the names ascending.
        auto entry = sizes.extract(sizes.begin());
        names.push_back(std::move(entry.key()));
        sizes_.push_back(entry.mapped());
    }
    names_ = held(std::move(names));
}

SizesByName::SizesByName(std::initializer_list<std::pair<const std::string, std::int64_t>> sizes)
    : SizesByName(std::map<std::string, std::int64_t>(sizes)) {}

SizesByName::SizesByName(std::vector<std::pair<std::string, std::int64_t>> entries) {
    const auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The sort has to be stable so that entries of one name keep their given order and the last
    // one wins below: a=1, b=2, a=3 sorts to a=1, a=3, b=2 and ends as a=3, b=2.
    if (!std::is_sorted(entries.begin(), entries.end(), byName)) {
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
    names_ = held(std::move(names));
}

std::size_t SizesByName::placeOf(std::string_view name) const {
    // Gives the first position whose name is not less than the one sought, which is the list's
    // size when all are less. Callers must therefore check the bound before comparing the name
    // there.
    const auto found =
        std::lower_bound(names_->begin(), names_->end(), name,
                         [](const std::string& a, std::string_view b) { return a < b; });
    return static_cast<std::size_t>(found - names_->begin());
}

SizesByName::const_iterator SizesByName::find(std::string_view name) const {
    const std::size_t place = placeOf(name);
    if (place == names_->size() || (*names_)[place] != name) {
        return end();
    }
    return {names_.get(), &sizes_, place};
}

const std::int64_t& SizesByName::at(std::string_view name) const {
    const const_iterator found = find(name);
    if (found == end()) {
        throw std::out_of_range("no entry of that name");
    }
    // The iterator yields entries by value, so its position is used to return a reference into the
    // array itself.
    return sizes_[static_cast<std::size_t>(found - begin())];
}

std::int64_t& SizesByName::operator[](std::string_view name) {
    const std::size_t index = placeOf(name);
    if (index == names_->size() || (*names_)[index] != name) {
        // Other values may hold this list, so the name goes into a copy and they keep theirs. With
        // names a and c, asking for b gives index 1, and a 0 is inserted at index 1 of the sizes
        // too.
        Names names = *names_;
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(index), std::string(name));
        names_ = held(std::move(names));
        sizes_.insert(sizes_.begin() + static_cast<std::ptrdiff_t>(index), 0);
    }
    return sizes_[index];
}

SizesByName SizesByName::withNamesOf(const SizesByName& other) const {
    SizesByName shared;
    // Nothing is compared here: with a list of other names, the sizes would silently belong to the
    // wrong ones.
    shared.names_ = other.names_;
    shared.sizes_ = sizes_;
    return shared;
}

SizesByName SizesByName::decode(JsonValue& value) {
    std::vector<std::pair<std::string, std::int64_t>> entries;
    value.forEachField([&](std::string_view name, JsonValue& member) {
        member.failIfNull();
        entries.emplace_back(std::string(name), member.read<std::int64_t>());
    });
    // Members may come in any order or repeat a name; this constructor sorts them and keeps the
    // last size of each name.
    return SizesByName(std::move(entries));
}

void SizesByName::encode(JsonWriter& writer) const {
    writer.beginObject();
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
        writer.key((*names_)[i]);
        writer.writeInt(sizes_[i]);
    }
    writer.endObject();
}

} // namespace kestrune
