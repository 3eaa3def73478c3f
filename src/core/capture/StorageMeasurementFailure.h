#pragma once

#include "core/journal/FolderSize.h"
#include "core/platform/Error.h"
#include "core/platform/RawEnum.h"
#include "core/platform/Translate.h"

#include <string_view>
#include <utility>
#include <variant>

namespace kestrune {

// The ways a storage measurement can end without a size. The raw values are the messages people
// read in coverage notes and measurement records, stored in English and shown through
// shownCaptureText.
enum class StorageMeasurementFailure {
    // No walk could be started: the folder is missing, not a folder, or cannot be examined.
    unavailable,
    unreadable,
    timeLimit,
    entryLimit,
    cloudBacked,
    cancelled,
    // A measurement slice ended with work left; it goes on at a later attempt.
    paused,
};

template <> struct RawValues<StorageMeasurementFailure> {
    static constexpr std::pair<StorageMeasurementFailure, std::string_view> table[] = {
        {StorageMeasurementFailure::unavailable,
         translatable(
             "The folder could not be opened. It may be missing or access may be unavailable.")},
        {StorageMeasurementFailure::unreadable, translatable("Some entries could not be read.")},
        {StorageMeasurementFailure::timeLimit,
         translatable("The scan reached its time limit. Folder access may be valid; the size "
                      "measurement was not completed.")},
        {StorageMeasurementFailure::entryLimit,
         translatable("The scan reached its entry limit. Folder access may be valid; the size "
                      "measurement was not completed.")},
        {StorageMeasurementFailure::cloudBacked,
         translatable("A cloud-only directory has no locally available listing. Kestrune does not "
                      "download its contents to measure size.")},
        {StorageMeasurementFailure::cancelled, translatable("The scan was cancelled.")},
        {StorageMeasurementFailure::paused,
         translatable("Measurement paused at a work limit and will continue on a later check.")},
    };
};

// A failure thrown as an error; what() is its message.
class StorageMeasurementError : public Error {
public:
    explicit StorageMeasurementError(StorageMeasurementFailure code)
        : Error(std::string(toRaw(code))), code(code) {}

    StorageMeasurementFailure code;
};

// The outcome of one measurement: the measured folder, or why there is no size.
using StorageMeasurementResult = std::variant<FolderSize, StorageMeasurementFailure>;

} // namespace kestrune
