#pragma once

#include "core/platform/Date.h"
#include "core/platform/RawEnum.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

// How far apart automatic captures should be. The raw values are stored under "captureSchedule"
// and must not change.
enum class CaptureSchedule {
    manual,
    halfHourly,
    hourly,
    everyThreeHours,
    everySixHours,
    everyTwelveHours,
    daily,
};

template <> struct RawValues<CaptureSchedule> {
    static constexpr std::pair<CaptureSchedule, std::string_view> table[] = {
        {CaptureSchedule::manual, "manual"},
        {CaptureSchedule::halfHourly, "halfHourly"},
        {CaptureSchedule::hourly, "hourly"},
        {CaptureSchedule::everyThreeHours, "everyThreeHours"},
        {CaptureSchedule::everySixHours, "everySixHours"},
        {CaptureSchedule::everyTwelveHours, "everyTwelveHours"},
        {CaptureSchedule::daily, "daily"},
    };
};

// Every schedule in the order of the settings menu.
inline constexpr std::array<CaptureSchedule, 7> allCaptureSchedules = {
    CaptureSchedule::manual,        CaptureSchedule::halfHourly,
    CaptureSchedule::hourly,        CaptureSchedule::everyThreeHours,
    CaptureSchedule::everySixHours, CaptureSchedule::everyTwelveHours,
    CaptureSchedule::daily};

// Seconds between automatic captures; nothing for manual.
std::optional<double> interval(CaptureSchedule schedule);

// The name the settings window shows.
std::string title(CaptureSchedule schedule);

// When the capture after one at `after` is due; nothing for manual or without a capture.
std::optional<Date> nextCapture(CaptureSchedule schedule, std::optional<Date> after);

// Never for manual; always without a previous capture; otherwise from the previous capture plus
// the interval on (a clock set back waits until it reaches that moment again).
bool isDue(CaptureSchedule schedule, std::optional<Date> lastCapture, Date now);

} // namespace kestrune
