#pragma once
// Number and date formatters shared by every page, the tray item and the engines' log lines.

#include "Core/Date.h"
#include "Core/SettingsTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerul::Format {

/// Byte text in decimal units (1 KB = 1000 bytes); 0 or less gives "0 KB".
std::string bytes(std::int64_t count);
std::string bytes(std::uint64_t count);
/// Byte text in binary units for memory sizes: "1023 B", "1 KiB", "1.5 MiB", "23.54 GiB"; 0 or less gives
/// "0 KiB". Every memory figure a page shows is written by this.
std::string memory(std::int64_t count);
std::string memory(std::uint64_t count);

/// The shared byte-count formatters themselves (no "0 KB" rule: 0 gives "Zero KB", or "Zero KiB" in
/// binary units). The decimal one names KB, MB, GB; the binary one KiB, MiB, GiB.
struct ByteCountFormatter {
    bool binary = false;
    std::string string(std::int64_t count) const;
};
const ByteCountFormatter& byteCounter();
const ByteCountFormatter& byteCounterBinary();

/// Compact byte text in steps of 1024: "0", "512B", "12K", "340M", "1.5G", "2.0T".
std::string bytesShort(std::int64_t count);
/// Transfer rate in binary steps and units: "0 B/s", "1.5 KiB/s", "3.2 MiB/s".
std::string rate(double bytesPerSecond);
/// A percentage that is already multiplied by 100, with `digits` decimals (a negative count means 0).
std::string percent(double value, int digits);
std::string temperature(double celsius, TemperatureUnit unit);

/// "Never" for no date; otherwise the short relative wording of the current language ("3 hr. ago").
std::string relativeDate(std::optional<Date> date);
std::string relativeDate(std::optional<Date> date, Date now);
/// Seconds from `now` until the text of `relativeDate(date, now)` next reads differently (at least 0.01):
/// a second while it counts seconds, a minute while it counts minutes, and so on.
double relativeDateChangesIn(Date date, Date now);
/// Coarse last-used text: Today, Yesterday, N days / weeks / months / years ago.
std::string smartRelativeDate(std::optional<Date> date);
std::string smartRelativeDate(std::optional<Date> date, Date now);
/// A date with its time of day, as the interface language writes them (medium date and time: "Dec 18,
/// 2026, 5:07:05 AM" in English, "2026/12/18 5:07:05" in Japanese), in the local time zone, or in the
/// time zone `timeZone` names (an IANA name such as "UTC").
std::string dateTime(Date date);
std::string dateTime(Date date, const std::string& timeZone);

/// An integer with the interface language's digits and grouping ("163,884"; "١٦٣٬٨٨٤" in Arabic).
std::string integer(std::int64_t value);
/// `text` with its digits in the interface language's own digits, a point between two of them as that
/// language's decimal separator ("2.5 MB" reads "٢٫٥ MB" in Arabic), so a figure written in Latin digits
/// matches the counts beside it. A language that writes Latin digits gets the text as it is.
std::string localDigits(std::string_view text);
/// A path as it is joined into a sentence: its characters held together by U+2060 WORD JOINER, so that a
/// wrapped sentence breaks around the path and never inside it ("~/.local/" at one line's end).
std::string unbrokenPath(std::string_view path);
/// The key of the interface language's plural form of `key` for `count`: key + "." + the count's plural
/// category ("one", "few", "other" …) when the language's table has it, else key + ".other".
std::string pluralKey(std::string_view key, std::int64_t count);
/// The text of `key` as a label beside a count shown on its own: the interface language's plural form of it
/// (key + "." + the count's plural category) where that language's table has one, else the key's own text.
std::string countLabel(std::string_view key, std::int64_t count);
/// A count of items in the interface language: "1 item", "163,884 items", "3 项".
std::string itemCount(std::int64_t count);
/// The word for items after a count shown on its own: "item", "items", "项".
std::string itemUnit(std::int64_t count);

} // namespace nerul::Format
