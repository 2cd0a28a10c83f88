/*
 * Turns sizes, rates, temperatures, dates and counts into display text. Byte, rate, percent and
 * temperature text is built with snprintf and keeps Latin digits, while dates, grouped integers
 * and plural choice go through ICU. The ICU side asks L10n for the locale on each call and caches
 * nothing. Relative dates and the time until their wording changes read one step table, so the two
 * agree on where a unit begins. Where ICU fails, most helpers return plainer text, but
 * relativeDate returns an empty string.
 */
#include "Core/Format.h"

#include "Core/CheckedConvert.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

namespace nerul::Format {

namespace {

// The interface language's locale; the root locale when it cannot be made.
icu::Locale interfaceLocale() {
    std::string tag = L10n::localeIdentifier();
    // forLanguageTag reads BCP 47 tags, whose parts are joined by hyphens, so "pt_BR" has to
    // become "pt-BR" first.
    for (auto& c : tag)
        if (c == '_') c = '-';
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

// `fmt` must hold exactly one conversion, for a double. Text beyond 63 characters is cut, and
// snprintf still ends it with a null.
std::string printf1(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Drops trailing zeros of a fixed-point text ("1.50" → "1.5", "2.00" → "2").
std::string trimZeros(std::string s) {
    // Without this test a whole number would lose real zeros: "100" would turn into "1".
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

} // namespace

std::string ByteCountFormatter::string(std::int64_t count) const {
    // Decimal counts name decimal units (1 KB = 1000 bytes); binary ones the binary units (1 KiB = 1024
    // bytes), and below one KiB the byte symbol, so that no figure reads in a unit it was not divided by.
    static const char* decimalUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const char* binaryUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    const char* const* units = binary ? binaryUnits : decimalUnits;
    if (count == 0) return std::string("Zero ") + units[0];
    const bool negative = count < 0;
    // The sign is dropped in double, because negating INT64_MIN as an integer would overflow.
    const double magnitude = std::fabs(static_cast<double>(count));
    const double base = binary ? 1024.0 : 1000.0;
    if (magnitude < base) {
        const auto n = static_cast<long long>(magnitude);
        const char* word = binary ? " B" : n == 1 ? " byte" : " bytes";
        return std::string(negative ? "-" : "") + std::to_string(n) + word;
    }
    // Fraction digits grow with the unit: none for KB, one for MB, two from GB on.
    static const int digits[] = {0, 1, 2, 2, 2, 2};
    // The first division already reaches KB, so `u` indexes the unit tables directly. For
    // 1,500,000 decimal bytes `v` starts at 1500, one more division gives 1.5 with `u` = 1, and
    // the text is "1.5 MB".
    double v = magnitude / base;
    int u = 0;
    while (u < 5 && v >= base) {
        v /= base;
        ++u;
    }
    std::string text = trimZeros(printf1(("%." + std::to_string(digits[u]) + "f").c_str(), v));
    // The check reads the rounded text, not `v`: 999,999 bytes give v = 999.999, which prints as
    // "1000" with no decimals. The unit then moves to MB, and 0.999999 prints as "1.0", trimmed to
    // "1 MB".
    if (std::strtod(text.c_str(), nullptr) >= base && u < 5) { // rounding reached the next unit
        ++u;
        text = trimZeros(printf1(("%." + std::to_string(digits[u]) + "f").c_str(), v / base));
    }
    return std::string(negative ? "-" : "") + text + " " + units[u];
}

const ByteCountFormatter& byteCounter() {
    static const ByteCountFormatter f{false};
    return f;
}

const ByteCountFormatter& byteCounterBinary() {
    static const ByteCountFormatter f{true};
    return f;
}

std::string bytes(std::int64_t count) { return count <= 0 ? "0 KB" : byteCounter().string(count); }
std::string bytes(std::uint64_t count) {
    // Counts above INT64_MAX are capped, since a plain cast would turn them negative.
    return count == 0 ? "0 KB" : byteCounter().string(count > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(count));
}
std::string memory(std::int64_t count) {
    return count <= 0 ? "0 KiB" : byteCounterBinary().string(count);
}
std::string memory(std::uint64_t count) {
    return count == 0
               ? "0 KiB"
               : byteCounterBinary().string(count > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(count));
}

// The unit is picked by comparing the exact integer, and the double serves only for the figure:
// 1,610,612,736 is past 2^30, so it is divided three times and reads "1.5G".
std::string bytesShort(std::int64_t n) {
    if (n < 0) return "0";
    const double d = static_cast<double>(n);
    if (n < 1024) return std::to_string(n) + "B";
    if (n < 1'048'576) return printf1("%.0fK", d / 1024);
    if (n < 1'073'741'824) return printf1("%.0fM", d / 1024 / 1024);
    if (n < (std::int64_t{1} << 40)) return printf1("%.1fG", d / 1024 / 1024 / 1024);
    return printf1("%.1fT", d / 1024 / 1024 / 1024 / 1024);
}

// Negative and NaN rates count as 0. The test is written as !(x >= 0) because NaN fails every
// ordering comparison, so x < 0 would let it through.
std::string rate(double x) {
    // Divided in binary steps, so named in binary units.
    if (!(x >= 0)) x = 0;
    if (x < 1024) return printf1("%.0f B/s", x);
    if (x < 1'048'576) return printf1("%.1f KiB/s", x / 1024);
    return printf1("%.1f MiB/s", x / 1024 / 1024);
}

std::string percent(double value, int digits) {
    if (digits < 0) digits = 0;
    if (digits > 20) digits = 20;
    // The doubled percent sign prints as one: `digits` = 1 builds "%.1f%%", which turns 12.34 into
    // "12.3%".
    const std::string fmt = "%." + std::to_string(digits) + "f%%";
    return printf1(fmt.c_str(), value);
}

std::string temperature(double celsius, TemperatureUnit unit) {
    // The multiplication comes first, so the whole expression stays in double; (9 / 5) on its own
    // would be integer 1. For 37 °C this gives 98.6, shown as "99°F".
    if (unit == TemperatureUnit::fahrenheit) return printf1("%.0f°F", celsius * 9 / 5 + 32);
    return printf1("%.0f°C", celsius);
}

std::string relativeDate(std::optional<Date> date) {
    return relativeDate(date, std::chrono::system_clock::now());
}

namespace {
// The units of the relative wording, smallest first: each counts from its own length on.
struct RelativeStep {
    double seconds;
    URelativeDateTimeUnit unit;
};
// The entries must stay in ascending order, because relativeStep stops at the first one it cannot
// reach. Months and years are fixed lengths of 30 and 365 days, not calendar ones.
constexpr RelativeStep kRelativeSteps[] = {
    {1, UDAT_REL_UNIT_SECOND},          {60, UDAT_REL_UNIT_MINUTE},         {3600, UDAT_REL_UNIT_HOUR},
    {86400, UDAT_REL_UNIT_DAY},         {7 * 86400.0, UDAT_REL_UNIT_WEEK},  {30 * 86400.0, UDAT_REL_UNIT_MONTH},
    {365 * 86400.0, UDAT_REL_UNIT_YEAR}};

// The step whose unit words a distance of `a` seconds.
std::size_t relativeStep(double a) {
    // Distances under a second, and NaN, stay at index 0. For 7200 seconds the loop passes 60 and
    // 3600 and stops before 86400, which gives hours.
    std::size_t i = 0;
    while (i + 1 < std::size(kRelativeSteps) && a >= kRelativeSteps[i + 1].seconds)
        ++i;
    return i;
}
} // namespace

double relativeDateChangesIn(Date date, Date now) {
    constexpr double soonest = 0.01;
    const double s = secondsBetween(date, now);
    const double a = std::fabs(s);
    // An infinite or NaN distance has no next change to compute, so a year is returned instead of
    // letting it spread through the arithmetic below.
    if (!std::isfinite(a)) return 365 * 86400.0;
    const std::size_t i = relativeStep(a);
    const double unit = kRelativeSteps[i].seconds;
    // The distance cut down to whole units: 150 seconds count in minutes, so `whole` is 120. If
    // that lies in the past the text changes in 120 + 60 - 150 = 30 seconds; if ahead, in 150 -
    // 120 = 30.
    const double whole = std::floor(a / unit) * unit;
    double wait = 0;
    if (s <= 0) {
        // In the past: the count grows at the next whole unit, or the next unit takes over.
        wait = whole + unit - a;
        // A larger unit can begin before the current one completes: at 29 days the fifth week is 6
        // days off, but months start at 30 days, so the wait is 1 day.
        if (i + 1 < std::size(kRelativeSteps)) wait = std::min(wait, kRelativeSteps[i + 1].seconds - a);
    } else {
        // Ahead: the count drops when the distance falls below its whole units.
        wait = a - whole;
    }
    // A date ahead by an exact number of units gives a wait of 0; the lower limit keeps the result
    // positive.
    return std::max(soonest, wait);
}

std::string relativeDate(std::optional<Date> date, Date now) {
    if (!date) return L10n::tr("common.never");
    const double s = secondsBetween(*date, now); // negative: in the past
    const double a = std::fabs(s);
    const RelativeStep& step = kRelativeSteps[relativeStep(a)];
    const URelativeDateTimeUnit unit = step.unit;
    // Rounded down, with the sign carrying the direction: 12,000 seconds ago is 3.33 hours, so
    // `value` becomes -3 and English reads "3 hr. ago".
    double value = std::floor(a / step.seconds);
    if (s < 0) value = -value;

    const icu::Locale locale = interfaceLocale();
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    icu::UnicodeString out;
    if (U_SUCCESS(status)) formatter.formatNumeric(value, unit, out, status);
    // If building the formatter or formatting fails, this stays empty and is returned so.
    std::string result;
    if (U_SUCCESS(status)) out.toUTF8String(result);
    return result;
}

std::string smartRelativeDate(std::optional<Date> date) {
    return smartRelativeDate(date, std::chrono::system_clock::now());
}

std::string smartRelativeDate(std::optional<Date> date, Date now) {
    if (!date) return L10n::tr("common.never");
    const double s = secondsBetween(now, *date);
    // These are elapsed 24-hour spans, not calendar days. The arguments are the other way round
    // from relativeDate, so the past is positive here, and a date still ahead is negative and
    // reads as today.
    if (s < 86400) return L10n::tr("sw.lastUsed.today");
    if (s < 172800) return L10n::tr("sw.lastUsed.yesterday");
    const auto d = checkedCast<std::int64_t>(s / 86400);
    if (d <= 13) return formatText(L10n::tr("sw.lastUsed.daysAgo"), {d});
    // Integer division rounds down: 20 days read as 2 weeks, 100 days as 3 months and 800 days as
    // 2 years.
    if (d <= 55) return formatText(L10n::tr("sw.lastUsed.weeksAgo"), {d / 7});
    if (d <= 719) return formatText(L10n::tr("sw.lastUsed.monthsAgo"), {d / 30});
    return formatText(L10n::tr("sw.lastUsed.yearsAgo"), {d / 365});
}

namespace {

// A null `zone` leaves the formatter on ICU's default time zone.
std::string dateTimeIn(Date date, std::unique_ptr<icu::TimeZone> zone) {
    // The Gregorian calendar in every language, as the rest of the program counts days (Saudi Arabic would
    // otherwise count in the Hijri calendar).
    icu::Locale locale = interfaceLocale();
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
    if (!format) return iso8601(date);
    // adoptTimeZone takes ownership, so the pointer must be released here or it would be deleted
    // twice.
    if (zone) format->adoptTimeZone(zone.release());
    // ICU counts time in milliseconds since 1970, held in a double.
    const double ms = std::floor(secondsSince1970(date)) * 1000.0;
    icu::UnicodeString out;
    format->format(ms, out);
    std::string result;
    out.toUTF8String(result);
    return result;
}

} // namespace

std::string dateTime(Date date) {
    return dateTimeIn(date, nullptr);
}

std::string dateTime(Date date, const std::string& timeZone) {
    // ICU answers an ID it does not know with its unknown zone, which behaves as GMT, so a
    // misspelt name yields GMT times and no error.
    return dateTimeIn(
        date, std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                  icu::StringPiece(timeZone.data(), static_cast<int32_t>(timeZone.size()))))));
}

std::string integer(std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(interfaceLocale()).formatInt(value, status).toString(status);
    // One check covers both calls, since ICU functions do nothing once `status` holds a failure.
    // The fallback has Latin digits and no grouping.
    if (U_FAILURE(status)) return std::to_string(value);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string localDigits(std::string_view text) {
    using S = icu::DecimalFormatSymbols;
    static constexpr S::ENumberFormatSymbol digitSymbols[] = {
        S::kZeroDigitSymbol,  S::kOneDigitSymbol,  S::kTwoDigitSymbol, S::kThreeDigitSymbol,
        S::kFourDigitSymbol,  S::kFiveDigitSymbol, S::kSixDigitSymbol, S::kSevenDigitSymbol,
        S::kEightDigitSymbol, S::kNineDigitSymbol};
    UErrorCode status = U_ZERO_ERROR;
    const S symbols(interfaceLocale(), status);
    // A language whose zero is "0" returns here, so its decimal point is left alone too.
    if (U_FAILURE(status) || symbols.getSymbol(S::kZeroDigitSymbol) == icu::UnicodeString(u'0'))
        return std::string(text);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    // Working byte by byte is sound for UTF-8: bytes of a multi-byte character are never in the
    // ASCII range, so they match neither test and are copied unchanged.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            // toUTF8String appends to `out` and does not replace it.
            symbols.getSymbol(digitSymbols[c - '0']).toUTF8String(out);
        } else if (c == '.' && i > 0 && isDigit(text[i - 1]) && i + 1 < text.size() && isDigit(text[i + 1])) {
            symbols.getSymbol(S::kDecimalSeparatorSymbol).toUTF8String(out);
        } else {
            out += c;
        }
    }
    return out;
}

std::string unbrokenPath(std::string_view path) {
    // Between whole characters only: a joiner inside one (before an accent) would split how it is drawn.
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<int32_t>(path.size())));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return std::string(path);
    // The iterator refers to `text` without copying it, so `text` must stay alive and unchanged
    // during the loop.
    characters->setText(text);
    icu::UnicodeString out;
    int32_t start = characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        // No joiner goes before the first character, so "~/a" gets two, one on each side of the
        // slash. The result is for display: its bytes no longer name the file.
        if (start > 0) out.append(char16_t(0x2060));
        out.append(text, start, end - start);
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

namespace {
std::string pluralCategory(const icu::Locale& locale, std::int64_t count) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    // Every language has the "other" category, which makes it the fallback that fits all of them.
    if (U_FAILURE(status) || !rules) return "other";
    std::string category;
    rules->select(static_cast<double>(count)).toUTF8String(category);
    return category;
}
} // namespace

std::string pluralKey(std::string_view key, std::int64_t count) {
    const std::string base(key);
    std::string other = base + ".other";
    // The language's own forms when its table has them; otherwise the English text and English's rule.
    const L10n::Table& own = L10n::table(L10n::language());
    // The ".other" entry stands for the whole set: if it is there, the language's own rule
    // applies. A language with a "few" form picks key.few for 3 if its table has that entry;
    // without own forms, English's rule gives key.other.
    const bool hasOwn = own.contains(other);
    std::string exact = base + "." + pluralCategory(hasOwn ? interfaceLocale() : icu::Locale::getEnglish(), count);
    const L10n::Table& forms = hasOwn ? own : L10n::en();
    return forms.contains(exact) ? exact : other;
}

std::string countLabel(std::string_view key, std::int64_t count) {
    // Unlike pluralKey, this falls back to the bare key and never applies English's rule.
    const std::string exact = std::string(key) + "." + pluralCategory(interfaceLocale(), count);
    return L10n::table(L10n::language()).contains(exact) ? L10n::tr(exact) : L10n::tr(key);
}

std::string itemCount(std::int64_t count) {
    // The plural form is chosen from the raw number, while the text receives the localized one.
    return formatText(L10n::tr(pluralKey("common.itemCount", count)), {integer(count)});
}

std::string itemUnit(std::int64_t count) {
    return L10n::tr(pluralKey("common.itemUnit", count));
}

} // namespace nerul::Format
