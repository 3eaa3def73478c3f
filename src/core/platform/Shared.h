#pragma once

#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrune {

// What a shared map or vector offers to read it like one.
template <class T>
concept Container = requires(const T& value) {
    value.begin();
    value.end();
    value.size();
};

// A value held once and read by every copy: copying costs a reference count, not the value.
// Consecutive snapshots repeat most of their records, so a journal at full retention holds each
// repeated record once, and a journal copied to be changed shares what it did not change.
// Readers see a const value; `edit` gives the one copy a value of its own to change.
template <class T> class Shared {
public:
    using element_type = T;

    Shared() : value_(std::make_shared<T>()) {}
    // Implicit, so that a record goes where a shared one is expected.
    Shared(T value) : value_(std::make_shared<T>(std::move(value))) {} // NOLINT

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    operator const T&() const { return *value_; } // NOLINT

    // The value to change in place; no other copy sees the change.
    T& edit() {
        if (value_.use_count() != 1) {
            value_ = std::make_shared<T>(*value_);
        }
        return *value_;
    }

    // True when both hold the very same value, not only an equal one.
    bool sameAs(const Shared& other) const { return value_ == other.value_; }

    // A container's reading operations, so that a shared map or vector reads like one.
    auto begin() const requires Container<T> { return value_->begin(); }
    auto end() const requires Container<T> { return value_->end(); }
    auto size() const requires Container<T> { return value_->size(); }
    template <class Key> const auto& at(const Key& key) const requires Container<T> {
        return value_->at(key);
    }

    friend bool operator==(const Shared& a, const Shared& b) {
        return a.value_ == b.value_ || *a.value_ == *b.value_;
    }
    friend bool operator==(const Shared& a, const T& b) { return *a.value_ == b; }

private:
    std::shared_ptr<T> value_;
};

// Each value of `values`, held anew.
template <class T> std::vector<Shared<T>> sharedEach(std::vector<T> values) {
    return {std::make_move_iterator(values.begin()), std::make_move_iterator(values.end())};
}

template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<Shared<T>> : std::true_type {};

} // namespace kestrune
