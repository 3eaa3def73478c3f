#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// Sizes by name (the files of a folder, the child folders of a breakdown), in byte order of the
// names; it reads like a std::map from name to size. The names are held apart from the sizes, in
// one list shared by copies, and the sizes lie in one flat array, with no allocation per entry:
// consecutive snapshots list the same names with other sizes, and holding each list of names once
// keeps a journal in which every size changes near its file's size. The JSON form is an object
// from name to size, as a map writes it.
class SizesByName {
public:
    using Names = std::vector<std::string>;

    // One entry, as iterating yields it: the name lives in the shared list.
    struct Entry {
        const std::string& first;
        std::int64_t second;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = Entry;
        using pointer = void;

        // What `->` reaches: the entry, kept for the duration of the expression.
        struct Arrow {
            Entry entry;
            const Entry* operator->() const { return &entry; }
        };

        const_iterator() = default;
        Entry operator*() const { return {(*names_)[index_], (*sizes_)[index_]}; }
        Arrow operator->() const { return {**this}; }
        Entry operator[](difference_type offset) const { return *(*this + offset); }
        const_iterator& operator++() { return ++index_, *this; }
        const_iterator operator++(int) { return step(1); }
        const_iterator& operator--() { return --index_, *this; }
        const_iterator operator--(int) { return step(-1); }
        const_iterator& operator+=(difference_type offset) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + offset);
            return *this;
        }
        const_iterator& operator-=(difference_type offset) { return *this += -offset; }
        friend const_iterator operator+(const_iterator at, difference_type offset) {
            return at += offset;
        }
        friend const_iterator operator+(difference_type offset, const_iterator at) {
            return at += offset;
        }
        friend const_iterator operator-(const_iterator at, difference_type offset) {
            return at -= offset;
        }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index_ <=> b.index_;
        }

    private:
        friend class SizesByName;
        const_iterator(const Names* names, const std::vector<std::int64_t>* sizes,
                       std::size_t index)
            : names_(names), sizes_(sizes), index_(index) {}
        const_iterator step(difference_type offset) {
            const_iterator before = *this;
            *this += offset;
            return before;
        }

        const Names* names_ = nullptr;
        const std::vector<std::int64_t>* sizes_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    SizesByName();
    SizesByName(const SizesByName&) = default;
    SizesByName& operator=(const SizesByName&) = default;
    // A moved-from value is empty, with a list of names still to search and grow.
    SizesByName(SizesByName&& other) noexcept;
    SizesByName& operator=(SizesByName&& other) noexcept;
    ~SizesByName() = default;
    // Implicit, as a map goes where sizes by name are expected.
    SizesByName(const std::map<std::string, std::int64_t>& sizes); // NOLINT
    SizesByName(std::map<std::string, std::int64_t>&& sizes);      // NOLINT
    SizesByName(std::initializer_list<std::pair<const std::string, std::int64_t>> sizes);
    // From entries in any order; of two entries of one name the later counts, as in a map.
    explicit SizesByName(std::vector<std::pair<std::string, std::int64_t>> entries);

    const_iterator begin() const { return {names_.get(), &sizes_, 0}; }
    const_iterator end() const { return {names_.get(), &sizes_, sizes_.size()}; }
    std::size_t size() const { return sizes_.size(); }
    bool empty() const { return sizes_.empty(); }
    const_iterator find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != end(); }
    // Throws std::out_of_range for a name that is not listed.
    const std::int64_t& at(std::string_view name) const;
    // The size of `name`, listed with 0 first when it is not; a new name gives this value a list
    // of names of its own.
    std::int64_t& operator[](std::string_view name);

    // True when both hold the very same list of names.
    bool sharesNamesWith(const SizesByName& other) const { return names_ == other.names_; }
    // These sizes over the list of names of `other`, which must list the same names.
    SizesByName withNamesOf(const SizesByName& other) const;
    bool sameNames(const SizesByName& other) const {
        return names_ == other.names_ || *names_ == *other.names_;
    }

    static SizesByName decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const SizesByName& a, const SizesByName& b) {
        return a.sizes_ == b.sizes_ && a.sameNames(b);
    }

private:
    // Where `name` is listed, or would be.
    std::size_t placeOf(std::string_view name) const;

    std::shared_ptr<const Names> names_;
    std::vector<std::int64_t> sizes_;
};

} // namespace kestrune
