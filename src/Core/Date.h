#pragma once
// Points in time and their conversions.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace nerul {

using Date = std::chrono::system_clock::time_point;

/// Seconds since 1970-01-01 00:00 UTC, with fractions.
double secondsSince1970(Date d);
Date dateFromSeconds(double secondsSince1970);
/// The exact point `nanosecondsSince1970` after 1970-01-01 00:00 UTC (a file's modification time).
Date dateFromNanoseconds(std::int64_t nanosecondsSince1970);
/// Seconds from b to a (a − b).
double secondsBetween(Date a, Date b);

/// ISO 8601 in UTC with a "Z" suffix, whole seconds ("2026-12-16T07:13:18Z").
std::string iso8601(Date d);
/// Parses the ISO 8601 forms the program writes (with or without fractional seconds, "Z" or ±hh:mm).
std::optional<Date> parseIso8601(const std::string& text);

} // namespace nerul
