#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace kestrune::testing {

// One document and whether it must decode as T.
struct DecodeCase {
    const char* situation;
    std::string json;
    bool decodes;
};

template <class T> void expectDecodeCases(std::initializer_list<DecodeCase> cases) {
    for (const DecodeCase& decodeCase : cases) {
        SCOPED_TRACE(decodeCase.situation);
        if (decodeCase.decodes) {
            EXPECT_NO_THROW(decodeJson<T>(decodeCase.json));
        } else {
            EXPECT_THROW(decodeJson<T>(decodeCase.json), DecodingError);
        }
    }
}

// Encoding and decoding again gives an equal value and the same text.
template <class T> void expectRoundTrip(const T& value) {
    const std::string json = encodeJson(value);
    const T again = decodeJson<T>(json);
    EXPECT_EQ(again, value) << json;
    EXPECT_EQ(encodeJson(again), json);
}

} // namespace kestrune::testing
