#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Helpers for the JSON tests of persisted records: documents built member by member, so that a
// table of cases can drop, null or replace one key of a valid object.
namespace kestrune::recordjson {

// A JSON object as its members in order, one key and value text each; it converts to the object's
// text wherever a document is expected.
struct Members : std::vector<std::pair<std::string, std::string>> {
    using vector::vector;
    operator std::string() const;
};

inline std::string object(const Members& members) {
    std::string json = "{";
    for (const auto& [key, value] : members) {
        json += (json.size() > 1 ? "," : "") + ("\"" + key + "\":") + value;
    }
    return json + "}";
}

inline Members::operator std::string() const {
    return object(*this);
}

inline Members without(Members members, std::string_view key) {
    std::erase_if(members, [&](const auto& member) { return member.first == key; });
    return members;
}

// Replaces the member's value, or adds the member when the object has no such key.
inline Members with(Members members, std::string_view key, std::string value) {
    for (auto& member : members) {
        if (member.first == key) {
            member.second = std::move(value);
            return members;
        }
    }
    members.emplace_back(std::string(key), std::move(value));
    return members;
}

// One document and how decoding it must end: nothing for success, else the error's kind.
struct DecodeCase {
    std::string situation;
    std::string json;
    std::optional<DecodingError::Kind> failure;
};

template <class T> void expectDecodeCases(std::initializer_list<DecodeCase> cases) {
    for (const DecodeCase& decodeCase : cases) {
        SCOPED_TRACE(decodeCase.situation);
        try {
            decodeJson<T>(decodeCase.json);
            EXPECT_FALSE(decodeCase.failure) << "decoded";
        } catch (const DecodingError& error) {
            ASSERT_TRUE(decodeCase.failure) << error.what();
            EXPECT_EQ(error.kind, *decodeCase.failure) << error.what();
        }
    }
}

// Encoding and decoding again gives an equal value, and encoding that gives the same text.
template <class T> void expectRoundTrip(const T& value) {
    const std::string json = encodeJson(value);
    const T again = decodeJson<T>(json);
    EXPECT_EQ(again, value) << json;
    EXPECT_EQ(encodeJson(again), json);
}

constexpr auto keyNotFound = DecodingError::Kind::keyNotFound;
constexpr auto valueNotFound = DecodingError::Kind::valueNotFound;
constexpr auto typeMismatch = DecodingError::Kind::typeMismatch;
constexpr auto dataCorrupted = DecodingError::Kind::dataCorrupted;

} // namespace kestrune::recordjson
